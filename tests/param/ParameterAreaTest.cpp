// The parameter page headless: rows and tree built from a device, row layout in the list's
// columns, and every transfer command through the parameter service (its request
// building, its reply handling) with replies fed by hand.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/MainFrameController.h"
#include "core/ChangeNotice.h"
#include "data/CellFormat.h"
#include "data/ParameterText.h"
#include "param/ListOption.h"
#include "param/ParameterArea.h"
#include "param/ParameterLayerThread.h"
#include "param/ParameterRows.h"
#include "param/UnitEditUI.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/TreeViewUI.h"

namespace zmt {
namespace {

// A device of 3 groups of 10, 20 and 5 parameters; register = group * 256 + position.
// Register 0x0001 has three choices; group F01 shows hundredths.
std::unique_ptr<ProjectDevice> MakeDevice(uint32_t station, std::vector<int> sizes = {10, 20, 5}) {
    auto device = std::make_unique<ProjectDevice>();
    device->entry.type = "T" + std::to_string(sizes.size());
    device->stationAddress = station;
    DeviceDatabase& db = *device->database;
    db.stationAddress = station;
    for (size_t g = 0; g < sizes.size(); ++g) {
        auto group = std::make_unique<ParameterGroup>();
        char code[8];
        std::snprintf(code, sizeof code, "F%02d", static_cast<int>(g % 100));
        group->code = code;
        for (int i = 0; i < sizes[g]; ++i) {
            auto record = std::make_unique<ParameterRecord>();
            char pcode[16];
            std::snprintf(pcode, sizeof pcode, "F%02d.%02d", static_cast<int>(g % 100), i % 100);
            record->code = pcode;
            record->name = "Parameter " + record->code;
            record->registerAddress = static_cast<int32_t>(g * 256 + i);
            record->minimum = 0;
            record->maximum = 60000;
            record->defaultValue = 7;
            record->dataTypeCode = g == 1 ? "0.01" : "1";
            record->group = group.get();
            group->parameters.push_back(record.get());
            db.parameters.push_back(std::move(record));
        }
        db.groups.push_back(std::move(group));
    }
    for (const char* text : {"Keypad", "Terminals", "Communication"})
        db.selectList.push_back({0, 1, "", 0, text});
    return device;
}

// Hands each notice to the area at once (the test thread is the UI thread).
struct DirectPoster : NoticePoster {
    std::function<void(const ChangeNotice&)> apply;
    void Post(ChangeNotice notice) override {
        if (apply) apply(notice);
    }
};

class ParameterAreaTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    ParameterAreaTest()
        : service(context.Bus(), context.Project(), &poster), area(manager, Env(), &service) {
        poster.apply = [this](const ChangeNotice& n) { controller.ApplyNotice(n); };
        context.Bus().CreateSharedQueues();
        std::vector<std::string> texts(30);
        texts[kTextStationCaption] = "Station ";
        texts[kTextReadButton] = "Read";
        context.SetMessageTexts(texts);
        area.SetLinkProbe([this] { return linkOpen; });
        AttachParameterArea(controller, area);
        service.SetBlockReads(false);
        context.Project().Devices().push_back(MakeDevice(3));
        context.Project().Devices().push_back(MakeDevice(4, {5}));
        Open(3);
    }

    ParameterArea::Environment Env() {
        ParameterArea::Environment env;
        env.bus = &context.Bus();
        env.project = &context.Project();
        env.links = &context.Links();
        env.text = [this](int n) { return context.MessageText(n); };
        env.language = [this] { return context.GetLanguage(); };
        env.showMessage = [this](int text) { shown.push_back(text); };
        return env;
    }

    void Open(uint32_t station) {
        context.Project().SelectCurrentDevice(static_cast<int>(station));
        area.OpenDevice(context.Project().CurrentDevice());
        manager.Pump();
    }
    ui::ListUI* List() { return dynamic_cast<ui::ListUI*>(Find("ParameterList")); }
    ListOption* Row(int i) { return dynamic_cast<ListOption*>(List()->GetItemAt(i)); }
    ui::ControlUI* Child(int row, int child) { return Row(row)->GetItemAt(child); }
    ui::ProgressUI* Progress() {
        return dynamic_cast<ui::ProgressUI*>(Find("ParamSettingProgress"));
    }
    void Tick(int row) {
        dynamic_cast<ui::OptionUI*>(Child(row, kRowCheckBox))->Selected(true, false);
    }

