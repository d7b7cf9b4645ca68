// The new-project wizard headless: its layout from the shipped skin, the cascade of the
// combos, the address defaults, single and range confirmation with their refusals, the
// communication-type question and a device type whose database cannot be read.

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "app/DeviceTreeList.h"
#include "app/NewProjectController.h"
#include "netview/NetBus.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"

namespace zmt::test {
namespace {

// Records, in order, the text index and detail of every message the wizard shows and answers each
// with `answer`; Close only counts, so the tests read `messages`, `details` and `closed` to learn
// what a confirmation refused and whether it closed the dialog.
class FakeWizardShell : public NewProjectShell {
  public:
    // The context is taken only to match how a shell is constructed and is not kept.
    explicit FakeWizardShell(AppContext&) {}
    int ShowMessage(int textIndex, const std::string& detail) override {
        messages.push_back(textIndex);
        details.push_back(detail);
        return answer;
    }
    void Close() override { ++closed; }
    std::vector<int> messages;
    std::vector<std::string> details;
    // kResultOk by default, so a question counts as agreed unless a test sets kResultCancel.
    int answer = kResultOk;
    int closed = 0;
};

// The wizard's own paint manager, built like the window builds it, beside a main window.
class WizardFixture : public ::testing::Test, public ui::ControlFactory {
  protected:
    // The static type the wizard selects and the card type of the links both start at RS485, so a
    // confirmation asks about the communication type only once a test picks another one.
    void SetUp() override {
        main.controller.Bus().SetProgramFolder(ZMT_BIN_DIR);
        NewProjectController::SetSelectedCommType(kCardRs485);
        main.context.Links().SetCommCardType(kCardRs485);
    }
    // ASSERT_NE leaves only this helper, not the test; every message the builder reports becomes a
    // failure, so a layout warning fails the test too. OnCreate runs after the dialog is attached,
    // notified and sized, and Pump runs once before any test reads the controls.
    void Open() {
        ui::LayoutBuilder builder;
        auto root = builder.BuildFile(kNewProjectLayoutFile, this, &pm);
        ASSERT_NE(root, nullptr);
        for (const auto& m : builder.Messages()) ADD_FAILURE() << m.ToString();
        pm.AttachDialog(std::move(root));
        pm.AddNotifier(&wizard);
        pm.SetClientSize({940, 600});
        wizard.OnCreate();
        pm.Pump();
    }
    // Members are destroyed in reverse order, the wizard before the paint manager, so the notifier
    // is removed here to keep the manager from holding a pointer to a destroyed wizard.
    void TearDown() override { pm.RemoveNotifier(&wizard); }
    // The builder asks this factory for each control name; only "FriendList", in any letter case,
    // becomes a DeviceTreeList, and nullptr for every other name leaves that control to the
    // builder.
    std::unique_ptr<ui::ControlUI> CreateControl(std::string_view name) override {
        if (ui::EqualsNoCase(name, "FriendList")) return std::make_unique<DeviceTreeList>();
        return nullptr;
    }
    ui::ControlUI* Find(const char* name) { return pm.FindControl(name); }
    // nullptr when the control is missing or is not a combo; Items then yields an empty list.
    ui::ComboUI* Combo(const char* name) { return dynamic_cast<ui::ComboUI*>(Find(name)); }
    std::vector<std::string> Items(const char* name) {
        std::vector<std::string> out;
        if (ui::ComboUI* c = Combo(name))
            for (int i = 0; i < c->GetCount(); ++i) out.push_back(c->GetItemAt(i)->GetText());
        return out;
    }
    // When the option is missing, ASSERT_NE returns only from this helper.
    void Select(const char* option) {
        auto* o = dynamic_cast<ui::OptionUI*>(Find(option));
        ASSERT_NE(o, nullptr) << option;
        o->Selected(true);
    }
    // The device goes straight into the project list without a bus card, so Cards() counts only
    // the devices the wizard itself creates.
    void AddExistingDevice(int address) {
        auto d = std::make_unique<ProjectDevice>();
        d->stationAddress = static_cast<uint32_t>(address);
        main.context.Project().Devices().push_back(std::move(d));
    }
    std::vector<int> Addresses() {
        std::vector<int> out;
        for (const auto& d : main.context.Project().Devices())
            out.push_back(static_cast<int>(d->stationAddress));
        return out;
    }
    int Cards() { return main.controller.Bus().BusView()->CardCount(); }

