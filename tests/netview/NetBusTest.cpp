// The bus view on the shipped skin: cards with their digits and labels, the online bar,
// the focus highlight across the bus view and the monitor area, the menus of a right
// click, and devices put on the bus from a device type's database.

#include <gtest/gtest.h>

#include "data/DeviceDatabaseLoader.h"
#include "data/ProjectState.h"
#include "netview/NetBus.h"
#include "netview/NetBusController.h"
#include "tests/ui/LayoutDocTables.h"
#include "ui/Controls.h"
#include "ui/LayoutBuilder.h"
#include "ui/Layouts.h"
#include "ui/PaintManager.h"

namespace zmt {
namespace {

// Stands in for the real menus: each request is recorded instead of shown, so tests can check
// which card asked for a device menu and how many times the bus area menu was asked for.
class RecordingMenus : public BusViewMenus {
  public:
    void OpenDeviceMenu(ZMT_Inventer* card, ui::Point) override { deviceMenus.push_back(card); }
    void OpenBusAreaMenu(ui::Point) override { ++areaMenus; }
    std::vector<ZMT_Inventer*> deviceMenus;
    int areaMenus = 0;
};

// Each test gets a dialog whose root puts the NetBus view beside a narrow monitor area, and a
// controller wired to both of them and to the same ProjectState.
class NetBusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before any control is built, so every image and layout the view and its cards ask
        // for resolves against the shipped English skin.
        ui::PaintManager::SetResourcePath(std::string(ZMT_SOURCE_DIR) + "/resources/skin/2.0/EN");
        auto root = std::make_unique<ui::HorizontalLayoutUI>();
        auto view = std::make_unique<NetBus>(context);
        // The raw pointer is kept before ownership moves into the root; the paint manager holds
        // the tree for the rest of the test.
        bus = view.get();
        root->Add(std::move(view));
        auto area = std::make_unique<ui::ContainerUI>();
        monitor = area.get();
        area->SetFixedWidth(10);
        // The monitor area starts with its fixed children, so the groups that tests add come after
        // them and are read at indexes past kDiagramFixedChildren.
        for (int i = 0; i < kDiagramFixedChildren; ++i)
            area->Add(std::make_unique<ui::ControlUI>());
        root->Add(std::move(area));
        pm.AttachDialog(std::move(root));
        // Gives the layout real space; clicks in the tests land on positions computed from this
        // layout.
        pm.SetClientSize({1000, 700});
        // The view and the controller are given the same monitor area, so a card's focus can
        // highlight the group of its address there.
        bus->SetMenus(&menus);
        bus->SetMonitorArea(monitor);
        controller.SetBusView(bus);
        controller.SetMonitorArea(monitor);
        controller.SetProgramFolder(ZMT_BIN_DIR);
    }

    // A device at `address` in the context's list, with its card.
    ZMT_Inventer* AddDevice(int address, bool withStateWord = true) {
        // Card and device come from the same ProjectDevice; the card is made from it before its
        // ownership moves into the context's list.
        auto d = std::make_unique<ProjectDevice>();
        d->entry.type = "AV600";
        d->entry.Picture = "device_av600.png";
        d->entry.Database = "AV600.db";
        d->stationAddress = static_cast<uint32_t>(address);
        // With a state word at 0x2000, the card probes that register; without one, it probes
        // register 0, as the address test checks.
        if (withStateWord)
            d->database->stateWords.push_back({0x2000, "Running", 1, StateWordRecord::kTestEquals});
        bus->AddDeviceCard(*d, address);
        context.Devices().push_back(std::move(d));
        // Laid out again so the new card has a position that clicks can hit.
        pm.DoLayout();
        // The new card is taken to be the last one the view holds.
        return bus->CardAt(bus->CardCount() - 1);
    }

    // Names the part of the digit strip a child button shows: "none" if the child is no button,
    // "whole" if it shows its whole image, else the source rectangle. Each digit is 31 pixels wide
    // at 31 times its value, so 4 gives "124,0,155,43".
    static std::string DigitSource(ZMT_Inventer* card, int child) {
        auto* b = dynamic_cast<ui::ButtonUI*>(card->GetItemAt(child));
        if (!b) return "none";
        if (!b->GetNormalImage().source) return "whole";
        const ui::Rect& s = *b->GetNormalImage().source;
        return std::to_string(s.left) + "," + std::to_string(s.top) + "," +
               std::to_string(s.right) + "," + std::to_string(s.bottom);
    }