    std::vector<CommFrame> Requests() {
        std::vector<CommFrame> out;
        CommFrame f;
        while (context.Bus().RequestQueue()->Pop(f)) out.push_back(f);
        return out;
    }
    // The service takes `reply` off its queue and the UI thread applies it.
    void Deliver(const CommFrame& reply) {
        ASSERT_TRUE(service.Queue().Push(reply));
        ASSERT_TRUE(service.RunOnce());
    }
    static CommFrame ReadReply(const CommFrame& request, uint16_t base) {
        CommFrame r = ZeroFrame();
        r.macAddress = request.macAddress;
        r.functionCode = kFuncRead;
        r.SetRegisterAddress(request.RegisterAddress());
        r.registerCount = request.registerCount;
        r.dataLength = static_cast<uint8_t>(2 * request.registerCount);
        for (int i = 0; i < request.registerCount; ++i)
            r.SetWord(i, static_cast<uint16_t>(base + request.RegisterAddress() + i));
        return r;
    }
    static CommFrame Answer(const CommFrame& request, int32_t function) {
        CommFrame r = ZeroFrame();
        r.macAddress = request.macAddress;
        r.functionCode = function;
        r.SetRegisterAddress(request.RegisterAddress());
        r.registerCount = 1;
        r.dataLength = function == kFuncWrite ? 2 : 1;
        // A write's echo; an exception's code 2; a timeout frame's reason.
        r.data[0] = function == kFuncWrite      ? request.data[0]
                    : function == kFuncNoAnswer ? kNoAnswerTimeout
                                                : 2;
        r.data[1] = function == kFuncWrite ? request.data[1] : 0;
        return r;
    }
    bool TransferButtonsEnabled() { return Find("ReadAllParam")->IsEnabled(); }
    std::string Status() { return Find("StatusText")->GetText(); }

    std::vector<int> shown;
    DirectPoster poster;
    ParameterLayerThread service;
    ParameterArea area;
    bool linkOpen = true;
};

TEST_F(ParameterAreaTest, ThreeGroupsGiveRowsAndTreeAndASecondDeviceReplacesThem) {
    ASSERT_EQ(List()->GetCount(), 35);
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    ASSERT_EQ(tree->GetCount(), 3);
    int nodes = 0;
    for (int g = 0; g < 3; ++g)
        nodes += dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(g))->GetCountChild();
    EXPECT_EQ(nodes, 35);
    auto* node = dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(1))->GetChildNode(3);
    EXPECT_EQ(node->GetItemText(), "F01.03 Parameter F01.03");
    EXPECT_EQ(node->GetRegisterAddr(), 0x0103u);
    // Every node can be ticked; only groups open.
    auto* groupNode = dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(1));
    EXPECT_TRUE(groupNode->GetVisibleCheckBtn() && groupNode->GetVisibleFolderBtn());
    EXPECT_TRUE(node->GetVisibleCheckBtn());
    EXPECT_FALSE(node->GetVisibleFolderBtn());
    EXPECT_EQ(Find("paramterArea")->GetText(), "Station 3");
    EXPECT_EQ(List()->GetRegisterAddr(), 3u);
    EXPECT_EQ(context.Project().GetParamAreaAddress(), 3);
    // Rows: eleven children; a drop-down list where the database lists choices.
    ListOption* row = Row(1);
    EXPECT_EQ(row->GetClass(), "ListOptionUI");
    EXPECT_EQ(row->GetCount(), kRowChildCount);
    EXPECT_EQ(row->GetRegister(), 7);
    auto* combo = dynamic_cast<ui::ComboUI*>(row->GetItemAt(kRowValue));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetItemAt(2)->GetText(), "Communication");
    EXPECT_NE(Child(0, kRowValue)->GetInterface("Edit"), nullptr);
    EXPECT_EQ(Child(0, kRowValue)->GetText(), "");
    EXPECT_EQ(Child(0, kRowReadButton)->GetText(), "Read");

    Open(4);
    EXPECT_EQ(List()->GetCount(), 5);
    EXPECT_EQ(tree->GetCount(), 1);
    EXPECT_EQ(List()->GetRegisterAddr(), 4u);
    EXPECT_EQ(Find("paramterArea")->GetRegisterAddr(), 4u);
}

