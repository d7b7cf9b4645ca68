// The monitor area without a window: groups built from the skin's group layout and a
// device database, clicks on groups, the service's row notices, run commands and setting
// writes.

#include <gtest/gtest.h>

#include "core/BusContext.h"
#include "core/CommFrame.h"
#include "data/CellFormat.h"
#include "monitor/MonitorArea.h"
#include "monitor/MonitorNet.h"
#include "monitor/RunControl.h"
#include "ui/PaintManager.h"
#include "ui/UiEvent.h"

namespace zmt {
namespace {

std::unique_ptr<DeviceDatabase> Inverter() {
    auto db = std::make_unique<DeviceDatabase>();
    db->stateWords = {{0x2000, "Run", 0x0001, StateWordRecord::kTestMask},
                      {0x2000, "Fault", 0x0008, StateWordRecord::kTestMask}};
    db->monitorParams = {{"Frequency", 0x1000, "0.01", "Hz"}, {"Current", 0x1001, "0.1", "A"}};
    db->alarmWords = {{0x2001, "Overcurrent", 1}};
    db->selfDef = {{1, "Setpoint", 0x2101, 0, 5000, 0, "0.01"},
                   {2, "Version", 0x2102, 0, 0xFFFF, 0, "6"},
                   {3, "Mode", 0x2103, 0, 0xFF, 0, "2"},
                   {4, "Digits", 0x2104, 0, 99999, 0, "5"}};
    db->operateWords = {{0x2100, "Forward", 1}, {0x2100, "Reverse", 2}, {0x2100, "Stop", 6}};
    return db;
}

// The skin folder, set before the area builds its card.
struct SkinFolder {
    explicit SkinFolder(const char* skin) {
        ui::PaintManager::SetResourcePath(std::string(ZMT_SKIN_ROOT) + "/" + skin);
    }
};

struct AreaFixture {
    explicit AreaFixture(const char* skin = "EN") : skinFolder(skin) {
        area.SetModel(model);
        area.SetTexts({"Alarm", "Write"});
        // The groups' buttons send through `env`; Click answers whether a command went.
        MonitorGroupCommands commands;
        commands.run = [this](InventerMonitorGroup& g, int record) {
            sent = SendRunCommand(g, record, env);
        };
        commands.writeSetting = [this](InventerMonitorGroup& g, MonitorListElement& row) {
            sent = WriteSettingRow(g, row, env);
        };
        area.SetCommands(std::move(commands));
        bus.CreateSharedQueues();
        env.project = &project;
        env.priorityQueue = bus.PriorityRequestQueue();
        env.linkClosedText = [this] { return closedText; };
        env.cancelLinkQueue = [this] {
            transmit.Clear();
            return true;
        };
        env.showMessage = [this](int t) { shown.push_back(t); };
    }
    void AddDevice(int station, std::unique_ptr<DeviceDatabase> db = Inverter()) {
        auto d = std::make_unique<ProjectDevice>();
        d->stationAddress = station;
        d->database = std::move(db);
        project.Devices().push_back(std::move(d));
    }
    InventerMonitorGroup* Group(int i) { return MonitorGroups(area)[i]; }
    // Runs what the control was built to do on a click; true when a command was queued.
    bool Click(ui::ControlUI* control) {
        sent = false;
        if (control && control->GetClickHandler()) control->GetClickHandler()(*control);
        return sent;
    }
    bool sent = false;
    std::vector<CommFrame> Sent() {
        std::vector<CommFrame> out;
        CommFrame f;
        while (bus.PriorityRequestQueue()->Pop(f)) out.push_back(f);
        return out;
    }