    ProjectState context;
    ui::PaintManager pm;
    NetBus* bus = nullptr;
    ui::ContainerUI* monitor = nullptr;
    RecordingMenus menus;
    // Declared after the context, so the context it is built from already exists.
    NetBusController controller{context};
};

TEST_F(NetBusTest, TheViewBuildsItsFixedItemsAndTheCardLayout) {
    EXPECT_EQ(bus->GetClass(), "NetBusUI");
    EXPECT_EQ(bus->GetInterface("NetBus"), bus);
    ASSERT_EQ(bus->GetCount(), kDiagramFixedChildren);
    EXPECT_EQ(bus->CardControl()->GetFixedWidth(), 130);
    EXPECT_NE(pm.FindControl("485NetCard"), nullptr);
    // The view's probe queue is expected to hold 255 entries.
    EXPECT_EQ(bus->ProbeQueue().Capacity(), 255u);
}

// The view and its cards are classes of the control table: their class texts and interfaces
// come from it, and a layout file sets their attributes through the builder, before or
// after the children they show them in.
TEST_F(NetBusTest, CardsAreControlTableClassesThatLayoutsConfigure) {
    // Registers the card classes so the builder can make them from "Inventer" and "Servo"
    // elements; it must run before BuildText.
    RegisterDeviceCardClasses();
    struct Case {
        const char* element;
        const char* className;
        bool servo;
    };
    // Both element names go through the same checks; only the servo flag and the count label
    // differ, the servo's label being empty.
    for (const Case& c :
         {Case{"Inventer", "ZMT_INVENTER", false}, Case{"Servo", "ZMT_SERVO", true}}) {
        SCOPED_TRACE(c.element);
        // The attributes are read on the opening tag, before the children exist, yet the digit
        // buttons T and B (children 3 and 4) must still show 4 and 5 of address 45. probereg 8192
        // is 0x2000.
        const std::string xml = std::string("<") + c.element +
                                R"( macaddress="45" online="1" devicetype="AV600" picture="p.png"
                database="AV600.db" probetimeout="250" timeoutcount="3" probereg="8192"
                addressrange="1,247" bkcolor="#FF102030">
              <Control/><Control/>
              <Button name="MacAddressH"/><Button name="MacAddressT"/><Button name="MacAddressB"/>
              <Progress/><Control/><Label name="CurrentCount"/>
            </)" + c.element + ">";
        ui::LayoutBuilder builder;
        auto root = builder.BuildText(xml, "card.xml", nullptr);
        // Every builder message fails the test, so this valid card must build without one.
        for (const auto& m : builder.Messages()) ADD_FAILURE() << m.ToString();
        ZMT_Inventer* card = AsDeviceCard(root.get());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->GetClass(), c.className);
        EXPECT_EQ(card->IsServo(), c.servo);
        EXPECT_EQ(card->GetInterface("Container"), card);
        EXPECT_EQ(card->GetBkColor(), 0xFF102030u);
        EXPECT_EQ(card->MacAddress(), 45);
        EXPECT_EQ(DigitSource(card, 3), "124,0,155,43");
        EXPECT_EQ(DigitSource(card, 4), "155,0,186,43");
        EXPECT_EQ(card->GetItemAt(kCardCountChild)->GetText(), c.servo ? "" : "-  45  -");
        EXPECT_EQ(card->GetItemAt(kCardPictureChild)->GetBkImage().file, "p.png");
        EXPECT_EQ(card->GetOnlineFlag(), 1);
        EXPECT_EQ(card->TypeName(), "AV600");
        EXPECT_EQ(card->Database(), "AV600.db");
        EXPECT_EQ(card->ProbeTimeoutMs(), 250);
        EXPECT_EQ(card->TimeoutCount(), 3);
        EXPECT_EQ(card->ProbeRegister(), 0x2000);
        EXPECT_EQ(card->LowestAddress(), 1);
        EXPECT_EQ(card->HighestAddress(), 247);
        EXPECT_EQ(card->GetAttribute("macaddress"), "45");
        // Values the card refuses are reported and change nothing.
        for (const char* bad : {R"(macaddress="256")", R"(macaddress="x")", R"(addressrange="9,3")",
                                R"(online="yes")"}) {
            ui::LayoutBuilder b2;
            auto again =
                b2.BuildText(std::string("<") + c.element + " " + bad + "/>", "bad.xml", nullptr);
            EXPECT_EQ(b2.Messages().size(), 1u) << bad;
        }
        // 248 lies above the HighestAddress of 247 this card was given; it is refused and the
        // address stays 45.
        EXPECT_EQ(card->ApplyAttribute("macaddress", "248"), ui::ControlUI::AttrResult::BadValue);
        EXPECT_EQ(card->MacAddress(), 45);
    }
    // The view answers its class and interfaces from the table; the wires are its own class.
    EXPECT_EQ(bus->GetClass(), "NetBusUI");
    EXPECT_EQ(bus->GetInterface("NetBus"), bus);
    EXPECT_EQ(bus->GetInterface("DiagramContainer"), static_cast<DiagramContainer*>(bus));
    EXPECT_EQ(bus->GetInterface("Container"), static_cast<ui::ContainerUI*>(bus));
    // The wires answer with a class of their own; the third one runs vertically.
    EXPECT_EQ(bus->Wires()[2]->GetClass(), "NetWireUI");
    EXPECT_EQ(bus->Wires()[2]->GetAttribute("orientation"), "vertical");
    AddDevice(3);
    // With one card added, the view reports one card in one row.
    EXPECT_EQ(bus->GetAttribute("cards"), "1");
    EXPECT_EQ(bus->GetAttribute("rows"), "1");
    // The layout language's documentation lists the cards' attributes.
    auto documented = ui::doctables::DocumentedAttributes(ZMT_SOURCE_DIR "/docs/ui-layout.md");
    // Adding a settable attribute to the card class makes this fail until docs/ui-layout.md lists
    // it.
    EXPECT_EQ(documented["Inventer"],
              ui::doctables::OwnSettableAttributes(ZMT_Inventer::StaticClassInfo()));
}