TEST_F(ParameterAreaTest, RowChildrenSitInTheirColumns) {
    controller.SwitchTab(kPageParameters);
    manager.DoLayout();
    ListOption* row = Row(0);
    const ui::Rect rc = row->GetPos();
    ASSERT_GT(rc.Height(), 0);
    for (int i = 0; i < kRowChildCount; ++i) {
        const ui::Rect col = List()->GetColumnRect(i);
        const ui::Rect pos = row->GetItemAt(i)->GetPos();
        ui::ControlUI* c = row->GetItemAt(i);
        if (c->GetInterface("Button") || c->GetInterface("Edit") || c->GetInterface("Combo")) {
            EXPECT_EQ(pos.left, col.left + (col.Width() - c->GetFixedWidth()) / 2) << i;
            EXPECT_EQ(pos.Width(), c->GetFixedWidth()) << i;
            EXPECT_EQ(pos.top, rc.top + (rc.Height() - c->GetFixedHeight()) / 2) << i;
        } else {
            EXPECT_EQ(pos.left, col.left + 5) << i;
            EXPECT_EQ(pos.right, col.right - 5) << i;
        }
    }
    // A button of width 75 in a column of width 100 starts 12 pixels in.
    ui::ListUI list;
    auto header = std::make_unique<ui::ListHeaderItemUI>();
    header->SetFixedWidth(100);
    list.Add(std::move(header));
    auto option = std::make_unique<ListOption>();
    option->SetFixedHeight(60);
    auto button = std::make_unique<ui::ButtonUI>();
    button->SetFixedWidth(75);
    button->SetFixedHeight(24);
    ui::ControlUI* b = option->Add(std::move(button));
    list.Add(std::move(option));
    list.SetPos({0, 0, 300, 200});
    EXPECT_EQ(b->GetPos().left, 12);
    EXPECT_EQ(b->GetPos().top, list.GetColumnRect(0).bottom + 18);
}

TEST_F(ParameterAreaTest, ReadAllCountsEveryAnswerAndEndsWithASummary) {
    Click("ReadAllParam");
    EXPECT_FALSE(TransferButtonsEnabled());
    EXPECT_FALSE(Child(0, kRowCheckBox)->IsEnabled());
    EXPECT_EQ(Progress()->GetMaxValue(), 35);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 35u);
    EXPECT_EQ(requests[12].functionCode, kFuncRead);
    EXPECT_EQ(requests[12].macAddress, 3u);
    EXPECT_EQ(requests[12].RegisterAddress(), 0x0102);
    EXPECT_EQ(requests[12].registerCount, 1);
    for (size_t i = 0; i < requests.size(); ++i) {
        if (i == 4)
            Deliver(Answer(requests[i], kFuncReadException));
        else if (i == 5)
            Deliver(Answer(requests[i], kFuncNoAnswer));
        else
            Deliver(ReadReply(requests[i], 1000));
        if (i + 1 < requests.size()) {
            EXPECT_FALSE(TransferButtonsEnabled()) << i;
        }
    }
    EXPECT_EQ(Progress()->GetValue(), 35);
    EXPECT_TRUE(TransferButtonsEnabled());
    EXPECT_TRUE(Child(0, kRowCheckBox)->IsEnabled());
    EXPECT_FALSE(dynamic_cast<ui::OptionUI*>(Child(0, kRowCheckBox))->IsSelected());
    EXPECT_EQ(Status(), "33 read, 1 exception, 1 no answer");
    // Values, colours, the database.
    EXPECT_EQ(Row(12)->GetRegister(), 1000 + 0x0102);
    EXPECT_EQ(Child(12, kRowValue)->GetText(), "12.58");
    EXPECT_EQ(Row(4)->GetBkColor(), kRowColorException);
    EXPECT_EQ(Row(4)->GetRegister(), 7);
    EXPECT_EQ(Row(5)->GetBkColor(), kRowColorNoAnswer);
    EXPECT_EQ(Row(6)->GetBkColor(), 0u);
    EXPECT_EQ(context.Project().Devices()[0]->database->FindParameter(0x0102)->value,
              1000 + 0x0102);
    // A drop-down row whose value lies beyond its choices keeps its selection.
    EXPECT_EQ(dynamic_cast<ui::ComboUI*>(Child(1, kRowValue))->GetCurSel(), -1);

    EXPECT_EQ(FormatBatchSummary({false, 273, 0, 2, 1, 0}, kLanguageChinese),
              "读取 273 个，异常 2 个，无应答 1 个");
}