    SkinFolder skinFolder;
    ProjectState project;
    std::shared_ptr<MonitorModel> model = std::make_shared<MonitorModel>();
    MonitorNet area{project};
    BusContext bus;
    FrameQueue transmit{1000};
    int closedText = 0;
    std::vector<int> shown;
    RunControlEnv env;
};

TEST(MonitorAreaTest, GroupIsBuiltFromTheDatabaseInBothSkins) {
    for (const char* skin : {"EN", "CN"}) {
        AreaFixture f(skin);
        f.AddDevice(7);
        EXPECT_EQ(f.area.AddMonitorGroup(1, 7), 1) << skin;
        InventerMonitorGroup* g = f.Group(0);
        EXPECT_EQ(g->macAddress, 7);
        const MonitorGroupParts p = PartsOf(g);
        ASSERT_TRUE(p.stateList && p.valueList && p.settingList && p.runBar && p.station) << skin;
        EXPECT_EQ(p.stateList->GetCount(), 2);
        EXPECT_EQ(p.valueList->GetCount(), 3);  // two values and the alarm row
        EXPECT_EQ(p.settingList->GetCount(), 4);
        EXPECT_EQ(p.runBar->GetCount(), 3);
        EXPECT_EQ(p.runBar->GetItemAt(2)->GetText(), "Stop");
        // The digits of station 7: 0, 0, 7 from the strip of 31 × 43 digits.
        const ui::Rect expected[] = {{0, 0, 31, 43}, {0, 0, 31, 43}, {217, 0, 248, 43}};
        for (int i = 0; i < 3; ++i) {
            auto* b = dynamic_cast<ui::ButtonUI*>(p.station->GetItemAt(i));
            ASSERT_TRUE(b && b->GetNormalImage().source);
            EXPECT_EQ(*b->GetNormalImage().source, expected[i]) << i;
        }
        // The alarm row is ticked from the start.
        auto box = [&](int r) {
            auto* row = dynamic_cast<ui::ContainerUI*>(p.valueList->GetItemAt(r));
            return dynamic_cast<ui::CheckBoxUI*>(row->GetItemAt(2));
        };
        EXPECT_FALSE(box(0)->GetCheck());
        EXPECT_TRUE(box(2)->GetCheck());
        // The model reads the four settings once and polls the state and the alarm word;
        // ticking a value adds it.
        EXPECT_EQ(f.model->SweepRequests().size(), 6u);
        EXPECT_EQ(f.model->SweepRequests().size(), 2u);
        box(0)->SetCheck(true);
        EXPECT_EQ(f.model->SweepRequests().size(), 3u);
    }
}

TEST(MonitorAreaTest, BuildStopsWithTwoOrThreeKeepingWhatWasBuilt) {
    AreaFixture f;
    auto twoRegisters = Inverter();
    twoRegisters->stateWords[1].registerAddress = 0x2002;
    f.AddDevice(3, std::move(twoRegisters));
    auto noSettings = Inverter();
    noSettings->selfDef.clear();
    f.AddDevice(4, std::move(noSettings));
    EXPECT_EQ(f.area.AddMonitorGroup(1, 3), 3);
    EXPECT_EQ(f.area.AddMonitorGroup(1, 4), 2);
    EXPECT_EQ(f.area.AddMonitorGroup(1, 9), 1);  // no such device: an empty group

    const auto p3 = PartsOf(f.Group(0));
    EXPECT_EQ(p3.stateList->GetCount(), 0);
    EXPECT_EQ(p3.valueList->GetCount(), 0);
    EXPECT_EQ(p3.runBar->GetCount(), 0);
    const auto p4 = PartsOf(f.Group(1));
    EXPECT_EQ(p4.valueList->GetCount(), 3);
    EXPECT_EQ(p4.settingList->GetCount(), 0);
    EXPECT_EQ(p4.runBar->GetCount(), 0);
    EXPECT_EQ(PartsOf(f.Group(2)).stateList->GetCount(), 0);

    f.area.ClearMonitorArea();
    EXPECT_EQ(f.area.GetCount(), kMonitorAreaGroupsFrom);
    EXPECT_TRUE(f.model->Empty());
}

TEST(MonitorAreaTest, GroupsHangOnePerRowCentredUnderTheCardAndTheMenuClearsThem) {
    AreaFixture f;
    for (int s : {1, 2}) {
        f.AddDevice(s);
        f.area.AddMonitorGroup(1, s);
    }
    // The card of the skin's "NetCardEx.xml" (child 1) at the diagram's card size.
    ASSERT_GE(f.area.GetCount(), 4);
    EXPECT_EQ(f.area.CardControl()->GetFixedWidth(), kDiagramCardWidth);
    EXPECT_EQ(f.area.CardControl()->GetName(), "MonitorCardItem");
    // An area narrower than a 1200-pixel group: still one group per row, centred on its
    // row wire, each row 5 pixels under its wire, the wires three plus one per row.
    f.area.SetPos({0, 0, 900, 700});
    ASSERT_EQ(f.area.Wires().size(), kDiagramFixedWires + 2);
    for (int i = 0; i < 2; ++i) {
        const ui::Rect wire = f.area.Wires()[kDiagramFixedWires + i]->GetPos();
        const ui::Rect group = f.Group(i)->GetPos();
        EXPECT_EQ(group.top, wire.bottom) << i;
        EXPECT_EQ(group.Width(), 1200) << i;
        EXPECT_EQ(group.left, wire.left + (wire.Width() - 1200) / 2) << i;
        EXPECT_TRUE(f.Group(i)->IsVisible());
    }
    EXPECT_EQ(f.Group(0)->GetPos().top, 125 + 5);
    EXPECT_EQ(f.Group(1)->GetPos().top, 125 + 500 + 5);

    EXPECT_FALSE(f.area.MenuCommand("MenuSearchBus"));
    EXPECT_EQ(MonitorGroups(f.area).size(), 2u);
    EXPECT_TRUE(f.area.MenuCommand(kMonitorMenuClearArea));
    EXPECT_TRUE(MonitorGroups(f.area).empty());
    EXPECT_TRUE(f.model->Empty());
    f.area.SetPos({0, 0, 900, 700});
    EXPECT_EQ(f.area.Wires().size(), kDiagramFixedWires);
}

TEST(MonitorAreaTest, ClickingTheSecondOfThreeGroupsHighlightsItAndMakesItCurrent) {
    AreaFixture f;
    ui::ContainerUI busView;
    for (int i = 0; i < 5; ++i) {
        auto c = std::make_unique<ui::ControlUI>();
        c->SetTag(i + 1);  // cards of stations 1 to 3 from child 2
        busView.Add(std::move(c));
    }
    f.area.SetBusView(&busView, [](ui::ControlUI* c) { return static_cast<int>(c->GetTag()) - 2; });
    for (int s : {1, 2, 3}) {
        f.AddDevice(s);
        f.area.AddMonitorGroup(1, s);
    }
    ui::UiEvent down;
    down.type = ui::EventType::ButtonDown;
    down.sender = f.Group(1);
    f.Group(1)->DoEvent(down);
    EXPECT_EQ(f.Group(0)->GetBkColor(), kGroupBackground);
    EXPECT_EQ(f.Group(1)->GetBkColor(), kSelectedHighlight);
    EXPECT_EQ(f.Group(2)->GetBkColor(), kGroupBackground);
    EXPECT_EQ(f.project.CurrentDeviceAddress(), 2);
    EXPECT_EQ(busView.GetItemAt(3)->GetBkColor(), kSelectedHighlight);  // station 2
    EXPECT_EQ(busView.GetItemAt(2)->GetBkColor(), kCardBackground);
    // A right click makes the third current without colouring.
    down.type = ui::EventType::RightButtonDown;
    f.Group(2)->DoEvent(down);
    EXPECT_EQ(f.project.CurrentDeviceAddress(), 3);
    EXPECT_EQ(f.Group(2)->GetBkColor(), kGroupBackground);
}

TEST(MonitorAreaTest, RowNoticesShowValuesAndGreyAFailedPoll) {
    AreaFixture f;
    f.AddDevice(3);
    f.area.AddMonitorGroup(1, 3);
    const auto p = PartsOf(f.Group(0));
    auto value = [&](int r) { return dynamic_cast<ui::ContainerUI*>(p.valueList->GetItemAt(r)); };
    dynamic_cast<ui::CheckBoxUI*>(value(0)->GetItemAt(2))->SetCheck(true);
    auto* label = dynamic_cast<ui::LabelUI*>(value(0)->GetItemAt(1));

    auto apply = [&](const CommFrame& reply) {
        for (const auto& n : f.model->UpdatesFor(reply)) f.area.Apply(n);
    };
    CommFrame r = MakeReadRequest(3, 0x1000, 1);
    r.dataLength = 2;
    r.SetWord(0, 5000);
    apply(r);
    EXPECT_EQ(label->GetText(), "50.00 Hz");  // in the value's unit
    CommFrame timeout = r;
    timeout.functionCode = kFuncNoAnswer;
    timeout.data[0] = 1;
    apply(timeout);
    EXPECT_EQ(label->GetText(), "50.00 Hz");  // the last value, greyed, the reason told
    EXPECT_EQ(label->GetTextColor(), kStaleValueTextColor);
    EXPECT_EQ(label->GetToolTip(), "no answer");
    // The reason in the program's language: an exception with its code.
    MonitorGroupTexts chinese;
    chinese.refused = "被驱动器拒绝（异常 %d）";
    f.area.SetTexts(chinese);
    CommFrame refused = r;
    refused.functionCode = kFuncReadException;
    refused.dataLength = 1;
    refused.data[0] = 2;
    apply(refused);
    EXPECT_EQ(label->GetToolTip(), "被驱动器拒绝（异常 2）");
    apply(r);
    EXPECT_EQ(label->GetTextColor(), kValueTextColor);
    EXPECT_EQ(label->GetToolTip(), "");
    // The group's trend took both values shown, not the failed poll, in the row's units.
    const MonitorTrend::Series* trend = f.Group(0)->trend->Row(0);
    ASSERT_NE(trend, nullptr);
    ASSERT_EQ(trend->samples.size(), 2u);
    EXPECT_DOUBLE_EQ(trend->samples.back().value, 50.0);
    EXPECT_EQ(trend->name, "Frequency");

    // State bits follow the state word.
    CommFrame state = MakeReadRequest(3, 0x2000, 1);
    state.SetWord(0, 0x0009);
    apply(state);
    for (int i = 0; i < 2; ++i) {
        auto* row = dynamic_cast<ui::ContainerUI*>(p.stateList->GetItemAt(i));
        EXPECT_TRUE(dynamic_cast<ui::CheckBoxUI*>(row->GetItemAt(1))->GetCheck()) << i;
    }
    // A cleared box: no more updates, the last text stays.
    dynamic_cast<ui::CheckBoxUI*>(value(0)->GetItemAt(2))->SetCheck(false);
    r.SetWord(0, 100);
    apply(r);
    EXPECT_EQ(label->GetText(), "50.00 Hz");
    EXPECT_EQ(trend->samples.size(), 2u);
}

TEST(MonitorAreaTest, OnlyChangedCellsRepaintAndALongAlarmIsShownWhole) {
    // The area in a window of the program's size, so that its cells repaint.
    SkinFolder skin("EN");
    ui::ManualClock clock;
    ui::PaintManager pm{&clock};
    ProjectState project;
    auto db = Inverter();
    const std::string longAlarm = "Overcurrent during acceleration with the motor stalled";
    db->alarmWords = {{0x2001, longAlarm, 1}};
    auto device = std::make_unique<ProjectDevice>();
    device->stationAddress = 3;
    device->database = std::move(db);
    project.Devices().push_back(std::move(device));
    auto owned = std::make_unique<MonitorNet>(project);
    MonitorNet* area = owned.get();
    auto model = std::make_shared<MonitorModel>();
    area->SetModel(model);
    area->SetTexts({"Alarm", "Write"});
    pm.AttachDialog(std::move(owned));
    pm.SetClientSize({1280, 800});
    area->AddMonitorGroup(1, 3);
    const auto p = PartsOf(MonitorGroups(*area)[0]);
    auto row = [&](int r) { return dynamic_cast<ui::ContainerUI*>(p.valueList->GetItemAt(r)); };
    for (int r : {0, 2}) dynamic_cast<ui::CheckBoxUI*>(row(r)->GetItemAt(2))->SetCheck(true);
    pm.Pump();
    pm.TakeDirtyRects();
    auto apply = [&](uint16_t reg, uint16_t v) {
        CommFrame reply = MakeReadRequest(3, reg, 1);
        reply.dataLength = 2;
        reply.SetWord(0, v);
        for (const auto& n : model->UpdatesFor(reply)) area->Apply(n);
    };

    // A new value repaints its cell; the same value again repaints nothing.
    apply(0x1000, 5000);
    const ui::Rect cell = row(0)->GetItemAt(1)->GetPos();
    EXPECT_EQ(pm.TakeDirtyRects(), std::vector<ui::Rect>{cell});
    apply(0x1000, 5000);
    EXPECT_TRUE(pm.TakeDirtyRects().empty());
    // The state word read again with the same bits repaints nothing either.
    apply(0x2000, 0x0001);
    pm.TakeDirtyRects();
    apply(0x2000, 0x0001);
    EXPECT_TRUE(pm.TakeDirtyRects().empty());

    // The alarm stands whole in its cell (it wraps, and its row grows to hold every line)
    // and in its tooltip; no alarm, no tooltip, and the row is one line again.
    auto* alarm = dynamic_cast<ui::LabelUI*>(row(2)->GetItemAt(1));
    apply(0x2001, 1);
    pm.Pump();
    EXPECT_EQ(alarm->GetText(), longAlarm);
    EXPECT_TRUE(alarm->GetTextStyle() & ui::kTextWordBreak);
    EXPECT_FALSE(alarm->GetTextStyle() & ui::kTextEndEllipsis);
    const ui::Rect cellRect = alarm->GetPos();
    const ui::Size needed =
        pm.MeasureText(longAlarm, alarm->GetFont(), cellRect.Width(), alarm->GetTextStyle());
    EXPECT_GT(needed.cy, 24) << "the text takes more than one line";
    EXPECT_GE(cellRect.Height(), needed.cy);
    EXPECT_GE(row(2)->GetPos().Height(), needed.cy);
    EXPECT_EQ(alarm->GetToolTip(), longAlarm);
    apply(0x2001, 0);
    pm.Pump();
    EXPECT_EQ(alarm->GetText(), kNoAlarmText);
    EXPECT_EQ(alarm->GetToolTip(), "");
    EXPECT_EQ(row(2)->GetPos().Height(), 24);
}

// A setting's field shows only what the drive sent: empty while it is read, the drive's
// value once it comes, "Not read" when it cannot be read. Write sends nothing until the
// field holds a value of the drive's or the user's own, and a read no longer replaces
// what the user typed.
TEST(MonitorAreaTest, SettingFieldsStartWithTheDrivesValueAndNeverShowAnotherOne) {
    AreaFixture f;
    f.AddDevice(5);
    f.area.AddMonitorGroup(1, 5);
    std::vector<std::string> told;
    f.env.tell = [&](const std::string& text) { told.push_back(text); };
    ui::ListUI* list = PartsOf(f.Group(0)).settingList;
    auto row = [&](int i) { return dynamic_cast<MonitorListElement*>(list->GetItemAt(i)); };
    auto edit = [&](int i) { return row(i)->GetItemAt(kSettingRowEditChild); };
    auto write = [&](int i) { return f.Click(row(i)->GetItemAt(3)); };
    auto reply = [&](const CommFrame& frame) {
        for (const auto& n : f.model->UpdatesFor(frame)) f.area.Apply(n);
    };
    auto read = [](uint16_t reg, uint16_t v) {
        CommFrame r = MakeReadRequest(5, reg, 1);
        r.dataLength = 2;
        r.SetWord(0, v);
        return r;
    };
    // 1. Nothing read yet: empty fields, and Write says why it sends nothing.
    EXPECT_EQ(edit(0)->GetText(), "");
    EXPECT_FALSE(write(0));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("the drive's value is not known"), std::string::npos) << told[0];
    // 2. The sweep reads them; the drive's values fill the fields, as a parameter cell
    //    shows them, and are written back as they are.
    f.model->SweepRequests();
    reply(read(0x2101, 2500));
    reply(read(0x2103, 0x1F));
    EXPECT_EQ(edit(0)->GetText(), "25.00");
    EXPECT_EQ(edit(2)->GetText(), "1F");
    EXPECT_EQ(row(0)->settingValue, SettingFieldValue::FromDrive);
    EXPECT_TRUE(write(0));
    EXPECT_EQ(f.Sent().at(0).Word(0), 2500);
    // 3. A read that fails: the field says so (greyed, the reason in its tooltip), and
    //    Write sends nothing, also after the field took the focus and was emptied.
    CommFrame unanswered = MakeNoAnswerFrame(MakeReadRequest(5, 0x2102, 1), kNoAnswerTimeout);
    reply(unanswered);
    EXPECT_EQ(edit(1)->GetText(), "Not read");
    EXPECT_EQ(edit(1)->GetTextColor(), kStaleValueTextColor);
    EXPECT_EQ(edit(1)->GetToolTip(), "The drive's value could not be read (no answer).");
    ValidateSettingRow(edit(1));  // losing the focus leaves it as it is
    EXPECT_EQ(edit(1)->GetText(), "Not read");
    told.clear();
    EXPECT_FALSE(write(1));
    SettingFieldFocused(edit(1));
    EXPECT_EQ(edit(1)->GetText(), "");
    EXPECT_FALSE(write(1));
    EXPECT_TRUE(f.Sent().empty());
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[1].find("the drive's value is not known"), std::string::npos) << told[1];
    // 4. The user types a value: it is written, and is the drive's value from then on.
    edit(1)->SetText("12.34");
    SettingFieldTyped(edit(1));
    EXPECT_EQ(edit(1)->GetToolTip(), "");
    EXPECT_TRUE(write(1));
    EXPECT_EQ(f.Sent().at(0).Word(0), 0x1222);
    EXPECT_EQ(row(1)->settingValue, SettingFieldValue::FromDrive);
    // 5. The page shown again reads every setting again: a typed text that was not written
    //    stays; the others take the drive's value.
    edit(0)->SetText("30");
    SettingFieldTyped(edit(0));
    f.model->ReadSettingsAgain();
    f.model->SweepRequests();
    reply(read(0x2101, 4000));
    reply(read(0x2102, 0x1305));
    EXPECT_EQ(edit(0)->GetText(), "30");
    EXPECT_EQ(edit(1)->GetText(), "13.05");
}