TEST_F(NetBusTest, DigitsAndLabelShowTheStationAddress) {
    struct Case {
        int address;
        const char* h;
        const char* t;
        const char* b;
        const char* label;
    };
    // Hundreds, tens and units each take the 31-pixel cell of their digit: 247 gives 2 at 62, 4 at
    // 124, 7 at 217; 7 gives 0, 0 and 7 at 217.
    const Case cases[] = {
        {45, "0,0,31,43", "124,0,155,43", "155,0,186,43", "-  45  -"},
        {7, "0,0,31,43", "0,0,31,43", "217,0,248,43", "-  7  -"},
        {247, "62,0,93,43", "124,0,155,43", "217,0,248,43", "-  247  -"},
    };
    for (const Case& c : cases) {
        ZMT_Inventer* card = AddDevice(c.address);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->GetClass(), "ZMT_INVENTER");
        EXPECT_EQ(card->MacAddress(), c.address);
        EXPECT_EQ(DigitSource(card, 2), c.h) << c.address;
        EXPECT_EQ(DigitSource(card, 3), c.t) << c.address;
        EXPECT_EQ(DigitSource(card, 4), c.b) << c.address;
        EXPECT_EQ(card->GetItemAt(kCardCountChild)->GetText(), c.label);
        // Every card gets the skin's width of 200 and a left padding of 10.
        EXPECT_EQ(card->GetFixedWidth(), 200);
        EXPECT_EQ(card->GetPadding(), (ui::Rect{10, 0, 0, 0}));
        EXPECT_EQ(card->TypeName(), "AV600");
        EXPECT_EQ(card->GetItemAt(kCardPictureChild)->GetBkImage().file, "device_av600.png");
        EXPECT_EQ(card->ProbeRegister(), 0x2000);
    }
    // Addresses outside 0..255 leave the card as it was.
    ZMT_Inventer* card = bus->CardAt(0);
    // Both calls are refused with false; the digits stay on the 5 of address 45.
    EXPECT_FALSE(card->SetStationAddress(256));
    EXPECT_FALSE(card->SetStationAddress(-1));
    EXPECT_EQ(card->MacAddress(), 45);
    EXPECT_EQ(DigitSource(card, 4), "155,0,186,43");
    // A device without state words is probed at register 0.
    EXPECT_EQ(AddDevice(9, false)->ProbeRegister(), 0);
}