TEST_F(ParameterAreaTest, BlockReadsCoverConsecutiveRowsAndFallBackAfterARefusal) {
    service.SetBlockReads(true);
    Click("ReadAllParam");
    auto requests = Requests();
    // 10 | 10 + 10 | 5
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].RegisterAddress(), 0x0100);
    EXPECT_EQ(requests[1].registerCount, 10);
    EXPECT_EQ(requests[2].RegisterAddress(), 0x010A);
    EXPECT_EQ(requests[3].registerCount, 5);
    Deliver(ReadReply(requests[0], 0));
    Deliver(ReadReply(requests[1], 0));
    Deliver(ReadReply(requests[2], 0));
    EXPECT_EQ(Progress()->GetValue(), 30);
    EXPECT_EQ(Row(1)->GetRegister(), 1);
    EXPECT_EQ(dynamic_cast<ui::ComboUI*>(Child(1, kRowValue))->GetCurSel(), 1);
    EXPECT_EQ(Row(29)->GetRegister(), 0x0113);
    // The drive refuses the last block: it is read one register at a time, uncounted
    // until those answers come.
    Deliver(Answer(requests[3], kFuncReadException));
    EXPECT_EQ(Progress()->GetValue(), 30);
    auto singles = Requests();
    ASSERT_EQ(singles.size(), 5u);
    for (const CommFrame& r : singles) {
        EXPECT_EQ(r.registerCount, 1);
        Deliver(ReadReply(r, 0));
    }
    EXPECT_EQ(Status(), "35 read");
    EXPECT_EQ(Row(34)->GetRegister(), 0x0204);
    // The device type is read one register at a time from now on.
    Click("ReadAllParam");
    EXPECT_EQ(Requests().size(), 35u);
}

TEST_F(ParameterAreaTest, RowWriteSendsWriteAndReadBackAndCountsBoth) {
    Child(13, kRowValue)->SetText("12.34");
    manager.SendNotify(Child(13, kRowWriteButton), ui::notify::kClick);
    auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].functionCode, kFuncWrite);
    EXPECT_EQ(requests[0].Word(0), 1234);
    EXPECT_EQ(requests[0].RegisterAddress(), 0x0103);
    EXPECT_EQ(requests[1].functionCode, kFuncRead);
    Deliver(Answer(requests[0], kFuncWrite));
    EXPECT_EQ(Progress()->GetValue(), 1);
    EXPECT_EQ(Status(), "1 written");
    CommFrame back = ReadReply(requests[1], 0);
    back.SetWord(0, 1234);
    Deliver(back);
    EXPECT_EQ(area.DoneCount(), 2);
    EXPECT_EQ(Row(13)->GetRegister(), 1234);
    EXPECT_EQ(Child(13, kRowValue)->GetText(), "12.34");
    // A write outside the drive's own limits comes back red.
    manager.SendNotify(Child(13, kRowWriteButton), ui::notify::kClick);
    requests = Requests();
    Deliver(Answer(requests[0], kFuncWriteException));
    EXPECT_EQ(Row(13)->GetBkColor(), kRowColorException);
}

TEST_F(ParameterAreaTest, RowsWithoutValidInputAreSkippedAndTheBatchCompletes) {
    Child(0, kRowValue)->SetText("Value too large!");
    Child(2, kRowValue)->SetText("5");
    Tick(0);
    Tick(2);
    Click("WriteSelectedParam");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].RegisterAddress(), 2);
    EXPECT_EQ(Row(0)->GetBkColor(), kRowColorSkipped);
    EXPECT_FALSE(TransferButtonsEnabled());
    Deliver(Answer(requests[0], kFuncWrite));
    EXPECT_TRUE(TransferButtonsEnabled());
    EXPECT_EQ(Status(), "1 written, 1 skipped");
}

TEST_F(ParameterAreaTest, NoTickedRowSendsNothingAndLeavesTheButtonsUsable) {
    Click("ReadSelectedParam");
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Progress()->GetMaxValue(), 0);
    EXPECT_TRUE(TransferButtonsEnabled());
    EXPECT_TRUE(Find("ReadSelectedParam")->IsEnabled());
    EXPECT_EQ(Status(), "No parameter is ticked.");
}

TEST_F(ParameterAreaTest, StaleAndForeignRepliesAreNotCounted) {
    Tick(3);
    Click("ReadSelectedParam");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // A reply nobody asked for in this batch (a monitor poll, an old batch's reply): the
    // row shows it, the batch does not count it.
    CommFrame stale = ReadReply(requests[0], 0);
    stale.SetRegisterAddress(8);
    stale.SetWord(0, 42);
    Deliver(stale);
    EXPECT_EQ(area.DoneCount(), 0);
    EXPECT_EQ(Row(8)->GetRegister(), 42);
    // Another station's reply changes no row.
    CommFrame foreign = ReadReply(requests[0], 500);
    foreign.macAddress = 4;
    Deliver(foreign);
    EXPECT_EQ(Row(3)->GetRegister(), 7);
    EXPECT_EQ(area.DoneCount(), 0);
    // A reply of two registers to a one-register read keeps the register but counts.
    CommFrame wide = ReadReply(requests[0], 0);
    wide.dataLength = 4;
    Deliver(wide);
    EXPECT_EQ(Row(3)->GetRegister(), 7);
    EXPECT_EQ(Child(3, kRowValue)->GetText(), "7");
    EXPECT_EQ(area.DoneCount(), 1);
    EXPECT_TRUE(TransferButtonsEnabled());
    // Notices made before the list was rebuilt are dropped.
    std::vector<ChangeNotice> held;
    poster.apply = [&](const ChangeNotice& n) { held.push_back(n); };
    ASSERT_TRUE(service.Queue().Push(ReadReply(requests[0], 0)));
    ASSERT_TRUE(service.RunOnce());
    Open(3);
    ASSERT_EQ(held.size(), 1u);
    controller.ApplyNotice(held[0]);
    EXPECT_EQ(Row(3)->GetRegister(), 7);
}