// What a project keeps of a group: the registers of its ticked rows; set back, the boxes
// and the model follow, and registers no row has are passed over.
TEST(MonitorAreaTest, PolledRowsAreTakenAndSetByTheirRegisters) {
    AreaFixture f;
    f.AddDevice(5);
    f.area.AddMonitorGroup(1, 5);
    InventerMonitorGroup& g = *f.Group(0);
    EXPECT_EQ(PolledRegisters(g), std::vector<int32_t>{0x2001});  // the alarm from the start
    f.model->SweepRequests();                                     // the settings' reads
    SetPolledRegisters(g, {0x1001, 0x2001, 0x9999});
    EXPECT_EQ(PolledRegisters(g), (std::vector<int32_t>{0x1001, 0x2001}));
    std::vector<uint16_t> sweep;
    for (const auto& r : f.model->SweepRequests()) sweep.push_back(r.RegisterAddress());
    EXPECT_EQ(sweep, (std::vector<uint16_t>{0x2000, 0x1001, 0x2001}));
    SetPolledRegisters(g, {});
    EXPECT_TRUE(PolledRegisters(g).empty());
    EXPECT_EQ(f.model->SweepRequests().size(), 1u);  // the state word only
}

TEST(RunControlTest, RunButtonWritesItsOperateWordRecordAheadOfEverything) {
    AreaFixture f;
    f.AddDevice(5);
    f.area.AddMonitorGroup(1, 5);
    ui::ContainerUI* bar = PartsOf(f.Group(0)).runBar;
    // Requests waiting in the link: a command discards them.
    f.transmit.Push(MakeReadRequest(5, 0x0001, 1));
    EXPECT_TRUE(f.Click(bar->GetItemAt(2)));
    EXPECT_FALSE(f.transmit.HasFrames());
    const auto sent = f.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].macAddress, 5u);
    EXPECT_EQ(sent[0].functionCode, kFuncWrite);
    EXPECT_EQ(sent[0].RegisterAddress(), 0x2100);
    EXPECT_EQ(sent[0].Word(0), 6);

    // The CAN link selected but closed: its text, nothing sent.
    f.closedText = kTextCanOrUsbNotOpen;
    EXPECT_FALSE(f.Click(bar->GetItemAt(0)));
    EXPECT_EQ(f.shown, std::vector<int>{kTextCanOrUsbNotOpen});
    EXPECT_TRUE(f.Sent().empty());
}