    MainWindowFixture main;
    ui::PaintManager pm;
    FakeWizardShell shell{main.context};
    // Declared after main, pm and shell because it holds references to all three, and members are
    // built in declaration order.
    NewProjectController wizard{pm, shell, main.controller.Bus(), &main.context};
};

TEST_F(WizardFixture, CreationFillsTheCascadeFromTheCatalog) {
    Open();
    EXPECT_EQ(Items("CompanyName"), (std::vector<std::string>{"Aurivo Drives"}));
    EXPECT_EQ(Items("DeviceType"), (std::vector<std::string>{"AV600", "AV200"}));
    EXPECT_EQ(Items("SoftwareVersion"), (std::vector<std::string>{"1.00"}));
    EXPECT_EQ(Items("Combo_CommType"), (std::vector<std::string>{"COM", "CANBUS", "USB"}));
    EXPECT_EQ(Find("ProjectName")->GetText(), "AV600");
    EXPECT_EQ(Find("PicturePath")->GetText(), "device_av600.png");
    EXPECT_EQ(Find("DataBasePath")->GetText(), "AV600.db");
    EXPECT_EQ(Find("DevicePicture")->GetBkImage().file, "device_av600.png");
    EXPECT_NE(Find("BasicConfig")->GetInterface("Container"), nullptr);
    // After creation BasicConfig is a container holding exactly one page.
    EXPECT_EQ(static_cast<ui::ContainerUI*>(Find("BasicConfig"))->GetCount(), 1);
    const CatalogEntry& r = main.context.Project().WizardSelection();
    EXPECT_EQ(r.kind, "Inventer");
    EXPECT_EQ(r.Database, "AV600.db");
    // The servo page offers the servo types.
    Select("ServoProject");
    EXPECT_EQ(main.context.Project().WizardSelection().kind, "Servo");
    EXPECT_EQ(Items("CompanyName"), (std::vector<std::string>{"Kestrel Motion"}));
    EXPECT_EQ(Items("DeviceType"), (std::vector<std::string>{"KS300"}));
    EXPECT_EQ(Find("DataBasePath")->GetText(), "KS300.db");
    // The demonstration list: four folders, collapsed.
    auto* list = dynamic_cast<DeviceTreeList*>(Find("friends"));
    ASSERT_NE(list, nullptr);
    // Its class and interfaces come from the control table; the layout's list attributes
    // reached it through the builder.
    EXPECT_EQ(list->GetClass(), "DeviceTreeUI");
    EXPECT_EQ(list->GetInterface("DeviceTree"), list);
    EXPECT_EQ(list->GetInterface("List"), static_cast<ui::ListUI*>(list));
    EXPECT_EQ(list->GetAttribute("itemselectedbkcolor"), "#FFDCE9F8");
    EXPECT_EQ(list->GetAttribute("nodes"), "26");
    // 26 rows in all, as the nodes attribute says; while the folders are collapsed the first row
    // shows and the second is hidden.
    EXPECT_EQ(list->GetCount(), 4 + 2 + 10 + 10);
    EXPECT_TRUE(list->GetItemAt(0)->IsOwnVisible());
    EXPECT_FALSE(list->GetItemAt(1)->IsOwnVisible());
}

TEST_F(WizardFixture, AddressDefaultsFollowTheHighestStation) {
    struct Case {
        std::vector<int> existing;
        const char* start;
        const char* end;
    };
    // The start is the highest existing station plus one, whatever the order, and the end is the
    // start plus one: {3, 7} gives 8 and 9, an empty project 1 and 2.
    const Case cases[] = {{{}, "1", "2"}, {{3, 7}, "8", "9"}, {{12}, "13", "14"}};
    for (const Case& c : cases) {
        main.context.Project().ClearDevices();
        for (int a : c.existing) AddExistingDevice(a);
        // On the first case this call runs before Open, when no address edit exists yet, so it
        // must cope without its controls.
        wizard.SetAddressDefaults();
        if (!Find("StartAddress")) Open();
        wizard.SetAddressDefaults();
        EXPECT_EQ(Find("StartAddress")->GetText(), c.start);
        EXPECT_EQ(Find("EndAddress")->GetText(), c.end);
        // In the single mode that Open leaves selected, the end edit is read-only.
        EXPECT_TRUE(dynamic_cast<ui::EditUI*>(Find("EndAddress"))->IsReadOnly());
    }
}

TEST_F(WizardFixture, SingleModeAddsOneDeviceAtTheDefaultAddress) {
    AddExistingDevice(3);
    Open();
    // The start edit is read-only as well in single mode, so the default address is the one that
    // gets used.
    EXPECT_TRUE(dynamic_cast<ui::EditUI*>(Find("StartAddress"))->IsReadOnly());
    EXPECT_TRUE(wizard.Confirm());
    // The existing station 3 makes the default 4; Cards is 1 because the existing device was added
    // without a card.
    EXPECT_EQ(Addresses(), (std::vector<int>{3, 4}));
    EXPECT_EQ(Cards(), 1);
    EXPECT_EQ(shell.closed, 1);
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(WizardFixture, RangeConfirmationCreatesOrRefusesAsAWhole) {
    struct Case {
        const char* what;
        std::vector<int> existing;
        const char* start;
        const char* end;
        std::vector<int> message;  // shown texts
        std::vector<int> after;    // station addresses afterwards
        bool closed;
    };
    // A taken address refuses the whole range with one text, stations 0 or above 247 share a
    // second, and a count above 247 gives a third, checked before any address is walked; an end
    // below the start creates nothing, shows no message and still closes the dialog.
    const Case cases[] = {
        {"free bus", {}, "5", "7", {}, {5, 6, 7}, true},
        {"one address taken", {6}, "5", "7", {26}, {6}, false},
        {"end below start", {}, "7", "5", {}, {}, true},
        {"beyond 247", {}, "240", "250", {28}, {}, false},
        {"station 0", {}, "0", "2", {28}, {}, false},
        {"more than 247 devices", {}, "1", "300", {29}, {}, false},
        {"a huge range is refused before it is walked", {}, "1", "2000000000", {29}, {}, false},
    };
    for (const Case& c : cases) {
        main.context.Project().ClearDevices();
        // Both lists are emptied because AddExistingDevice fills only the project while the wizard
        // also adds bus cards, and the card count is checked in each case.
        main.controller.RemoveAllDevices();
        for (int a : c.existing) AddExistingDevice(a);
        shell.messages.clear();
        shell.closed = 0;
        // The dialog opens once, on the first case, and the later cases reuse it.
        if (!Find("MultSelect")) Open();
        Select("MultSelect");
        // Choosing MultSelect unlocks the start edit.
        EXPECT_FALSE(dynamic_cast<ui::EditUI*>(Find("StartAddress"))->IsReadOnly());
        Find("StartAddress")->SetText(c.start);
        Find("EndAddress")->SetText(c.end);
        wizard.Confirm();
        EXPECT_EQ(shell.messages, c.message) << c.what;
        EXPECT_EQ(Addresses(), c.after) << c.what;
        // Only devices the wizard creates have cards: the free bus gives 3 - 0 = 3, the taken
        // address 1 - 1 = 0.
        EXPECT_EQ(Cards(), static_cast<int>(c.after.size() - c.existing.size())) << c.what;
        EXPECT_EQ(shell.closed, c.closed ? 1 : 0) << c.what;
    }
}

TEST_F(WizardFixture, SingleAddressOutOfRangeIsRefused) {
    Open();
    // Non-numeric text gets the same out-of-range text as 0 and 248, and each refusal returns
    // false and adds nothing.
    for (const char* text : {"0", "248", "abc", "300"}) {
        shell.messages.clear();
        Find("StartAddress")->SetText(text);
        EXPECT_FALSE(wizard.Confirm()) << text;
        EXPECT_EQ(shell.messages, (std::vector<int>{kTextAddressOutOfRange})) << text;
    }
    EXPECT_TRUE(main.context.Project().Devices().empty());
}

TEST_F(WizardFixture, AnotherCommunicationTypeIsAskedAndDevicesComeEitherWay) {
    Open();
    // Cancel first, then OK: the device is created both times, and only the answer decides whether
    // the links switch from RS485 to CAN.
    for (int answer : {kResultCancel, kResultOk}) {
        shell.messages.clear();
        shell.answer = answer;
        ASSERT_TRUE(Combo("Combo_CommType")->SelectItem(1));  // CANBUS
        EXPECT_EQ(NewProjectController::SelectedCommType(), kCardCan);
        // Re-run after each created device so that the next start moves past it; the loop adds
        // stations 1 and 2.
        wizard.SetAddressDefaults();
        EXPECT_TRUE(wizard.Confirm());
        EXPECT_EQ(shell.messages, (std::vector<int>{kTextAskChangeCommType}));
        EXPECT_EQ(main.context.Links().GetCommCardType(),
                  answer == kResultOk ? kCardCan : kCardRs485);
    }
    EXPECT_EQ(Addresses(), (std::vector<int>{1, 2}));
    // The same type again: no question.
    shell.messages.clear();
    wizard.SetAddressDefaults();
    EXPECT_TRUE(wizard.Confirm());
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(WizardFixture, CommTypeSplitsAtDashesAndOnlyKnownPartsBuildPages) {
    struct Case {
        std::string text;
        std::vector<std::string> parts;
    };
    // Splitting keeps empty parts, one for empty text and a trailing one after a final dash, and
    // stops at ten parts, so the twelve-letter case keeps a to j.
    const Case cases[] = {
        {"COM-CANBUS-USB", {"COM", "CANBUS", "USB"}},
        {"COM", {"COM"}},
        {"", {""}},
        {"COM-", {"COM", ""}},
        {"a-b-c-d-e-f-g-h-i-j-k-l", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommType(c.text), c.parts) << c.text;
    EXPECT_EQ(CommTypeOf("CANBUS"), kCardCan);
    // Names must match exactly: lower-case "can" maps to 0.
    EXPECT_EQ(CommTypeOf("can"), 0);

    // A type the catalog lacks gives one empty item, and choosing it builds no page.
    Open();
    // Renaming the selected type's item to one the catalog lacks, then deselecting and reselecting
    // the version, makes the wizard look the type up again.
    Combo("DeviceType")->GetItemAt(0)->SetText("NoSuchType");
    Combo("SoftwareVersion")->SelectItem(-1);
    Combo("SoftwareVersion")->SelectItem(0);
    EXPECT_EQ(Items("Combo_CommType"), (std::vector<std::string>{""}));
    EXPECT_EQ(static_cast<ui::ContainerUI*>(Find("BasicConfig"))->GetCount(), 0);
}

TEST_F(WizardFixture, OnlyVersionOneSuppliesPictureAndDatabase) {
    Open();
    std::string error;
    // X1 is listed at 2.00 before 1.00, and Y1 exists only at 3.00.
    ASSERT_TRUE(
        LoadDeviceCatalog("<DeviceList><Inventer company='A'>"
                          "<Device company='A' type='X1' Picture='x_new.png' CommType='COM' "
                          "Version='2.00' Database='X2.db'/>"
                          "<Device company='A' type='X1' Picture='x.png' CommType='COM' "
                          "Version='1.00' Database='X1.db'/>"
                          "<Device company='A' type='Y1' Picture='y.png' CommType='COM' "
                          "Version='3.00' Database='Y.db'/>"
                          "</Inventer></DeviceList>",
                          "", main.context.Project().GetDeviceCatalog(), &error))
        << error;
    wizard.SelectKind("Inventer");
    // Picture and database come from the 1.00 entry, not from the first X1 listed.
    EXPECT_EQ(main.context.Project().WizardSelection().Database, "X1.db");
    EXPECT_EQ(Find("PicturePath")->GetText(), "x.png");
    // Y1 has no version 1.00: the previous picture and database stay.
    EXPECT_EQ(Items("DeviceType"), (std::vector<std::string>{"X1", "X1", "Y1"}));
    Combo("DeviceType")->SelectItem(2);
    EXPECT_EQ(Find("ProjectName")->GetText(), "Y1");
    EXPECT_EQ(main.context.Project().WizardSelection().Database, "X1.db");
    EXPECT_EQ(Find("DataBasePath")->GetText(), "X1.db");
}

TEST_F(WizardFixture, AnUnreadableDatabaseCreatesNothingAndNamesTheFile) {
    Open();
    // Set directly on the selection so that the confirmation meets a database that cannot be read.
    main.context.Project().WizardSelection().Database = "Missing.db";
    Select("MultSelect");
    Find("StartAddress")->SetText("1");
    Find("EndAddress")->SetText("3");
    // The range is refused as a whole: false is returned, one message has a detail naming the
    // file, no device or card is created and the dialog stays open.
    EXPECT_FALSE(wizard.Confirm());
    EXPECT_EQ(shell.messages, (std::vector<int>{kTextDatabaseUnreadable}));
    ASSERT_EQ(shell.details.size(), 1u);
    EXPECT_NE(shell.details[0].find("Missing.db"), std::string::npos) << shell.details[0];
    EXPECT_TRUE(main.context.Project().Devices().empty());
    EXPECT_EQ(Cards(), 0);
    EXPECT_EQ(shell.closed, 0);
}

TEST_F(WizardFixture, TheMainWindowCommandNumbersTheCardsAndSelectsTheFirstDevice) {
    // The fake main shell runs this hook when the command opens the wizard; inside it, stations 4
    // to 6 are created.
    main.shell.onNewProject = [&] {
        Open();
        Select("MultSelect");
        Find("StartAddress")->SetText("4");
        Find("EndAddress")->SetText("6");
        wizard.Confirm();
    };
    main.Click("NewProject");
    EXPECT_EQ(main.shell.wizardsOpened, 1);
    // The first created station becomes the current one.
    EXPECT_EQ(main.context.Project().CurrentDeviceAddress(), 4);
    NetBus* bus = main.controller.Bus().BusView();
    ASSERT_EQ(bus->CardCount(), 3);
    // Cards are labelled by position from 1, "-  1  -" to "-  3  -".
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bus->CardAt(i)->GetItemAt(kCardCountChild)->GetText(),
                  "-  " + std::to_string(i + 1) + "  -");
    // Not while a parameter transfer runs.
    main.Find("ReadAllParam")->SetEnabled(false);
    main.Click("NewProject");
    EXPECT_EQ(main.shell.wizardsOpened, 1);
    EXPECT_EQ(main.shell.messages, (std::vector<int>{kTextTransferRunning}));
}

TEST_F(WizardFixture, TreeRowsExpandCollapseAndScrollWithAnimation) {
    Open();
    auto* list = dynamic_cast<DeviceTreeList*>(Find("friends"));
    ASSERT_NE(list, nullptr);
    // The second top-level folder holds the ten servo leaves.
    DeviceTreeList::Node* servos = list->Root()->children[1];
    ASSERT_EQ(servos->children.size(), 10u);
    list->OnItemClick(servos->row);
    EXPECT_TRUE(servos->expanded);
    EXPECT_TRUE(servos->children[0]->row->IsOwnVisible());
    // Expanding also changes the folder's nickname text to one that names list_icon_b.png.
    EXPECT_NE(
        servos->row
            ->FindControl([](ui::ControlUI* c) { return c->GetName() == "nickname"; }, ui::kFindAll)
            ->GetText()
            .find("list_icon_b.png"),
        std::string::npos);
    // A leaf grows when selected; the previous one shrinks.
    list->OnItemClick(servos->children[0]->row);
    EXPECT_EQ(servos->children[0]->row->GetFixedHeight(), kTreeSelectedRowHeight);
    list->OnItemClick(servos->children[1]->row);
    EXPECT_EQ(servos->children[0]->row->GetFixedHeight(), kTreeRowHeight);
    EXPECT_EQ(servos->children[1]->row->GetFixedHeight(), kTreeSelectedRowHeight);
    // Removing a folder row removes its subtree.
    const int before = list->GetCount();
    list->Remove(servos->row);
    // The folder row plus its ten leaves makes 11 rows.
    EXPECT_EQ(list->GetCount(), before - 11);
    // The wheel: 8 per step toward the end, 12 when it reverses a running scroll, at most 100.
    list->WheelScroll(-1);
    EXPECT_EQ(list->PendingScroll(), 8);
    EXPECT_EQ(list->RemainingTicks(), 2 * 5);
    list->WheelScroll(1);
    EXPECT_EQ(list->PendingScroll(), -4);
    for (int i = 0; i < 30; ++i) list->WheelScroll(-1);
    EXPECT_EQ(list->PendingScroll(), 100);
    EXPECT_EQ(list->RemainingTicks(), 10 * 5);
}

}  // namespace
}  // namespace zmt::test