// A station that stops answering: a timed-out block is not read again register by
// register, and once the link says two requests in a row went unheard the batch stops for
// the station, takes back what it still had queued there and counts it as not read.
TEST_F(ParameterAreaTest, ASilentStationEndsTheBatchAfterTwoUnheardRequests) {
    std::vector<std::string> texts(40);
    texts[kTextStationNoAnswer] = "Station %d does not answer.";
    context.SetMessageTexts(texts);
    service.SetBlockReads(true);
    Click("ReadAllParam");
    FrameQueue& queue = *context.Bus().RequestQueue();
    ASSERT_EQ(queue.Count(), 4u);
    CommFrame first, second;
    ASSERT_TRUE(queue.Pop(first));
    ASSERT_TRUE(queue.Pop(second));
    Deliver(MakeNoAnswerFrame(first, kNoAnswerTimeout, 1));
    EXPECT_EQ(queue.Count(), 2u) << "a timeout is no refusal: nothing is read again";
    EXPECT_FALSE(TransferButtonsEnabled());
    Deliver(MakeNoAnswerFrame(second, kNoAnswerTimeout, 2));
    EXPECT_EQ(queue.Count(), 0u) << "what was still queued for the station is taken back";
    EXPECT_TRUE(TransferButtonsEnabled());
    EXPECT_EQ(Progress()->GetValue(), 35);
    const int unanswered = first.registerCount + second.registerCount;
    EXPECT_EQ(Status(), "Station 3 does not answer. 0 read, " + std::to_string(unanswered) +
                            " no answer, " + std::to_string(35 - unanswered) + " not read");
    EXPECT_EQ(Row(0)->GetBkColor(), kRowColorNoAnswer);
    // The next batch asks the station again.
    Click("ReadAllParam");
    EXPECT_EQ(queue.Count(), 4u);
}

// Requests another command took out of the link's queue (a run command), and the ones left
// when the link went away, end the batch as cancelled and not sent; the cancelled request
// of another batch is not counted in this one.
TEST_F(ParameterAreaTest, CancelledAndUnsentRequestsEndTheBatch) {
    Click("ReadAllParam");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 35u);
    for (int i = 0; i < 10; ++i) Deliver(ReadReply(requests[i], 0));
    CommFrame other = MakeNoAnswerFrame(requests[10], kNoAnswerCancelled);
    other.origin = static_cast<uint16_t>(requests[10].origin + 1);
    Deliver(other);
    EXPECT_EQ(area.DoneCount(), 10);
    for (int i = 10; i < 15; ++i) Deliver(MakeNoAnswerFrame(requests[i], kNoAnswerCancelled));
    EXPECT_EQ(area.DoneCount(), 15);
    EXPECT_FALSE(TransferButtonsEnabled());
    EXPECT_EQ(Row(10)->GetBkColor(), kRowColorSkipped);
    // The link goes away: what is left of the batch is not sent, and the batch ends.
    EXPECT_EQ(area.LinkLost(), "10 read, 5 cancelled, 20 not sent");
    EXPECT_EQ(Status(), "10 read, 5 cancelled, 20 not sent");
    EXPECT_TRUE(TransferButtonsEnabled());
    EXPECT_EQ(area.OutstandingRequests(), 0u);
    EXPECT_EQ(area.LinkLost(), "") << "no batch runs";
    EXPECT_EQ(FormatBatchSummary({false, 1, 0, 0, 0, 0, 2, 3, 4}, kLanguageChinese),
              "读取 1 个，已取消 2 个，未发送 3 个，未读取 4 个");
}

TEST_F(ParameterAreaTest, AnUnlistedAddressUpdatesOnlyTheDatabase) {
    Tick(0);
    Click("CancelParamSetting");  // drops row 0 (F00.00)
    ASSERT_EQ(List()->GetCount(), 34);
    Tick(0);
    Click("ReadSelectedParam");
    Requests();
    CommFrame r = ReadReply(MakeReadRequest(3, 0, 1), 0);
    r.SetWord(0, 99);
    Deliver(r);
    EXPECT_EQ(context.Project().Devices()[0]->database->FindParameter(0)->value, 99);
    EXPECT_EQ(area.DoneCount(), 0);
}