TEST_F(NetBusTest, OnlineSetsTheBarOnlyWhenTheFlagChanges) {
    ZMT_Inventer* card = AddDevice(3);
    auto* bar = dynamic_cast<ui::ProgressUI*>(card->GetItemAt(kCardProgressChild));
    ASSERT_NE(bar, nullptr);
    // The skin marks the online bar with this user data.
    EXPECT_EQ(bar->GetUserData(), "OnlineShowProgress");
    // The flag was not 1 before, so the bar fills to 100.
    card->SetOnline(1);
    EXPECT_EQ(bar->GetValue(), 100);
    // SetOnlineFlag stores the flag without touching the bar.
    card->SetOnlineFlag(0);  // the flag alone
    EXPECT_EQ(bar->GetValue(), 100);
    // The stored flag is already 0, so SetOnline does nothing; the bar only follows a change of
    // the flag.
    card->SetOnline(0);
    EXPECT_EQ(bar->GetValue(), 100);  // unchanged flag: nothing
    card->SetOnline(1);
    // 1 then 0 are two changes, so the bar empties.
    card->SetOnline(0);
    EXPECT_EQ(bar->GetValue(), 0);
}

// Groups are matched to cards by register address equal to station address: a click on the card at
// 5 highlights that card and the group at 5, and makes the device at index 1 current.
TEST_F(NetBusTest, FocusHighlightsOneCardAndItsMonitorGroup) {
    ZMT_Inventer* cards[3] = {AddDevice(3), AddDevice(5), AddDevice(8)};
    for (int address : {5, 8}) {
        auto group = std::make_unique<ui::ControlUI>();
        group->SetRegisterAddr(static_cast<unsigned>(address));
        monitor->Add(std::move(group));
    }
    pm.DoLayout();
    pm.Click(cards[1]);
    EXPECT_EQ(pm.GetFocus(), cards[1]);
    EXPECT_EQ(cards[0]->GetBkColor(), kCardNormalColor);
    EXPECT_EQ(cards[1]->GetBkColor(), SelectedHighlight);
    EXPECT_EQ(cards[2]->GetBkColor(), kCardNormalColor);
    EXPECT_EQ(monitor->GetItemAt(2)->GetBkColor(), SelectedHighlight);
    EXPECT_EQ(monitor->GetItemAt(3)->GetBkColor(), kMonitorGroupNormalColor);
    EXPECT_EQ(context.CurrentDeviceAddress(), 5);
    EXPECT_EQ(context.CurrentDevice(), context.Devices()[1].get());
    // Focus moves: the card at 5 goes back to its normal colour and the group at 8 takes the
    // highlight.
    pm.Click(cards[2]);
    EXPECT_EQ(cards[1]->GetBkColor(), kCardNormalColor);
    EXPECT_EQ(monitor->GetItemAt(3)->GetBkColor(), SelectedHighlight);
    EXPECT_EQ(context.CurrentDeviceAddress(), 8);
}

TEST_F(NetBusTest, RightClicksOpenTheMenusAndOnlyInverterCardsChangeTheCurrentDevice) {
    ZMT_Inventer* inverter = AddDevice(4);
    // The servo card goes straight onto the view, with no device in the context behind it.
    auto servo = std::make_unique<ZMT_Servo>();
    servo->SetFixedWidth(200);
    servo->SetFixedHeight(200);
    servo->SetStationAddress(6);
    ZMT_Inventer* servoCard = AsDeviceCard(bus->Add(std::move(servo)));
    ASSERT_NE(servoCard, nullptr);
    EXPECT_EQ(servoCard->GetClass(), "ZMT_SERVO");
    pm.DoLayout();
    // Sets address 1 as current, so a right click that leaves it alone is visible.
    context.SelectCurrentDevice(1);

    // A servo card opens the device menu but keeps the current device.
    pm.Click(servoCard, ui::MouseButton::Right);
    ASSERT_EQ(menus.deviceMenus.size(), 1u);
    EXPECT_EQ(menus.deviceMenus[0], servoCard);
    EXPECT_EQ(context.CurrentDeviceAddress(), 1);

    // An inverter card opens the menu and also becomes the current device.
    pm.Click(inverter, ui::MouseButton::Right);
    ASSERT_EQ(menus.deviceMenus.size(), 2u);
    EXPECT_EQ(menus.deviceMenus[1], inverter);
    EXPECT_EQ(context.CurrentDeviceAddress(), 4);

    // The free area and the PC open the bus area menu.
    const ui::Rect& r = bus->GetPos();
    // A point just inside the view's bottom right corner, away from both cards.
    pm.Click({r.right - 30, r.bottom - 10}, ui::MouseButton::Right);
    pm.Click(bus->PcControl(), ui::MouseButton::Right);
    // Both the free area and the PC open the bus area menu, and neither adds a device menu.
    EXPECT_EQ(menus.areaMenus, 2);
    EXPECT_EQ(menus.deviceMenus.size(), 2u);
}

