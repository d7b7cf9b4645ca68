// The main window headless: its layout in both skins, tab switching, exit, the font switch,
// the order of the dispatch checks and the device-removal messages.

#include <gtest/gtest.h>

#include <thread>

#include "app/BusViewAdapters.h"
#include "app/MainControls.h"
#include "app/UiNoticePoster.h"
#include "data/ProjectDevice.h"
#include "monitor/MonitorNet.h"
#include "netview/DeviceCards.h"
#include "netview/NetBusController.h"
#include "netview/ZMT_485NetCard.h"
#include "netview/ZMT_CanlinkCard.h"
#include "tests/app/MainWindowFixture.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/ListUI.h"
#include "ui/Messages.h"

namespace zmt::test {
namespace {

// A control's name paired with the class text GetClass must report.
struct NamedControl {
    const char* name;
    const char* cls;
};

// Checked in both skins by the parameterised layout test.
constexpr NamedControl kNamedControls[] = {
    {"closebtn", "ButtonUI"},
    {"maxbtn", "ButtonUI"},
    {"restorebtn", "ButtonUI"},
    {"minbtn", "ButtonUI"},
    {"NewProject", "ButtonUI"},
    {"LoadProject", "ButtonUI"},
    {"SaveProject", "ButtonUI"},
    {"485NetCard", "ButtonUI"},
    {"ConnectDevice", "ButtonUI"},
    {"DisConnectDevice", "ButtonUI"},
    {"OpenDataBase", "ButtonUI"},
    {"SaveParameters", "ButtonUI"},
    {"fontswitch", "ButtonUI"},
    {"ExitApp", "ButtonUI"},
    {"quitbtn", "ButtonUI"},
    {"hallswitch", "OptionUI"},
    {"paramterArea", "OptionUI"},
    {"MonitorArea", "OptionUI"},
    {"ShowWaveArea", "OptionUI"},
    {"switch", "TabLayoutUI"},
    {"NetBus", "NetBusUI"},
    {"ParamsettingTree", "TreeViewUI"},
    {"ParameterList", "ListUI"},
    {"SelectAllParameter", "CheckBoxUI"},
    {"SelectAll", "CheckBoxUI"},
    {"ReadAllParam", "ButtonUI"},
    {"ReadSelectedParam", "ButtonUI"},
    {"WriteSelectedParam", "ButtonUI"},
    {"WriteAllParam", "ButtonUI"},
    {"ParamCopyButton", "ButtonUI"},
    {"ParamCancelButton", "ButtonUI"},
    {"JoinParamSetting", "ButtonUI"},
    {"CancelParamSetting", "ButtonUI"},
    {"ParamSettingProgress", "ProgressUI"},
    {"MonitorNet", "MonitorNetUI"},
    {"SampleSetting", "SampleSettingUI"},
    {"SampleBaudRate", "EditUI"},
    {"SampleCounts", "EditUI"},
    {"Channel1Edit", "ComboUI"},
    {"Channel2Edit", "ComboUI"},
    {"Channel3Edit", "ComboUI"},
    {"Channel4Edit", "ComboUI"},
    {"SampleStation", "ComboUI"},
    {"ScopeScaled", "CheckBoxUI"},
    {"StartSample", "ButtonUI"},
    {"CancelSample", "ButtonUI"},
};

class MainWindowLayoutTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MainWindowLayoutTest, EveryNamedControlIsThereWithItsClassOnItsPage) {
    MainWindowFixture w(GetParam());
    ASSERT_TRUE(w.built);
    // The streamed message is evaluated only on failure, so front() is not reached for an empty
    // list.
    EXPECT_TRUE(w.buildMessages.empty()) << w.buildMessages.front();
    for (const NamedControl& c : kNamedControls) {
        ui::ControlUI* control = w.Find(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->GetClass(), c.cls) << c.name;
    }
    // The bus view and the monitor area are the window's, with their two fixed children.
    EXPECT_EQ(w.controller.BusView(), w.Find("NetBus"));
    EXPECT_EQ(w.controller.MonitorArea(), w.Find("MonitorNet"));
    // Nothing has been added yet, so each area holds only its fixed children.
    EXPECT_EQ(w.controller.BusView()->GetCount(), kBusViewFixedChildren);
    EXPECT_EQ(w.controller.MonitorArea()->GetCount(), kMonitorAreaGroupsFrom);
    auto* sample = dynamic_cast<SampleSettingPanel*>(w.Find("SampleSetting"));
    ASSERT_NE(sample, nullptr);
    // The sampling panel builds its own layout and keeps its own build messages.
    EXPECT_EQ(sample->GetCount(), 1);
    EXPECT_TRUE(sample->BuildMessages().empty()) << sample->BuildMessages().front();
    // Eleven header columns.
    auto* list = dynamic_cast<ui::ListUI*>(w.Find("ParameterList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetHeader()->GetCount(), 11);
    // The pages: 0 bus view, 1 parameters, 2 monitor area, 3 sampling.
    auto* tabs = dynamic_cast<ui::TabLayoutUI*>(w.Find("switch"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetCount(), 4);
    EXPECT_EQ(tabs->GetItemAt(0), w.Find("NetBus"));
    EXPECT_NE(w.manager.FindSubControlByName(tabs->GetItemAt(1), "ParameterList"), nullptr);
    EXPECT_EQ(tabs->GetItemAt(2), w.Find("MonitorNet"));
    EXPECT_EQ(tabs->GetItemAt(3), w.Find("SampleSetting"));
    // The window starts on page 0, the bus view.
    EXPECT_EQ(tabs->GetCurSel(), 0);
    // Start-up: the link captions come from the texts, no link is open yet.
    EXPECT_EQ(w.Find("ConnectDevice")->GetText(), "Connect");
    EXPECT_EQ(w.Find("DisConnectDevice")->GetText(), "Disconnect");
    // With no link open only Connect is enabled.
    EXPECT_FALSE(w.Find("DisConnectDevice")->IsEnabled());
    EXPECT_TRUE(w.Find("ConnectDevice")->IsEnabled());
    EXPECT_EQ(w.controller.CloseButton(), w.Find("closebtn"));
    // Skin fonts 0 (large) and 1 (normal, the default) for the font switch.
    ASSERT_NE(w.manager.GetFont(0), nullptr);
    ASSERT_NE(w.manager.GetFont(1), nullptr);
    // The font switch tells the two skin fonts apart by size: font 0 above 17, font 1 at most 17,
    // and the default is font 1.
    EXPECT_GT(w.manager.GetFont(0)->size, 17);
    EXPECT_LE(w.manager.GetFont(1)->size, 17);
    EXPECT_EQ(w.manager.GetDefaultFont(), *w.manager.GetFont(1));
}

INSTANTIATE_TEST_SUITE_P(BothSkins, MainWindowLayoutTest, ::testing::Values("EN", "CN"));

TEST(MainWindowTest, TabOptionsSwitchPagesAndTheFileCommands) {
    MainWindowFixture w;
    auto* tabs = dynamic_cast<ui::TabLayoutUI*>(w.Find("switch"));
    ASSERT_NE(tabs, nullptr);
    struct Step {
        const char* option;
        int page;
        bool fileCommands;
    };
    const Step steps[] = {
        {"paramterArea", 1, true},  {"MonitorArea", 2, false}, {"paramterArea", 1, true},
        {"ShowWaveArea", 3, false}, {"hallswitch", 0, false},
    };
    for (const Step& s : steps) {
        // A real click: the group selects the option and notifies "selectchanged".
        w.manager.Click(w.Find(s.option));
        w.manager.Pump();
        EXPECT_EQ(tabs->GetCurSel(), s.page) << s.option;
        EXPECT_EQ(w.controller.ShownPage().load(), s.page) << s.option;
        // The two file commands are enabled only on page 1, the parameter page.
        EXPECT_EQ(w.Find("OpenDataBase")->IsEnabled(), s.fileCommands) << s.option;
        EXPECT_EQ(w.Find("SaveParameters")->IsEnabled(), s.fileCommands) << s.option;
    }
    // The page already shown: the two buttons stay as they are.
    w.Find("OpenDataBase")->SetEnabled(true);
    w.manager.SendNotify(w.Find("hallswitch"), ui::notify::kSelectChanged);
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_TRUE(w.Find("OpenDataBase")->IsEnabled());
    EXPECT_FALSE(w.Find("SaveParameters")->IsEnabled());
}

TEST(MainWindowTest, ExitIsRefusedWhileALinkIsOpen) {
    struct Case {
        bool rs485, can, usb;
        int message;  // 0: none, the program quits
    };
    // An open RS-485 link gives 6 and an open CAN or USB link gives 5; with all three open 6 is
    // shown, so the RS-485 check runs first. With nothing open the program quits with code 0 and
    // no message.
    const Case cases[] = {
        {false, false, false, 0}, {true, false, false, 6}, {false, true, false, 5},
        {false, false, true, 5},  {true, true, true, 6},
    };
    // Both exit buttons go through the same guard.
    for (const char* button : {"closebtn", "ExitApp"}) {
        for (const Case& c : cases) {
            MainWindowFixture w;
            w.shell.rs485Open = c.rs485;
            w.shell.canOpen = c.can;
            w.shell.usbOpen = c.usb;
            w.Click(button);
            if (c.message == 0) {
                EXPECT_TRUE(w.shell.messages.empty()) << button;
                EXPECT_EQ(w.shell.quits, std::vector<int>{0}) << button;
            } else {
                EXPECT_EQ(w.shell.messages, std::vector<int>{c.message}) << button;
                EXPECT_TRUE(w.shell.quits.empty()) << button;
            }
        }
    }
}

TEST(MainWindowTest, QuitButtonMinimiseAndMaximiseButtons) {
    MainWindowFixture w;
    w.shell.rs485Open = true;
    // Quits even with a link open, without any message.
    w.Click("quitbtn");  // no guard
    EXPECT_EQ(w.shell.quits, std::vector<int>{0});
    EXPECT_TRUE(w.shell.messages.empty());
    w.Click("minbtn");
    EXPECT_EQ(w.shell.minimized, 1);
    w.Click("maxbtn");
    // Maximise and restore neither quit nor minimise.
    w.Click("restorebtn");
    EXPECT_EQ(w.shell.quits.size(), 1u);
    EXPECT_EQ(w.shell.minimized, 1);
}

TEST(MainWindowTest, FontSwitchPicksSkinFontByTheDefaultSize) {
    MainWindowFixture w;
    const ui::FontInfo large = *w.manager.GetFont(0);
    const ui::FontInfo normal = *w.manager.GetFont(1);
    struct Case {
        int defaultSize;
        const ui::FontInfo& expected;
    };
    // Default sizes of 17 or less switch to the large font, larger sizes to the normal one: 17 and
    // 12 give font 0, 18 and 40 give font 1.
    const Case cases[] = {{17, large}, {18, normal}, {12, large}, {40, normal}};
    for (const Case& c : cases) {
        ui::FontInfo current = w.manager.GetDefaultFont();
        current.size = c.defaultSize;
        // Bold is set so the current font differs from both skin fonts; the switch must replace
        // the whole FontInfo with the skin's, not just its size.
        current.bold = true;
        w.manager.SetDefaultFont(current);
        // Laying out first clears the layout flag, so the check after the click shows that the
        // switch itself requested a new layout.
        w.manager.DoLayout();
        ASSERT_FALSE(w.manager.IsLayoutNeeded());
        w.Click("fontswitch");
        EXPECT_EQ(w.manager.GetDefaultFont(), c.expected) << c.defaultSize;
        EXPECT_TRUE(w.manager.IsLayoutNeeded()) << c.defaultSize;
    }
}

// --- dispatch order ---------------------------------------------------------------------------

// A control whose class text is given (the classes of other areas).
class ClassedContainer : public ui::ContainerUI {
  public:
    explicit ClassedContainer(std::string cls) : cls_(std::move(cls)) {}
    std::string_view GetClass() const override { return cls_; }

  private:
    std::string cls_;
};

// Each command made here appends its label, so a test reads which commands ran and in what order;
// the recorder must outlive the controller's use of the commands.
struct Recorder {
    std::vector<std::string> calls;
    MainFrameController::Command Make(std::string what) {
        return [this, what](ui::ControlUI*) { calls.push_back(what); };
    }
};

std::unique_ptr<ui::ContainerUI> Plain(const std::string& userData = {}) {
    auto c = std::make_unique<ui::ContainerUI>();
    c->SetUserData(userData);
    return c;
}

// A button named "ExitApp" at the end of a chain outer -> middle -> parent inside `host`.
ui::ControlUI* Chain(ui::ContainerUI* host, std::unique_ptr<ui::ContainerUI> outer,
                     std::unique_ptr<ui::ContainerUI> parent) {
    auto button = std::make_unique<ui::ButtonUI>();
    button->SetName("ExitApp");
    ui::ControlUI* b = parent->Add(std::move(button));
    auto middle = Plain();
    middle->Add(std::move(parent));
    outer->Add(std::move(middle));
    host->Add(std::move(outer));
    return b;
}

// A click runs what the sender was built to do; a control built without a command runs its
// named command. Where the sender sits (its area, its parents' classes and user data) decides
// nothing.
TEST(MainWindowTest, AClickRunsTheCommandBoundToTheSenderElseItsNamedCommand) {
    MainWindowFixture w;
    Recorder rec;
    // Replacing ExitApp's click command with a recorder makes an unbound click record "named"
    // instead of quitting, which the empty quits list confirms.
    w.controller.SetCommand("ExitApp", ui::notify::kClick, rec.Make("named"));
    auto* parameterPage = dynamic_cast<ui::ContainerUI*>(w.Find("ParameterPage"));
    ui::ContainerUI* monitorArea = w.controller.MonitorArea();
    ui::ContainerUI* busView = w.controller.BusView();
    ASSERT_TRUE(parameterPage && monitorArea && busView);
    // Chains that look like a parameter row, a run bar, a setting list and a device card.
    auto rowLike = [] {
        auto parent = std::make_unique<ClassedContainer>("ListOptionUI");
        parent->SetUserData("RunControlGroup");
        return parent;
    };
    auto cardLike = [] {
        auto outer = std::make_unique<ClassedContainer>("ZMT_INVENTER");
        outer->SetUserData("CommunicationSetting");
        return outer;
    };
    struct Case {
        const char* what;
        ui::ContainerUI* host;
        bool bound;
    };
    const Case cases[] = {
        {"parameter page, bound", parameterPage, true},
        {"parameter page, unbound", parameterPage, false},
        {"monitor area, bound", monitorArea, true},
        {"monitor area, unbound", monitorArea, false},
        {"bus view, bound", busView, true},
        {"bus view, unbound", busView, false},
    };
    for (const Case& c : cases) {
        rec.calls.clear();
        // Each case adds a fresh chain to its host; chains from earlier cases stay in the layout.
        ui::ControlUI* button = Chain(c.host, cardLike(), rowLike());
        if (c.bound)
            button->SetClickHandler([&](ui::ControlUI& sender) {
                // The handler checks that the sender it is given is the bound button itself.
                rec.calls.push_back(&sender == button ? "bound" : "bound to another");
            });
        w.manager.SendNotify(button, ui::notify::kClick);
        EXPECT_EQ(rec.calls, std::vector<std::string>{c.bound ? "bound" : "named"}) << c.what;
        // A device-card look-alike among the parents does not open the device manager.
        EXPECT_TRUE(w.shell.deviceManagerCards.empty()) << c.what;
        EXPECT_TRUE(w.shell.quits.empty()) << c.what;
    }
}

// The buttons of a monitor group, built when the group is added, reach the area's commands
// with their group and their OperateWord record or setting row.
TEST(MainWindowTest, TheButtonsOfAMonitorGroupAreBoundWhenItIsBuilt) {
    MainWindowFixture w;
    auto d = std::make_unique<ProjectDevice>();
    d->stationAddress = 5;
    d->database->stateWords = {{0x2000, "Run", 0x0001, StateWordRecord::kTestMask}};
    // Two operate-word records, indexes 0 and 1, for the run buttons.
    d->database->operateWords = {{0x2100, "Forward", 1}, {0x2100, "Stop", 6}};
    // Two setting rows with registers 0x2101 and 0x2103.
    d->database->selfDef = {{1, "Setpoint", 0x2101, 0, 5000, 0, "0.01"},
                            {2, "Mode", 0x2103, 0, 0xFF, 0, "2"}};
    w.context.Project().Devices().push_back(std::move(d));
    std::vector<std::string> calls;
    w.controller.SetRunControlCommand([&](InventerMonitorGroup& g, int record) {
        calls.push_back("run " + std::to_string(g.macAddress) + " " + std::to_string(record));
    });
    w.controller.SetSettingRowWriteCommand([&](InventerMonitorGroup& g, MonitorListElement& row) {
        calls.push_back("write " + std::to_string(g.macAddress) + " " +
                        std::to_string(row.registerAddress));
    });
    w.controller.MonitorAreaCommands().SetTrendCommand(
        [&](InventerMonitorGroup& g) { calls.push_back("trend " + std::to_string(g.macAddress)); });
    auto* area = dynamic_cast<MonitorNet*>(w.controller.MonitorArea());
    ASSERT_NE(area, nullptr);
    // The group is built for station 5 and AddMonitorGroup returns 1.
    ASSERT_EQ(area->AddMonitorGroup(1, 5), 1);
    // The group follows its drive to another station; its buttons go with it.
    w.context.Project().Devices().front()->stationAddress = 7;
    ASSERT_TRUE(area->MoveMonitorGroup(5, 7));
    // Button names carry the station and an index: RunCommand7_1 runs record 1, SettingWrite7_1
    // writes the second setting row, and Trend7_0 belongs to the group at station 7.
    for (const char* name : {"RunCommand7_1", "RunCommand7_0", "SettingWrite7_1", "Trend7_0"}) {
        ui::ControlUI* button = w.Find(name);
        ASSERT_NE(button, nullptr) << name;
        w.manager.SendNotify(button, ui::notify::kClick);
    }
    // 8451 is 0x2103, the register of the second setting row; the group's macAddress reads 7 after
    // the move.
    EXPECT_EQ(calls, (std::vector<std::string>{"run 7 1", "run 7 0", "write 7 8451", "trend 7"}));
}

TEST(MainWindowTest, NoticesOfAnOlderParameterListAreDropped) {
    MainWindowFixture w;
    uint64_t generation = 4;
    // Each notice carries the generation it was posted under, compared against this source when
    // applied.
    w.controller.ParameterArea().SetGenerationSource([&] { return generation; });
    auto value = [](uint64_t g) { return ParameterValueNotice{3, 0x0102, 7, kFuncRead, g}; };
    w.controller.ApplyNotice(value(4));
    w.controller.ApplyNotice(value(3));  // posted before the list was rebuilt
    // At generation 4, value(4) is applied and value(3) dropped, so one is counted.
    EXPECT_EQ(w.controller.ParameterArea().AppliedCount(), 1);
    generation = 5;  // resumed after a rebuild
    w.controller.ApplyNotice(value(4));
    w.controller.ApplyNotice(value(5));
    // At generation 5, value(4) is dropped and value(5) applied; the count is cumulative, giving
    // 2.
    EXPECT_EQ(w.controller.ParameterArea().AppliedCount(), 2);
    w.controller.ApplyNotice(StationHeardNotice{9});
    // A station-heard notice carries no generation and always reaches the bus view.
    EXPECT_EQ(w.controller.Bus().LastStationHeard(), 9u);
}

TEST(MainWindowTest, ARefusedRunCommandIsToldInTheStatusBar) {
    MainWindowFixture w;
    ui::ControlUI* status = w.Find("StatusText");
    ASSERT_NE(status, nullptr);
    // Exception 4 is a tripped drive; any other code is named.
    w.controller.ApplyNotice(CommandRefusedNotice{3, 0x2100, 4});
    // Each notice replaces the status text rather than appending to it.
    EXPECT_EQ(status->GetText(), "Station 3: run refused, fault active");
    w.controller.ApplyNotice(CommandRefusedNotice{12, 0x2100, 3});
    EXPECT_EQ(status->GetText(), "Station 12: run refused, exception 3");
    // The same notice is worded in Chinese when that language is asked for.
    EXPECT_EQ(CommandRefusedText({3, 0x2100, 4}, kLanguageChinese),
              "站 3：运行命令被拒绝，故障未复位");
}

TEST(MainWindowTest, ALinkTextIsShownOncePerBurstThroughThePostedTasks) {
    MainWindowFixture w;
    UiNoticePoster poster(w.manager, [&](const ChangeNotice& n) { w.controller.ApplyNotice(n); });
    auto now = MainFrameController::Clock::now();
    // A fixed clock the test advances by hand, so the quiet-time checks do not depend on real
    // time.
    w.controller.SetClock([&] { return now; });
    // While the box is up, its loop runs the tasks posted meanwhile: the rest of the burst.
    w.shell.whileShown = [&] { w.manager.RunPostedTasks(); };
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) poster.Post(LinkTextNotice{"ERR_MACADDR", "Err"});
    });
    worker.join();
    // Post only queues; the notice is applied on the thread that runs the posted tasks.
    EXPECT_TRUE(w.shell.texts.empty()) << "nothing is shown from the worker's thread";
    w.manager.RunPostedTasks();
    EXPECT_EQ(w.shell.texts, std::vector<std::string>{"Err:ERR_MACADDR"});
    // More of the burst soon after: not shown. A later burst is shown again; after Close
    // nothing more is.
    now += MainFrameController::kLinkTextQuietTime / 2;
    poster.Post(LinkTextNotice{"ERR_MACADDR", "Err"});
    w.manager.RunPostedTasks();
    EXPECT_EQ(w.shell.texts.size(), 1u);
    now += MainFrameController::kLinkTextQuietTime * 2;
    poster.Post(LinkTextNotice{"ERR_MACADDR", "Err"});
    w.manager.RunPostedTasks();
    EXPECT_EQ(w.shell.texts.size(), 2u);
    poster.Post(LinkTextNotice{"ERR_MACADDR", "Err"});
    // A notice posted before Close is never applied, so the count stays at 2.
    poster.Close();
    w.manager.RunPostedTasks();
    EXPECT_EQ(w.shell.texts.size(), 2u);
}

TEST(MainWindowTest, NotificationsOtherThanClickAndSelectChanged) {
    MainWindowFixture w;
    Recorder rec;
    // The kill-focus command is shared by controls rather than named per control.
    w.controller.SetKillFocusCommand(rec.Make("killfocus"));
    w.controller.SetCommand("SelectAll", ui::notify::kSelectChanged, rec.Make("selectall"));
    // A check box without parent is ignored; one in the layout reaches its command.
    ui::CheckBoxUI orphan;
    orphan.SetName("SelectAll");
    // A control outside the layout is ignored even though its name has a command.
    w.manager.SendNotify(&orphan, ui::notify::kSelectChanged);
    w.manager.SendNotify(w.Find("SelectAll"), ui::notify::kSelectChanged);
    w.manager.SendNotify(w.Find("SampleBaudRate"), ui::notify::kKillFocus);
    // Notification types the controller does not handle reach no command, so ExitApp does not
    // quit.
    for (const char* type : {"itemactivate", "itemclick", "return", "textchanged"}) {
        w.manager.SendNotify(w.Find("ExitApp"), type);
    }
    // Only the select-changed and kill-focus notices ran their commands, in the order they were
    // sent.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"selectall", "killfocus"}));
    EXPECT_TRUE(w.shell.quits.empty());
    // Commands of areas not built yet answer, doing nothing.
    for (const char* name : {"StartSample"}) {
        w.Click(name);
    }
    EXPECT_TRUE(w.shell.messages.empty());
    EXPECT_TRUE(w.shell.quits.empty());
}

// --- device removal ----------------------------------------------------------------------------

// A device card as the bus view holds it: child 7 is "CurrentCount".
ui::ContainerUI* AddCard(ui::ContainerUI* busView) {
    auto card = std::make_unique<ClassedContainer>("ZMT_INVENTER");
    for (int i = 0; i < 8; ++i) {
        auto label = std::make_unique<ui::LabelUI>();
        if (i == 7) label->SetName("CurrentCount");
        card->Add(std::move(label));
    }
    // Add returns the base control type; the pointer is the card just made, so the cast holds.
    return static_cast<ui::ContainerUI*>(busView->Add(std::move(card)));
}

void AddDevice(AppContext& ctx, uint32_t address) {
    auto d = std::make_unique<ProjectDevice>();
    d->stationAddress = address;
    ctx.Project().Devices().push_back(std::move(d));
}

std::string CountText(ui::ContainerUI* card) {
    return card->GetItemAt(7)->GetText();
}

// Three cards, devices and monitor groups for stations 1, 2 and 3, each group's register address
// set to its station so a test can tell which one was removed.
struct ThreeDevices : MainWindowFixture {
    ThreeDevices() {
        for (uint32_t a : {1u, 2u, 3u}) {
            cards.push_back(AddCard(controller.BusView()));
            AddDevice(context, a);
            auto group = std::make_unique<ui::ContainerUI>();
            group->SetRegisterAddr(a);
            controller.MonitorArea()->Add(std::move(group));
        }
        // Writes each card's position into its count label, e.g. "-  3  -" for the third.
        controller.RenumberDeviceCards();
    }
    std::vector<ui::ContainerUI*> cards;
};

TEST(MainWindowTest, RemovingTheMiddleCardRenumbersTheRest) {
    ThreeDevices w;
    // Cards sit after the bus view's fixed children in the order they were added.
    EXPECT_EQ(CountText(w.cards[2]), "-  3  -");
    w.context.Project().SelectCurrentDevice(2);
    ASSERT_NE(w.context.Project().CurrentDevice(), nullptr);
    EXPECT_TRUE(
        w.controller.HandleOwnMessage(UM_REMOVE_DEVICE, 0, reinterpret_cast<intptr_t>(w.cards[1])));
    ui::ContainerUI* bus = w.controller.BusView();
    ASSERT_EQ(bus->GetCount(), kBusViewFixedChildren + 2);
    EXPECT_EQ(bus->GetItemAt(2), w.cards[0]);
    EXPECT_EQ(bus->GetItemAt(3), w.cards[2]);
    EXPECT_EQ(CountText(w.cards[0]), "-  1  -");
    // The cards left are renumbered by position: the former third card now reads 2.
    EXPECT_EQ(CountText(w.cards[2]), "-  2  -");
    ASSERT_EQ(w.context.Project().Devices().size(), 2u);
    EXPECT_EQ(w.context.Project().Devices()[0]->stationAddress, 1u);
    EXPECT_EQ(w.context.Project().Devices()[1]->stationAddress, 3u);
    // The removed device was the current one, so no device is current afterwards.
    EXPECT_EQ(w.context.Project().CurrentDevice(), nullptr);
    ui::ContainerUI* monitor = w.controller.MonitorArea();
    ASSERT_EQ(monitor->GetCount(), kMonitorAreaGroupsFrom + 2);
    EXPECT_EQ(monitor->GetItemAt(2)->GetRegisterAddr(), 1u);
    // The group whose register address was 2 is the one removed.
    EXPECT_EQ(monitor->GetItemAt(3)->GetRegisterAddr(), 3u);
}

TEST(MainWindowTest, RemovingADeviceIsRefusedWhileALinkIsOpenOrTheCardIsGone) {
    ThreeDevices w;
    w.context.Project().SelectCurrentDevice(2);
    w.shell.usbOpen = true;
    w.controller.HandleOwnMessage(UM_REMOVE_DEVICE, 0, reinterpret_cast<intptr_t>(w.cards[1]));
    // With a USB link open the removal shows 25 and removes nothing.
    EXPECT_EQ(w.shell.messages, std::vector<int>{25});
    w.shell.usbOpen = false;
    // A card that is not one of the bus view's (removed meanwhile, or a fixed item).
    w.controller.HandleOwnMessage(UM_REMOVE_DEVICE, 0,
                                  reinterpret_cast<intptr_t>(w.controller.BusView()->GetItemAt(0)));
    w.controller.HandleOwnMessage(UM_REMOVE_DEVICE, 0, 0);
    EXPECT_EQ(w.controller.BusView()->GetCount(), kBusViewFixedChildren + 3);
    EXPECT_EQ(w.context.Project().Devices().size(), 3u);
    EXPECT_EQ(w.controller.MonitorArea()->GetCount(), kMonitorAreaGroupsFrom + 3);
}

TEST(MainWindowTest, RemovingAllDevices) {
    ThreeDevices w;
    w.context.Project().SelectCurrentDevice(3);
    w.shell.rs485Open = true;
    // With RS-485 open, 6 is shown and the devices stay.
    w.controller.HandleOwnMessage(UM_REMOVE_ALL_DEVICES, 0, 0);
    EXPECT_EQ(w.shell.messages, std::vector<int>{6});
    EXPECT_EQ(w.context.Project().Devices().size(), 3u);
    w.shell.rs485Open = false;
    w.controller.HandleOwnMessage(UM_REMOVE_ALL_DEVICES, 0, 0);
    // Only the fixed children remain in both areas, and the current device is cleared.
    EXPECT_EQ(w.controller.BusView()->GetCount(), kBusViewFixedChildren);
    EXPECT_EQ(w.controller.MonitorArea()->GetCount(), kMonitorAreaGroupsFrom);
    EXPECT_TRUE(w.context.Project().Devices().empty());
    EXPECT_EQ(w.context.Project().CurrentDevice(), nullptr);
    // An unhandled user message returns false.
    EXPECT_FALSE(w.controller.HandleOwnMessage(ui::msg::kUser + 9, 0, 0));
}

// --- connecting ------------------------------------------------------------------------------

TEST(MainWindowTest, ConnectAndDisconnectShowTheirMessages) {
    MainWindowFixture w;
    // No device: 16; the settings window opens while nothing is connected.
    w.Click("ConnectDevice");
    EXPECT_EQ(w.shell.messages, std::vector<int>{kTextProjectHasNoDevice});
    w.Click("485NetCard");
    EXPECT_EQ(w.shell.settingsOpened, 1);
    AddDevice(w.context, 1);

    struct Case {
        int cardType;
        const char* command;
        bool rs485Open, canOpen, usbOpen;
        int message;
    } const cases[] = {
        {kCardCan, "ConnectDevice", false, false, false, kTextCanOrUsbNotOpen},
        {kCardUsb, "ConnectDevice", false, false, false, kTextUsbOpenFailed},
        {kCardRs485, "DisConnectDevice", false, false, false, kTextSerialNotOpen},
        {kCardCan, "DisConnectDevice", false, false, false, kTextCanOrUsbNotOpen},
        {kCardUsb, "DisConnectDevice", false, false, false, kTextCanOrUsbNotOpen},
        {kCardRs485, "485NetCard", true, false, false, kTextSerialOpen},
        {kCardUsb, "485NetCard", false, false, true, kTextSerialOpen},
        {kCardCan, "485NetCard", false, true, false, kTextCanOrUsbOpen},
    };
    for (const Case& c : cases) {
        w.shell.messages.clear();
        w.context.Links().SetCommCardType(c.cardType);
        w.shell.rs485Open = c.rs485Open;
        w.shell.canOpen = c.canOpen;
        w.shell.usbOpen = c.usbOpen;
        w.Click(c.command);
        EXPECT_EQ(w.shell.messages, std::vector<int>{c.message}) << c.command << " " << c.cardType;
        EXPECT_TRUE(w.Find("ConnectDevice")->IsEnabled());
        EXPECT_FALSE(w.Find("DisConnectDevice")->IsEnabled());
    }
    EXPECT_EQ(w.shell.settingsOpened, 1);

    // A parameter operation runs: 19 before anything else.
    w.shell.messages.clear();
    w.shell.rs485Open = true;
    w.context.Links().SetCommCardType(kCardRs485);
    // A disabled ReadAllParam counts as a transfer in progress; disconnect then reports it before
    // anything else, even with the RS-485 link open.
    w.Find("ReadAllParam")->SetEnabled(false);
    w.Click("DisConnectDevice");
    EXPECT_EQ(w.shell.messages, std::vector<int>{kTextTransferRunning});
}

TEST(MainWindowTest, APortThatDoesNotOpenSaysWhy) {
    MainWindowFixture w;
    InstallCards(w.context);
    AddDevice(w.context, 1);
    // The device path does not exist, so the port cannot open.
    w.context.Links().Serial().SetDevicePath("/nonexistent/zmt-port");
    w.Click("ConnectDevice");
    ASSERT_EQ(w.shell.details.size(), 1u);
    EXPECT_EQ(w.shell.details[0].first, kTextSerialNotOpen);
    EXPECT_FALSE(w.shell.details[0].second.empty());
    // The message's detail is the card's own last error text.
    EXPECT_EQ(w.shell.details[0].second, w.context.Rs485Card()->LastError());
    EXPECT_TRUE(w.Find("ConnectDevice")->IsEnabled());
    EXPECT_FALSE(w.Find("DisConnectDevice")->IsEnabled());
}

// The device menu's device manager and the bus area menu's search are posted: they open
// only for a card that is still one of the bus view's.
TEST(MainWindowTest, PostedDeviceManagerAndSearchOpenTheirWindows) {
    ThreeDevices w;
    // The message is handled and the window opens for a card that is one of the bus view's.
    EXPECT_TRUE(w.controller.HandleOwnMessage(UM_OPEN_DEVICE_MANAGER, 0,
                                              reinterpret_cast<intptr_t>(w.cards[1])));
    // A fixed child and a null pointer open nothing: only cards[1] is recorded.
    w.controller.HandleOwnMessage(UM_OPEN_DEVICE_MANAGER, 0,
                                  reinterpret_cast<intptr_t>(w.controller.BusView()->GetItemAt(0)));
    w.controller.HandleOwnMessage(UM_OPEN_DEVICE_MANAGER, 0, 0);
    EXPECT_EQ(w.shell.deviceManagerCards, std::vector<ui::ControlUI*>{w.cards[1]});
    EXPECT_TRUE(w.controller.HandleOwnMessage(UM_SEARCH_BUS, 0, 0));
    EXPECT_EQ(w.shell.searchesOpened, 1);
    // The bus area menu's search item maps to the search action.
    EXPECT_EQ(w.controller.Bus().BusAreaMenuCommand(kBusMenuSearchBus), BusMenuAction::SearchBus);
}

// The device manager's new address moves the card and its device (and the current device)
// only to a free station of 1-247; timeout and count always apply.
TEST(MainWindowTest, TheDeviceManagerMovesACardOnlyToAFreeStation) {
    AppContext context;
    for (uint32_t a : {4u, 5u}) {
        auto d = std::make_unique<ProjectDevice>();
        d->stationAddress = a;
        d->database->stationAddress = a;
        context.Project().Devices().push_back(std::move(d));
    }
    context.Project().SelectCurrentDevice(4);
    ZMT_Inventer card;
    card.SetStationAddress(4);
    CardManagedDevice device(card, context.Project());
    // 5 belongs to the other device, and 0, 248 and 300 lie outside 1-247; each is refused and the
    // card keeps address 4.
    for (int refused : {5, 0, 248, 300}) {
        EXPECT_FALSE(device.SetStationAddress(refused)) << refused;
        EXPECT_EQ(card.MacAddress(), 4);
    }
    EXPECT_TRUE(device.SetStationAddress(9));
    EXPECT_EQ(card.MacAddress(), 9);
    // Moving to 9 updates the device, its database copy and the current device address, and leaves
    // the other device at 5.
    EXPECT_EQ(context.Project().Devices()[0]->stationAddress, 9u);
    EXPECT_EQ(context.Project().Devices()[0]->database->stationAddress, 9u);
    EXPECT_EQ(context.Project().Devices()[1]->stationAddress, 5u);
    EXPECT_EQ(context.Project().CurrentDeviceAddress(), 9);
    EXPECT_EQ(context.Project().CurrentDevice(), context.Project().Devices()[0].get());
    // Timeout and count are passed straight to the card.
    device.SetProbeTimeoutMs(250);
    device.SetTimeoutCount(3);
    EXPECT_EQ(card.ProbeTimeoutMs(), 250);
    EXPECT_EQ(card.TimeoutCount(), 3);
}

// Over CAN the card's settings are chosen before the open; an adapter that does not open
// says why, and nothing is connected.
TEST(MainWindowTest, ACanAdapterThatDoesNotOpenSaysWhy) {
    MainWindowFixture w;
    InstallCards(w.context);
    AddDevice(w.context, 1);
    w.context.Links().SetCommCardType(kCardCan);
    // Settings chosen for CAN: device type 4, 500 kbit/s, and an adapter path that does not exist.
    w.context.Links().Settings().can.deviceType = 4;
    w.context.Links().Settings().can.baudKbps = 500;
    w.context.Links().Settings().can.adapter = "sim:/nonexistent/zmt-can.sock";
    w.Click("ConnectDevice");
    ASSERT_EQ(w.shell.details.size(), 1u);
    EXPECT_EQ(w.shell.details[0].first, kTextCanOrUsbNotOpen);
    EXPECT_FALSE(w.shell.details[0].second.empty());
    // Device type 4 shows on the card as kCanTypeUsbCan2, and the baud rate is set, although the
    // open failed.
    EXPECT_EQ(w.context.CanCard()->GetCanType(), kCanTypeUsbCan2) << "applied before the open";
    EXPECT_EQ(w.context.CanCard()->GetBaudRate(), 500);
    EXPECT_TRUE(w.Find("ConnectDevice")->IsEnabled());
    EXPECT_FALSE(w.Find("DisConnectDevice")->IsEnabled());
}

}  // namespace
}  // namespace zmt::test