TEST_F(ParameterAreaTest, ClosedLinkRunningTransferAndCancel) {
    linkOpen = false;
    Click("ReadAllParam");
    EXPECT_EQ(shown, std::vector<int>{kTextSerialNotOpen});
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(TransferButtonsEnabled());
    linkOpen = true;
    Click("ReadAllParam");
    Click("JoinParamSetting");
    Click("CancelParamSetting");
    EXPECT_EQ(shown,
              (std::vector<int>{kTextSerialNotOpen, kTextTransferRunning, kTextTransferRunning}));
    EXPECT_EQ(List()->GetCount(), 35);
    Click("ParamCancelButton");
    EXPECT_TRUE(TransferButtonsEnabled());
    EXPECT_EQ(Progress()->GetValue(), 0);
    EXPECT_TRUE(Child(0, kRowCheckBox)->IsEnabled());
    EXPECT_EQ(area.OutstandingRequests(), 0u);
}

TEST_F(ParameterAreaTest, TreeSelectionBuildsTheListAndSelectAllTicksRows) {
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(2))->SetChecked(true, true);
    dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(0))->GetChildNode(1)->SetChecked(true);
    Click("JoinParamSetting");
    ASSERT_EQ(List()->GetCount(), 6);
    EXPECT_EQ(Row(0)->GetRegisterAddr(), 1u);
    EXPECT_EQ(Row(1)->GetRegisterAddr(), 0x0200u);
    EXPECT_EQ(Row(0)->GetRegister(), 0);

    auto* all = dynamic_cast<ui::OptionUI*>(Find("SelectAllParameter"));
    all->Selected(true);
    for (int i = 0; i < List()->GetCount(); ++i)
        EXPECT_TRUE(dynamic_cast<ui::OptionUI*>(Child(i, kRowCheckBox))->IsSelected()) << i;
}

TEST_F(ParameterAreaTest, ValueCellIsCheckedWhenItLosesTheFocus) {
    Child(13, kRowValue)->SetText("1000");
    manager.SendNotify(Child(13, kRowValue), ui::notify::kKillFocus);
    EXPECT_EQ(Child(13, kRowValue)->GetText(), "Value too large!");
    Child(13, kRowValue)->SetText("10.5");
    manager.SendNotify(Child(13, kRowValue), ui::notify::kKillFocus);
    EXPECT_EQ(Child(13, kRowValue)->GetText(), "10.50");
}

}  // namespace
}  // namespace zmt

namespace zmt {
namespace {

TEST_F(ParameterAreaTest, TheDeviceMenuOpensAStationUnlessATransferRuns) {
    EXPECT_FALSE(area.OpenStation(9));  // no such device
    EXPECT_EQ(List()->GetRegisterAddr(), 3u);
    Click("ReadAllParam");
    EXPECT_FALSE(area.OpenStation(4));
    EXPECT_EQ(shown, std::vector<int>{kTextTransferRunning});
    EXPECT_EQ(List()->GetCount(), 35);
    Click("ParamCancelButton");
    EXPECT_TRUE(area.OpenStation(4));
    EXPECT_EQ(List()->GetCount(), 5);
    EXPECT_EQ(List()->GetRegisterAddr(), 4u);
    EXPECT_EQ(Find("paramterArea")->GetRegisterAddr(), 4u);
}

// A page is bound to the device it was opened for: when another device type now has that
// station (or none does), a batch of its rows sends nothing and the status bar says why.
TEST_F(ParameterAreaTest, ABatchGoesOnlyToTheDeviceThePageWasOpenedFor) {
    auto replace = [&](std::unique_ptr<ProjectDevice> device) {
        std::erase_if(context.Project().Devices(),
                      [](const auto& d) { return d->stationAddress == 3; });
        if (device) context.Project().Devices().push_back(std::move(device));
    };
    replace(MakeDevice(3, {5}));  // another type ("T1") at station 3
    for (const char* button : {"ReadAllParam", "WriteAllParam", "ReadSelectedParam"}) {
        Tick(0);
        Click(button);
        EXPECT_TRUE(Requests().empty()) << button;
        EXPECT_TRUE(TransferButtonsEnabled()) << button;
        EXPECT_TRUE(Child(0, kRowCheckBox)->IsEnabled()) << button;
        EXPECT_NE(Status().find("Station 3 now holds a T1, not the T3"), std::string::npos)
            << Status();
    }
    manager.SendNotify(Child(0, kRowReadButton), ui::notify::kClick);
    EXPECT_TRUE(Requests().empty());
    replace(nullptr);  // no device at station 3
    Click("ReadAllParam");
    EXPECT_TRUE(Requests().empty());
    EXPECT_NE(Status().find("No device of the project is at station 3"), std::string::npos)
        << Status();
    EXPECT_TRUE(TransferButtonsEnabled());
    // The same type under the same database file again: the batch goes out.
    replace(MakeDevice(3));
    Click("ReadAllParam");
    EXPECT_EQ(Requests().size(), 35u);
}

// Removing the page's device closes the page; moving it to another station (the device
// manager) takes the page along, so its batches ask the new station.
TEST_F(ParameterAreaTest, ThePageClosesWithItsDeviceAndMovesWithIt) {
    area.CloseForDevice(4);  // another device: the page stays
    EXPECT_EQ(List()->GetCount(), 35);
    ProjectDevice& device = *context.Project().Devices()[0];
    device.stationAddress = 9;
    device.database->stationAddress = 9;
    area.MoveStation(3, 9);
    EXPECT_EQ(List()->GetRegisterAddr(), 9u);
    EXPECT_EQ(Find("paramterArea")->GetRegisterAddr(), 9u);
    EXPECT_EQ(Find("paramterArea")->GetText(), "Station 9");
    EXPECT_EQ(context.Project().GetParamAreaAddress(), 9);
    Click("ReadAllParam");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 35u);
    EXPECT_EQ(requests[0].macAddress, 9u);
    Click("ParamCancelButton");