TEST_F(NetBusTest, DevicesOfOneTypeShareOneReadOfTheirDatabase) {
    CatalogEntry entry{"Aurivo Drives", "AV600", "device_av600.png", "AV600.db",
                       "1.00",          "COM",   "Inventer"};
    std::string error;
    // Three devices from one catalog entry at addresses 5, 6 and 7, each with a card.
    ASSERT_TRUE(controller.CreateDevices(entry, {5, 6, 7}, &error)) << error;
    ASSERT_EQ(context.Devices().size(), 3u);
    ASSERT_EQ(bus->CardCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const ProjectDevice& d = *context.Devices()[static_cast<size_t>(i)];
        EXPECT_EQ(d.stationAddress, 5u + static_cast<unsigned>(i));
        // Each device's database carries that device's own station address.
        EXPECT_EQ(d.database->stationAddress, d.stationAddress);
        EXPECT_EQ(bus->CardAt(i)->MacAddress(), 5 + i);
        // Each device has records of its own, and its groups point at them.
        ASSERT_FALSE(d.database->groups.empty());
        const ParameterRecord* first = d.database->groups.front()->parameters.front();
        // The first group's first parameter points back at its group and is found by register
        // address in the same database, so the groups point into that device's own records.
        EXPECT_EQ(first->group, d.database->groups.front().get());
        EXPECT_EQ(d.database->FindParameter(first->registerAddress), first);
    }
    // The first parameters of two devices are different objects: each device has records of its
    // own.
    EXPECT_NE(context.Devices()[0]->database->parameters.front().get(),
              context.Devices()[1]->database->parameters.front().get());
    EXPECT_EQ(bus->CardAt(0)->ProbeRegister(),
              context.Devices()[0]->database->stateWords.front().registerAddress);

    // A database that cannot be read: nothing at all, and the file is named.
    entry.Database = "Missing.db";
    // The failed read adds no device and no card, and the error names the file.
    EXPECT_FALSE(controller.CreateDevices(entry, {9}, &error));
    EXPECT_NE(error.find("Missing.db"), std::string::npos) << error;
    EXPECT_EQ(context.Devices().size(), 3u);
    EXPECT_EQ(bus->CardCount(), 3);
}

TEST_F(NetBusTest, MenuCommandsLeaveRemovalToTheMainWindow) {
    ZMT_Inventer* card = AddDevice(4);
    auto group = std::make_unique<ui::ControlUI>();
    group->SetRegisterAddr(4);
    monitor->Add(std::move(group));
    context.SelectCurrentDevice(4);
    // The remove command only returns the action; the card stays on the bus.
    EXPECT_EQ(controller.DeviceMenuCommand(kDeviceMenuRemove, card), BusMenuAction::RemoveDevice);
    EXPECT_EQ(controller.DeviceMenuCommand(kDeviceMenuOpenParameters, card),
              BusMenuAction::OpenParameters);
    // Without a card, opening parameters does nothing.
    EXPECT_EQ(controller.DeviceMenuCommand(kDeviceMenuOpenParameters, nullptr),
              BusMenuAction::None);
    EXPECT_EQ(controller.DeviceMenuCommand(kDeviceMenuStopMonitoring, card), BusMenuAction::None);
    // Stopping monitoring of the card at 4 removes the group with register address 4, leaving the
    // fixed children.
    EXPECT_EQ(monitor->GetCount(), kDiagramFixedChildren);
    monitor->Add(std::make_unique<ui::ControlUI>());
    EXPECT_EQ(controller.BusAreaMenuCommand(kBusMenuStopMonitoringAll), BusMenuAction::None);
    // Stop-all removes every group added after the fixed children.
    EXPECT_EQ(monitor->GetCount(), kDiagramFixedChildren);
    EXPECT_EQ(controller.BusAreaMenuCommand(kBusMenuRemoveAll), BusMenuAction::RemoveAllDevices);
    // Remove-all also only returns its action; the one card stays until the main window acts.
    EXPECT_EQ(bus->CardCount(), 1);  // the main window removes them
}

}  // namespace
}  // namespace zmt