TEST(RunControlTest, SettingRowsWriteTheParsedValueAndNeverWhatTheValidationRefuses) {
    AreaFixture f;
    f.AddDevice(5);
    f.area.AddMonitorGroup(1, 5);
    ui::ListUI* list = PartsOf(f.Group(0)).settingList;
    auto row = [&](int i) { return dynamic_cast<ui::ContainerUI*>(list->GetItemAt(i)); };
    struct Case {
        int row;
        const char* typed;
        uint16_t written;
        const char* shown;  // after losing the focus
    } cases[] = {
        {0, "25", 2500, "25.00"},
        {1, "12.34", 0x1222, "12.34"},
        {2, "1f", 0x1F, "1F"},
        {3, "00123", 123, "00123"},
    };
    for (const auto& c : cases) {
        ui::ControlUI* edit = row(c.row)->GetItemAt(2);
        edit->SetText(c.typed);
        ValidateSettingRow(edit);
        EXPECT_EQ(edit->GetText(), c.shown) << c.typed;
        ASSERT_TRUE(f.Click(row(c.row)->GetItemAt(3))) << c.typed;
        const auto sent = f.Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].RegisterAddress(), 0x2101 + c.row);
        EXPECT_EQ(sent[0].Word(0), c.written) << c.typed;
    }
    // A click on something that is no write button sends nothing.
    EXPECT_FALSE(f.Click(row(0)->GetItemAt(1)));

    // Text the validation refuses is never written (not as 0, not as the default): the
    // field's tooltip and the status bar say why.
    std::vector<std::string> told;
    f.env.tell = [&](const std::string& text) { told.push_back(text); };
    struct Refused {
        int row;
        const char* typed;
        bool validated;  // the field lost the focus before the click
        const char* because;
    } refused[] = {
        {0, "", false, "the field is empty"},  {0, "   ", false, "the field is empty"},
        {0, "abc", true, "(Input Error!)"},    {0, "abc", false, "(Input Error!)"},
        {0, "60", true, "(Value too large!)"},  // over 50.00: the message stays in the field
        {2, "1", false, "(Input not fit!)"},   {1, "12,34", true, "(Input Error!)"},
    };
    for (const auto& c : refused) {
        told.clear();
        ui::ControlUI* edit = row(c.row)->GetItemAt(2);
        edit->SetText(c.typed);
        if (c.validated) ValidateSettingRow(edit);
        EXPECT_FALSE(f.Click(row(c.row)->GetItemAt(3))) << c.typed;
        EXPECT_TRUE(f.Sent().empty()) << c.typed;
        ASSERT_EQ(told.size(), 1u) << c.typed;
        EXPECT_NE(told[0].find("Station 5"), std::string::npos) << told[0];
        EXPECT_NE(told[0].find("nothing written"), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(c.because), std::string::npos) << told[0];
        EXPECT_EQ(edit->GetToolTip(), told[0]);
    }
    // In Chinese, and a value accepted afterwards clears the reason.
    f.env.language = [] { return 2; };
    ui::ControlUI* edit = row(0)->GetItemAt(2);
    edit->SetText("");
    told.clear();
    EXPECT_FALSE(f.Click(row(0)->GetItemAt(3)));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("未写入"), std::string::npos) << told[0];
    edit->SetText("12.5");
    EXPECT_TRUE(f.Click(row(0)->GetItemAt(3)));
    EXPECT_EQ(f.Sent().size(), 1u);
    EXPECT_EQ(edit->GetToolTip(), "");
}

TEST(RunControlTest, ARunButtonOfAGroupWithoutItsDeviceSaysSo) {
    AreaFixture f;
    f.AddDevice(5);
    f.area.AddMonitorGroup(1, 5);
    std::vector<std::string> told;
    f.env.tell = [&](const std::string& text) { told.push_back(text); };
    f.project.Devices().clear();
    EXPECT_FALSE(f.Click(PartsOf(f.Group(0)).runBar->GetItemAt(0)));
    EXPECT_TRUE(f.Sent().empty());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Station 5"), std::string::npos) << told[0];
}

}  // namespace
}  // namespace zmt