    area.CloseForDevice(9);
    EXPECT_EQ(List()->GetCount(), 0);
    EXPECT_EQ(List()->GetRegisterAddr(), 0u);
    EXPECT_EQ(dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"))->GetCount(), 0);
    EXPECT_EQ(Find("paramterArea")->GetRegisterAddr(), 0u);
    EXPECT_EQ(Find("paramterArea")->GetText().find("Station"), std::string::npos);
    EXPECT_EQ(context.Project().GetParamAreaAddress(), 0);
    EXPECT_EQ(context.Project().GetParamAreaDeviceType(), "");
    EXPECT_TRUE(TransferButtonsEnabled());
    // Every device gone: the page closes whatever it showed.
    Open(4);
    area.CloseForDevice(-1);
    EXPECT_EQ(List()->GetCount(), 0);
}

TEST_F(ParameterAreaTest, SearchAndChangedOnlyFilterRowsAndTreeNodes) {
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    auto group = [&](int g) { return dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(g)); };
    auto shownRows = [&] {
        std::vector<int> rows;
        for (int i = 0; i < List()->GetCount(); ++i)
            if (Row(i)->IsOwnVisible()) rows.push_back(i);
        return rows;
    };
    auto type = [&](const std::string& text) {
        Find("ParamSearch")->SetText(text);
        manager.SendNotify(Find("ParamSearch"), ui::notify::kTextChanged);
    };
    // The user has opened the last group; the others are closed.
    group(2)->Expand(true);
    ASSERT_FALSE(group(0)->IsExpanded() || group(1)->IsExpanded());
    // 1. By code, case ignored: F01.10 to F01.19 in the list and the tree.
    type("f01.1");
    std::vector<int> expected;
    for (int i = 20; i < 30; ++i) expected.push_back(i);
    EXPECT_EQ(shownRows(), expected);
    EXPECT_FALSE(group(0)->IsOwnVisible());
    EXPECT_TRUE(group(1)->IsOwnVisible());
    EXPECT_TRUE(group(1)->IsExpanded());
    EXPECT_FALSE(group(2)->IsOwnVisible());
    EXPECT_FALSE(group(1)->GetChildNode(9)->IsOwnVisible());
    EXPECT_TRUE(group(1)->GetChildNode(10)->IsOwnVisible());
    // "Select all" ticks only the rows shown.
    dynamic_cast<ui::OptionUI*>(Find("SelectAllParameter"))->Selected(true);
    EXPECT_TRUE(dynamic_cast<ui::OptionUI*>(Child(20, kRowCheckBox))->IsSelected());
    EXPECT_FALSE(dynamic_cast<ui::OptionUI*>(Child(0, kRowCheckBox))->IsSelected());
    dynamic_cast<ui::OptionUI*>(Find("SelectAllParameter"))->Selected(false);
    // 2. By name; a group code keeps its whole group.
    type("PARAMETER F02");
    EXPECT_EQ(shownRows(), (std::vector<int>{30, 31, 32, 33, 34}));
    type("nothing like it");
    EXPECT_TRUE(shownRows().empty());
    EXPECT_FALSE(group(0)->IsOwnVisible());
    type("");
    EXPECT_EQ(shownRows().size(), 35u);
    EXPECT_TRUE(group(0)->IsOwnVisible() && group(2)->GetChildNode(4)->IsOwnVisible());
    // Cleared, the tree is as it was before the search: what the search opened closes,
    // what the user opened stays open.
    EXPECT_FALSE(group(0)->IsExpanded());
    EXPECT_FALSE(group(1)->IsExpanded());
    EXPECT_TRUE(group(2)->IsExpanded());

    // 3. Read all: rows 2 and 12 come back changed (the default is 7), the rest at 7.
    Click("ReadAllParam");
    for (const CommFrame& request : Requests()) {
        CommFrame reply = ReadReply(request, 0);
        const uint16_t changed = request.RegisterAddress() == 2 ? 9 : 1234;
        const bool isChanged =
            request.RegisterAddress() == 2 || request.RegisterAddress() == 0x0102;
        reply.SetWord(0, isChanged ? changed : 7);
        Deliver(reply);
    }
    ASSERT_TRUE(TransferButtonsEnabled());
    EXPECT_TRUE(area.IsChanged(Row(2)));
    EXPECT_TRUE(area.IsChanged(Row(12)));
    EXPECT_FALSE(area.IsChanged(Row(3)));
    EXPECT_EQ(Child(2, kRowCode)->GetTextColor(), 0xFF0B5CADu);
    EXPECT_EQ(Child(12, kRowValue)->GetTextColor(), 0xFF0B5CADu);
    EXPECT_EQ(Child(3, kRowValue)->GetTextColor(), 0u);
    dynamic_cast<ui::OptionUI*>(Find("ParamChangedOnly"))->Selected(true);
    EXPECT_EQ(shownRows(), (std::vector<int>{2, 12}));
    // Both filters at once; a row read back to its default leaves the changed rows.
    type("F01");
    EXPECT_EQ(shownRows(), std::vector<int>{12});
    type("");
    Click("Read_F00.02");
    const auto again = Requests();
    ASSERT_EQ(again.size(), 1u);
    CommFrame back = ReadReply(again[0], 0);
    back.SetWord(0, 7);
    Deliver(back);
    EXPECT_EQ(shownRows(), std::vector<int>{12});
    EXPECT_EQ(Child(2, kRowCode)->GetTextColor(), 0u);
    dynamic_cast<ui::OptionUI*>(Find("ParamChangedOnly"))->Selected(false);
    EXPECT_EQ(shownRows().size(), 35u);
}

TEST(ParameterText, UnitsAndValueTextsAsTheUserReadsThem) {
    DeviceDatabase db;
    db.selectList.push_back({0, 3, "", 0, "Keypad"});
    db.selectList.push_back({0, 3, "", 1, "Terminals"});
    struct Case {
        const char* type;
        const char* minText;
        const char* defaultText;
        int32_t address;
        int32_t raw;
        const char* unit;
        const char* text;
    } cases[] = {
        {"0.01", "0.00Hz", "50.00Hz", 5, 1234, "Hz", "12.34 Hz"},
        {"0.1", "0.0s", "10.0s", 12, 300, "s", "30.0 s"},
        {"1", "1Ω", "50Ω", 7, 60, "Ω", "60 Ω"},
        {"1", "-100%", "", 8, 5, "%", "5 %"},  // from the minimum text
        {"1", "0", "0", 9, 3, "", "3"},
        {"4", "0000", "0301", 10, 0x0301, "", "0301"},  // hex: no unit
        {"1", "0", "0", 3, 1, "", "Terminals"},         // a choice: its text
        {"1", "0", "0", 3, 2, "", "2"},                 // beyond the choices
        {"0.01", "0.00Hz", "50.00Hz", 11, 65000, "Hz", "DataBase ERROR!"},
    };
    for (const Case& c : cases) {
        ParameterRecord r;
        r.dataTypeCode = c.type;
        r.minimumText = c.minText;
        r.defaultText = c.defaultText;
        r.registerAddress = c.address;
        r.minimum = 0;
        r.maximum = 60000;
        EXPECT_EQ(ParameterUnit(r), c.unit) << c.defaultText;
        EXPECT_EQ(ParameterValueText(db, r, c.raw), c.text) << c.defaultText;
    }
    // The value cell of a row shows the unit beside the number, not in its text.
    ListOption row;
    ParameterRecord record;
    record.code = "F00.05";
    record.registerAddress = 5;
    record.dataTypeCode = "0.01";
    record.defaultText = "50.00Hz";
    row.SetRegisterAddr(5);
    BuildParameterRow(&row, db, record, {});
    auto* edit = dynamic_cast<UnitEditUI*>(row.GetItemAt(kRowValue));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetUnit(), "Hz");
    EXPECT_EQ(edit->GetText(), "");
}

}  // namespace
}  // namespace zmt
