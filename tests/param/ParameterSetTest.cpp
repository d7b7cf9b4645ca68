// Parameter sets on the parameter page, headless: the copy to other stations (destinations,
// the requests, replies through the parameter service, read-back and report), the save and
// open commands with their checks, the import window's rows, tree, Confirm and its
// comparison with the drive, and the comparison with the defaults.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/MainFrameController.h"
#include "core/ChangeNotice.h"
#include "param/ListOption.h"
#include "param/ParamCopy.h"
#include "param/ParameterArea.h"
#include "param/ParameterImport.h"
#include "param/ParameterLayerThread.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/LayoutBuilder.h"
#include "ui/TreeViewUI.h"

namespace zmt {
namespace {

namespace fs = std::filesystem;

std::string BinDir() {
    const char* bin = std::getenv("ZMT_BIN_DIR");
    return bin ? bin : "";
}

// A device of type `type`: group F00 with `f00` parameters and F01 with `f01`; register =
// group * 256 + position, limits 0..1000, default 7. Register 0x0001 has three choices.
std::unique_ptr<ProjectDevice> MakeDevice(uint32_t station, const std::string& type = "AV600",
                                          int f00 = 4, int f01 = 3) {
    auto device = std::make_unique<ProjectDevice>();
    device->entry.type = type;
    device->entry.Database = type + ".db";
    device->stationAddress = station;
    DeviceDatabase& db = *device->database;
    db.stationAddress = station;
    const int sizes[] = {f00, f01};
    for (int g = 0; g < 2; ++g) {
        auto group = std::make_unique<ParameterGroup>();
        group->code = g == 0 ? "F00" : "F01";
        for (int i = 0; i < sizes[g]; ++i) {
            auto record = std::make_unique<ParameterRecord>();
            char code[16];
            std::snprintf(code, sizeof code, "F%02d.%02d", g, i);
            record->code = code;
            record->name = "Parameter " + record->code;
            record->registerAddress = g * 256 + i;
            record->maximum = 1000;
            record->defaultValue = 7;
            record->dataTypeCode = "1";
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

struct DirectPoster : NoticePoster {
    std::function<void(const ChangeNotice&)> apply;
    void Post(ChangeNotice notice) override {
        if (apply) apply(notice);
    }
};

// A secondary window's layout built into a paint manager of its own.
struct WindowLayout {
    explicit WindowLayout(const std::string& file, ui::NotifyReceiver* receiver = nullptr) {
        ui::LayoutBuilder builder;
        auto root = builder.BuildFile(file, nullptr, &manager);
        built = root != nullptr;
        for (const auto& m : builder.Messages()) messages.push_back(m.ToString());
        manager.AttachDialog(std::move(root));
        if (receiver) manager.AddNotifier(receiver);
        manager.SetClientSize({900, 620});
    }
    ui::ControlUI* Find(const std::string& name) { return manager.FindControl(name); }
    ui::ListUI* List(const std::string& name) { return dynamic_cast<ui::ListUI*>(Find(name)); }
    ui::PaintManager manager;
    bool built = false;
    std::vector<std::string> messages;
};

class ParameterSetTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    ParameterSetTest()
        : service(context.Bus(), context.Project(), &poster), area(manager, Env(), &service) {
        poster.apply = [this](const ChangeNotice& n) { controller.ApplyNotice(n); };
        context.Bus().CreateSharedQueues();
        area.SetLinkProbe([this] { return linkOpen; });
        AttachParameterArea(controller, area);
        service.SetBlockReads(false);
        // Station 1 (open) has F00.00-F00.09 and F01.00-F01.02: rows 0-9 and 10-12.
        context.Project().Devices().push_back(MakeDevice(1, "AV600", 10, 3));
        for (uint32_t s : {3u, 4u, 5u}) context.Project().Devices().push_back(MakeDevice(s));
        context.Project().Devices().push_back(MakeDevice(6, "AV200"));
        context.Project().SelectCurrentDevice(1);
        area.OpenDevice(context.Project().CurrentDevice());
        manager.Pump();
    }

    ParameterArea::Environment Env() {
        ParameterArea::Environment env;
        env.bus = &context.Bus();
        env.project = &context.Project();
        env.links = &context.Links();
        env.text = [this](int n) { return context.MessageText(n); };
        env.language = [] { return 1; };
        env.showMessage = [this](int text) { shown.push_back(text); };
        env.showMessageDetail = [this](int text, const std::string& detail) {
            shown.push_back(text);
            details.push_back(detail);
        };
        env.notices = &poster;
        env.chooseFile = [this](FileChoice) { return chosen; };
        env.openCopyWindow = [this] {
            ++copyWindows;
            if (whileCopyOpen) whileCopyOpen();
        };
        env.openImportWindow = [this] {
            ++importWindows;
            if (whileImportOpen) whileImportOpen();
        };
        return env;
    }

    ui::ListUI* MainList() { return dynamic_cast<ui::ListUI*>(Find("ParameterList")); }
    ListOption* Row(int i) { return dynamic_cast<ListOption*>(MainList()->GetItemAt(i)); }
    void Tick(int row) {
        dynamic_cast<ui::OptionUI*>(Row(row)->GetItemAt(kRowCheckBox))->Selected(true, false);
    }
    std::vector<CommFrame> Requests() {
        std::vector<CommFrame> out;
        CommFrame f;
        while (context.Bus().RequestQueue()->Pop(f)) out.push_back(f);
        return out;
    }
    // The parameter service takes `reply` and the UI thread applies it.
    void Deliver(const CommFrame& reply) {
        ASSERT_TRUE(service.Queue().Push(reply));
        ASSERT_TRUE(service.RunOnce());
    }
    static CommFrame Reply(const CommFrame& request, int32_t function, uint16_t value = 0) {
        CommFrame r = ZeroFrame();
        r.macAddress = request.macAddress;
        r.functionCode = function;
        r.SetRegisterAddress(request.RegisterAddress());
        r.origin = request.origin;  // as the link marks it
        r.registerCount = 1;
        r.dataLength = function == kFuncWriteException || function == kFuncReadException ? 1 : 2;
        if (function == kFuncWriteException || function == kFuncReadException) {
            r.data[0] = static_cast<uint8_t>(value);
        } else {
            r.SetWord(0, value);
        }
        return r;
    }

    std::vector<int> shown;
    std::vector<std::string> details;
    std::optional<std::string> chosen;
    int copyWindows = 0;
    int importWindows = 0;
    std::function<void()> whileCopyOpen;
    std::function<void()> whileImportOpen;
    DirectPoster poster;
    ParameterLayerThread service;
    ParameterArea area;
    bool linkOpen = true;
};

// --- the copy -------------------------------------------------------------------------------

struct CopyShell : ParamCopyShell {
    int ShowMessage(int text, const std::string& detail = {}) override {
        shown.push_back(text);
        if (!detail.empty()) details.push_back(detail);
        return 2;  // OK
    }
    std::vector<std::string> details;
    std::optional<std::string> ChooseReportFile() override { return report; }
    void Close() override { ++closed; }
    std::vector<int> shown;
    std::optional<std::string> report;
    int closed = 0;
};

class ParamCopyTest : public ParameterSetTest {
  protected:
    ParamCopyTest() : window("ParamCopy.xml"), copy(window.manager, shell, area.CopyEnvironment()) {
        area.SetCopyTarget(&copy);
    }
    void AddRange(int start, int end) {
        window.Find("StartAddressEdit")->SetText(std::to_string(start));
        window.Find("EndAddressEdit")->SetText(std::to_string(end));
        copy.AddAddressRange();
    }
    std::vector<uint32_t> Destinations() {
        std::vector<uint32_t> out;
        ui::ListUI* list = window.List("CopyParamAddressList");
        for (int i = 0; i < list->GetCount(); ++i)
            out.push_back(list->GetItemAt(i)->GetRegisterAddr());
        return out;
    }
    bool RunButtonsEnabled() { return window.Find("Button_ParamCopy")->IsEnabled(); }

    WindowLayout window;
    CopyShell shell;
    ParamCopyController copy;
};

TEST_F(ParamCopyTest, TheLayoutHasEveryNamedControl) {
    EXPECT_TRUE(window.built);
    EXPECT_TRUE(window.messages.empty()) << window.messages.front();
    for (const char* name :
         {"CopyParamDest", "CopyParamAddressList", "StartAddressEdit", "EndAddressEdit",
          "AddressAddButton", "AddressDecButton", "AddressDeleteButton", "Button_ParamCopy",
          "Button_ParamCopyCancel", "CancelCopy", "ParamCopyProgress", "ErrorOutput",
          "close_praph_btn", "SaveCopyReport"})
        EXPECT_NE(window.Find(name), nullptr) << name;
}

// A range adds every station of the open device's type, past stations of another type and
// addresses without a device, which one message lists by reason.
TEST_F(ParamCopyTest, AddressRangesAddEveryStationOfTheTypeAndListTheOthers) {
    for (uint32_t s : {7u, 8u}) context.Project().Devices().push_back(MakeDevice(s));
    context.Project().Devices().push_back(MakeDevice(12, "AV200"));
    std::vector<std::string> details;
    struct Case {
        std::vector<std::pair<int, int>> ranges;
        std::vector<uint32_t> added;
        std::vector<int> texts;
        std::string detail;
    };
    const Case cases[] = {
        {{{3, 5}}, {3, 4, 5}, {}, ""},
        {{{5, 3}}, {}, {}, ""},
        {{{3, 5}, {3, 5}}, {3, 4, 5}, {}, ""},
        {{{1, 3}}, {1, 3}, {kTextCopyStationsRefused}, "No device of the project: 2"},
        // 6 is an AV200: 7 and 8 are added all the same.
        {{{5, 8}}, {5, 7, 8}, {kTextCopyStationsRefused}, "Another device type: 6 (AV200)"},
        {{{4, 14}},
         {4, 5, 7, 8},
         {kTextCopyStationsRefused},
         "Another device type: 6 (AV200), 12 (AV200)\nNo device of the project: 9-11, 13, 14"},
        {{{0, 3}}, {}, {kTextAddressOutOfRange}, ""},
        {{{240, 248}}, {}, {kTextAddressOutOfRange}, ""},
    };
    for (const Case& c : cases) {
        copy.RemoveAllAddresses();
        shell.shown.clear();
        shell.details.clear();
        for (auto [start, end] : c.ranges) AddRange(start, end);
        EXPECT_EQ(Destinations(), c.added);
        EXPECT_EQ(shell.shown, c.texts);
        EXPECT_EQ(shell.details.empty() ? "" : shell.details.back(), c.detail);
    }
}

TEST_F(ParamCopyTest, ThreeStationsAndFourParametersQueueTwelveWritesStationByStation) {
    // The tick and the values of rows 0, 1 (a choice), 10 (F01.00) and 12 (F01.02).
    for (int r : {0, 1, 10, 12}) Tick(r);
    Row(0)->SetRegister(11);
    Row(1)->SetRegister(1);
    Row(10)->SetRegister(44);
    Row(12)->SetRegister(66);
    copy.Fill(MainList());
    ui::ListUI* dest = window.List("CopyParamDest");
    ASSERT_EQ(dest->GetCount(), 4);
    EXPECT_EQ(dest->GetItemAt(0)->GetText(), "F00.00  Parameter F00.00");
    EXPECT_EQ(dest->GetItemAt(3)->GetRegisterAddr(), 0x0102u);
    // Each shows the value it will write: the number, or the choice's text.
    EXPECT_EQ(window.Find("CopyValue_F00.00")->GetText(), "11");
    EXPECT_EQ(window.Find("CopyValue_F00.01")->GetText(), "Terminals");
    EXPECT_EQ(window.Find("CopyValue_F01.02")->GetText(), "66");
    AddRange(3, 5);
    copy.StartCopy();
    const std::vector<CommFrame> sent = Requests();
    ASSERT_EQ(sent.size(), 12u);
    const uint16_t addresses[] = {0x0000, 0x0001, 0x0100, 0x0102};
    const uint16_t values[] = {11, 1, 44, 66};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].macAddress, 3 + i / 4) << i;
        EXPECT_EQ(sent[i].functionCode, kFuncWrite);
        EXPECT_EQ(sent[i].RegisterAddress(), addresses[i % 4]) << i;
        EXPECT_EQ(sent[i].Word(0), values[i % 4]) << i;
    }
    EXPECT_EQ(copy.Maximum(), 12);
    EXPECT_FALSE(RunButtonsEnabled());
}

TEST_F(ParamCopyTest, ARunCountsEveryAnswerReadsBackAndEndsWithASummary) {
    Tick(0);
    Tick(12);
    Row(12)->SetRegister(500);
    copy.Fill(MainList());
    AddRange(3, 5);
    context.Bus().WorkMode().Set(ModeParamCopy);
    copy.StartCopy();
    std::vector<CommFrame> writes = Requests();
    ASSERT_EQ(writes.size(), 6u);
    // Station 3 confirms both, 4 refuses F01.02 with exception 3, 5 does not answer F00.00.
    Deliver(Reply(writes[0], kFuncWrite, 7));
    Deliver(Reply(writes[1], kFuncWrite, 500));
    Deliver(Reply(writes[2], kFuncWrite, 7));
    Deliver(Reply(writes[3], kFuncWriteException, 3));
    Deliver(Reply(writes[4], kFuncNoAnswer));
    // A reply nobody waits for (a second echo) changes nothing.
    Deliver(Reply(writes[0], kFuncWrite, 7));
    EXPECT_EQ(copy.CopyDoneCount(), 5);
    EXPECT_TRUE(Requests().empty());
    Deliver(Reply(writes[5], kFuncWrite, 500));
    EXPECT_EQ(copy.GetPhase(), ParamCopyController::Phase::ReadingBack);
    // The four confirmed writes are read back.
    const std::vector<CommFrame> reads = Requests();
    ASSERT_EQ(reads.size(), 4u);
    for (const CommFrame& r : reads) EXPECT_EQ(r.functionCode, kFuncRead);
    EXPECT_EQ(copy.Maximum(), 10);
    Deliver(Reply(reads[0], kFuncRead, 7));
    Deliver(Reply(reads[1], kFuncRead, 499));  // station 3 kept another value
    Deliver(Reply(reads[2], kFuncRead, 7));
    EXPECT_FALSE(RunButtonsEnabled());
    Deliver(Reply(reads[3], kFuncRead, 500));
    EXPECT_EQ(copy.GetPhase(), ParamCopyController::Phase::Done);
    EXPECT_TRUE(RunButtonsEnabled());
    EXPECT_EQ(copy.Report(),
              "Address=4, F01.02 error ErrCode is 3\n"
              "Address=5, F00.00 no answer\n"
              "Address=3, F01.02 differs after read-back: wrote 500, read 499\n"
              "3 stations, 2 parameters, 4 written, 2 errors, 1 differ after read-back\n");
    // The report goes to a text file.
    const fs::path file =
        fs::temp_directory_path() / ("zmt-copy-report-" + std::to_string(::getpid()));
    shell.report = file.string();
    copy.SaveReport();
    std::ifstream in(file.string() + ".txt");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "Address=4, F01.02 error ErrCode is 3");
    fs::remove(file.string() + ".txt");
}

// A write another command took out of the link's queue is cancelled and the run goes on;
// when the link goes away the run ends with what it had left not sent.
TEST_F(ParamCopyTest, CancelledWritesAndALostLinkEndTheRun) {
    Tick(0);
    Tick(12);
    copy.Fill(MainList());
    AddRange(3, 4);
    context.Bus().WorkMode().Set(ModeParamCopy);
    copy.StartCopy();
    const std::vector<CommFrame> writes = Requests();
    ASSERT_EQ(writes.size(), 4u);
    Deliver(Reply(writes[0], kFuncWrite, 7));
    Deliver(MakeNoAnswerFrame(writes[1], kNoAnswerCancelled));
    EXPECT_EQ(copy.CopyDoneCount(), 2);
    EXPECT_EQ(copy.GetPhase(), ParamCopyController::Phase::Writing);
    copy.LinkLost();
    EXPECT_EQ(copy.GetPhase(), ParamCopyController::Phase::Done);
    EXPECT_EQ(copy.CopyDoneCount(), 4);
    EXPECT_TRUE(RunButtonsEnabled());
    EXPECT_EQ(copy.Report(),
              "Address=3, F01.02 cancelled\n"
              "2 stations, 2 parameters, 1 written, 0 errors, 0 differ after read-back, "
              "1 cancelled, 2 not sent\n");
}

TEST_F(ParamCopyTest, OnlyAnswersToTheCopysOwnRequestsCount) {
    Tick(12);
    Row(12)->SetRegister(500);
    copy.Fill(MainList());
    AddRange(3, 3);
    context.Bus().WorkMode().Set(ModeParamCopy);
    copy.StartCopy();
    const std::vector<CommFrame> writes = Requests();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].origin, kOriginParamCopy);
    // Another requester's frames for the same station and register (a scan probe, a read
    // of the monitor): they carry no mark of the copy and are not its answers.
    CommFrame foreign = Reply(writes[0], kFuncWrite, 500);
    foreign.origin = kOriginNone;
    Deliver(foreign);
    EXPECT_EQ(copy.CopyDoneCount(), 0);
    Deliver(Reply(writes[0], kFuncWrite, 500));
    const std::vector<CommFrame> reads = Requests();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].origin, kOriginParamCopy);
    foreign = Reply(reads[0], kFuncRead, 123);
    foreign.origin = kOriginNone;
    Deliver(foreign);
    EXPECT_EQ(copy.GetPhase(), ParamCopyController::Phase::ReadingBack);
    EXPECT_EQ(copy.CopyDoneCount(), 1);
    Deliver(Reply(reads[0], kFuncRead, 500));
    EXPECT_EQ(copy.GetPhase(), ParamCopyController::Phase::Done);
    EXPECT_EQ(copy.Report(),
              "1 stations, 1 parameters, 1 written, 0 errors, 0 differ after read-back\n");
}

TEST_F(ParamCopyTest, ACopyLargerThanTheRequestQueueGoesOutWhole) {
    // 400 parameters to 3 stations: 1200 writes, more than RequestQueue holds.
    for (uint32_t s : {20u, 21u, 22u, 23u})
        context.Project().Devices().push_back(MakeDevice(s, "AV600", 200, 200));
    context.Project().SelectCurrentDevice(20);
    area.OpenDevice(context.Project().CurrentDevice());
    for (int r = 0; r < MainList()->GetCount(); ++r) Tick(r);
    copy.Fill(MainList());
    AddRange(21, 23);
    context.Bus().WorkMode().Set(ModeParamCopy);
    copy.StartCopy();
    // Answer what went out, in order; each answer lets more follow.
    std::deque<CommFrame> held;
    CommFrame f;
    int answered = 0;
    while (context.Bus().RequestQueue()->Pop(f)) held.push_back(f);
    EXPECT_EQ(held.size(), 1000u);
    while (!held.empty()) {
        const CommFrame request = held.front();
        held.pop_front();
        Deliver(Reply(request, request.functionCode, request.Word(0)));
        ++answered;
        while (context.Bus().RequestQueue()->Pop(f)) held.push_back(f);
    }
    EXPECT_EQ(copy.GetPhase(), ParamCopyController::Phase::Done);
    EXPECT_EQ(copy.Summary().written, 1200);
    EXPECT_EQ(answered, 2400);
}

TEST_F(ParamCopyTest, EmptyListsClosedLinkCancelAndClose) {
    Tick(0);
    copy.Fill(MainList());
    // No destination: nothing goes out and the run ends at once.
    copy.StartCopy();
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(copy.Maximum(), 0);
    EXPECT_TRUE(RunButtonsEnabled());
    EXPECT_EQ(copy.Report(),
              "0 stations, 1 parameters, 0 written, 0 errors, 0 differ after read-back\n");
    // A closed link is told and nothing is sent.
    AddRange(3, 3);
    linkOpen = false;
    copy.StartCopy();
    EXPECT_EQ(shell.shown, std::vector<int>{kTextSerialNotOpen});
    EXPECT_TRUE(Requests().empty());
    // Cancel during a run stops it: nothing more goes out, the report keeps its lines and
    // closes with the stop and the summary, and the buttons are usable again.
    linkOpen = true;
    context.Bus().WorkMode().Set(ModeParamCopy);
    copy.StartCopy();
    EXPECT_FALSE(RunButtonsEnabled());
    const std::vector<CommFrame> writes = Requests();
    ASSERT_EQ(writes.size(), 1u);
    copy.CancelRun();
    Deliver(Reply(writes[0], kFuncWrite, 7));  // the answer to what was on the line
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(RunButtonsEnabled());
    EXPECT_EQ(copy.GetPhase(), ParamCopyController::Phase::Done);
    EXPECT_EQ(copy.Report(),
              "0 stations, 1 parameters, 0 written, 0 errors, 0 differ after read-back\n"
              "The copy was stopped by the user; the requests not yet sent were not sent.\n"
              "1 stations, 1 parameters, 0 written, 0 errors, 0 differ after read-back, "
              "1 cancelled\n");
    EXPECT_EQ(shell.closed, 0);
    EXPECT_EQ(context.Bus().WorkMode().Get(), ModeParamCopy);
    // With no run going on, Cancel closes the window, as the close button does; the work
    // mode is normal again.
    copy.CancelRun();
    EXPECT_EQ(shell.closed, 1);
    EXPECT_EQ(context.Bus().WorkMode().Get(), ModeNormal);
    context.Bus().WorkMode().Set(ModeParamCopy);
    copy.CloseWindow();
    EXPECT_EQ(shell.closed, 2);
    EXPECT_EQ(context.Bus().WorkMode().Get(), ModeNormal);
}

TEST_F(ParameterSetTest, TheCopyButtonOpensTheWindowInTheCopyMode) {
    int modeWhileOpen = 0;
    whileCopyOpen = [&] { modeWhileOpen = context.Bus().WorkMode().Get(); };
    Row(2)->SetRegister(123);
    Click("ParamCopyButton");
    EXPECT_EQ(copyWindows, 1);
    EXPECT_EQ(modeWhileOpen, ModeParamCopy);
    EXPECT_EQ(context.Bus().WorkMode().Get(), ModeNormal);
    // The tree node of each row learnt its value.
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    auto* node = dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(0))->GetChildNode(2);
    EXPECT_EQ(node->GetRegister(), 123);
}

// --- save and open --------------------------------------------------------------------------

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("zmt-param-set-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() { fs::remove_all(dir); }
};

TEST_F(ParameterSetTest, SaveChecksTheDeviceAndTheTransferAndAppendsTheExtensionOnce) {
    Scratch scratch;
    for (auto& record : context.Project().Devices()[0]->database->parameters)
        record->valueRead = true;
    // Cancelled: nothing written.
    Click("SaveParameters");
    EXPECT_TRUE(fs::is_empty(scratch.dir));
    // A chosen name gets the extension once.
    for (const char* name : {"drive1", "drive2.parameters"}) {
        chosen = (scratch.dir / name).string();
        Click("SaveParameters");
    }
    EXPECT_TRUE(fs::exists(scratch.dir / "drive1.parameters"));
    EXPECT_TRUE(fs::exists(scratch.dir / "drive2.parameters"));
    EXPECT_FALSE(fs::exists(scratch.dir / "drive2.parameters.parameters"));
    EXPECT_EQ(area.FileState().filePath, (scratch.dir / "drive2.parameters").string());
    // A save that fails is told.
    chosen = (scratch.dir / "no-such-folder" / "x").string();
    Click("SaveParameters");
    EXPECT_EQ(shown, std::vector<int>{kTextFileNotWritten});
    // A running transfer, and a tab that names no device.
    shown.clear();
    Find("ReadAllParam")->SetEnabled(false);
    Click("SaveParameters");
    Find("ReadAllParam")->SetEnabled(true);
    Find("paramterArea")->SetRegisterAddr(99);
    Click("SaveParameters");
    EXPECT_EQ(shown, (std::vector<int>{kTextTransferRunning, kTextNoDeviceAtAddress}));
}

TEST_F(ParameterSetTest, ExportStopsWhileParametersAreUnreadAndSavesValuesAsRead) {
    Scratch scratch;
    const fs::path file = scratch.dir / "drive.parameters";
    chosen = file.string();
    // Only F00.03 was read: the export stops and says how many are unread.
    DeviceDatabase& db = *context.Project().Devices()[0]->database;
    db.FindParameter(3)->value = 40;
    db.FindParameter(3)->valueRead = true;
    Click("SaveParameters");
    EXPECT_EQ(shown, std::vector<int>{kTextFileNotWritten});
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].rfind("12 of the 13 parameters in the list have not been read from the "
                               "drive (F00.00, F00.01, F00.02, F00.04, ",
                               0),
              0u)
        << details[0];
    EXPECT_FALSE(fs::exists(file));
    // Everything read, F01.02 above its maximum of 1000: saved as the drive gave it, and the
    // status says so.
    for (auto& record : db.parameters) {
        record->value = 7;
        record->valueRead = true;
    }
    db.FindParameter(0x0102)->value = 5000;
    Click("SaveParameters");
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(R"(<FunCode FunCodeName="F01.02"  value="5000" registeraddr="258" />)"),
              std::string::npos)
        << text;
    EXPECT_EQ(Find("StatusText")->GetText(),
              "13 parameters saved to " + file.string() +
                  "; 1 of the values lie outside the database limits and are saved as the drive "
                  "gave them: F01.02 = 5000 (limits 0 to 1000)");
}

TEST_F(ParameterSetTest, OpenChecksInTheirOrderAndOpensTheImportWindow) {
    Scratch scratch;
    auto write = [&](const std::string& name, const std::string& type, const std::string& db) {
        const std::string path = (scratch.dir / name).string();
        std::ofstream(path) << "<Parameters><Infor MacAddress=\"9\" DeviceType=\"" << type
                            << "\" DataBase=\"" << db << "\"/></Parameters>";
        return path;
    };
    chosen = write("ok.parameters", "AV600", "AV600.db");
    Find("ReadAllParam")->SetEnabled(false);
    Click("OpenDataBase");
    Find("ReadAllParam")->SetEnabled(true);
    EXPECT_EQ(shown, std::vector<int>{kTextTransferRunning});
    shown.clear();
    Click("OpenDataBase");
    EXPECT_EQ(importWindows, 1);
    EXPECT_TRUE(shown.empty());
    chosen = write("type.parameters", "AV200", "AV200.db");  // not the open device's type
    Click("OpenDataBase");
    chosen = write("db.parameters", "AV600", "Other.db");
    Click("OpenDataBase");
    chosen = (scratch.dir / "broken.parameters").string();
    std::ofstream(*chosen) << "<Parameters";
    Click("OpenDataBase");
    EXPECT_EQ(shown, (std::vector<int>{kTextFileTypeNoMatch, kTextFileNoMatch, kTextFileNotRead}));
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0],
              "The file is for the device type AV200 (AV200.db); the device at station 1 is "
              "AV600 (AV600.db).");
    EXPECT_EQ(importWindows, 1);
    // A file without an Infor element names no type, whatever a file read before named.
    shown.clear();
    chosen = (scratch.dir / "bare.parameters").string();
    std::ofstream(*chosen) << "<Parameters><Group GroupName=\"F00\"/></Parameters>";
    Click("OpenDataBase");
    EXPECT_EQ(shown, std::vector<int>{kTextFileTypeNoMatch});
    EXPECT_EQ(importWindows, 1);
    // Without a parameter list, and without devices.
    shown.clear();
    dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"))->RemoveAll();
    Click("OpenDataBase");
    context.Project().ClearDevices();
    Click("OpenDataBase");
    EXPECT_EQ(shown, (std::vector<int>{kTextNoParameterArea, kTextProjectHasNoDevice}));
}

TEST_F(ParameterSetTest, ChangedOnlyComparesWithTheDefaultsAndTellsHowManyDiffer) {
    Row(2)->SetRegister(8);
    Row(5)->SetRegister(0);
    auto* box = dynamic_cast<ui::OptionUI*>(Find("ParamChangedOnly"));
    ASSERT_NE(box, nullptr);
    box->Selected(true, false);
    manager.SendNotify(box, ui::notify::kSelectChanged);
    manager.Pump();
    std::vector<int> visible;
    for (int i = 0; i < MainList()->GetCount(); ++i)
        if (Row(i)->IsOwnVisible()) visible.push_back(i);
    EXPECT_EQ(visible, (std::vector<int>{2, 5}));
    EXPECT_EQ(Find("StatusText")->GetText(), "2 parameters differ from their defaults");
    box->Selected(false, false);
    manager.SendNotify(box, ui::notify::kSelectChanged);
    manager.Pump();
    for (int i = 0; i < MainList()->GetCount(); ++i) EXPECT_TRUE(Row(i)->IsOwnVisible());
}

TEST(SkinCheckBoxes, EveryCheckBoxOfBothSkinsHasItsBoxAndItsTick) {
    // A check box without its images draws no box and no tick: the user cannot see its
    // state.
    for (const char* lang : {"EN", "CN"}) {
        const fs::path skin = fs::path(ZMT_SOURCE_DIR) / "resources/skin/2.0" / lang;
        for (const auto& entry : fs::directory_iterator(skin)) {
            if (entry.path().extension() != ".xml") continue;
            WindowLayout window(entry.path().string());
            if (!window.manager.GetRoot()) continue;
            for (ui::ControlUI* c :
                 window.manager.FindSubControlsByClass(window.manager.GetRoot(), "CheckBoxUI")) {
                auto* box = dynamic_cast<ui::OptionUI*>(c);
                ASSERT_NE(box, nullptr);
                SCOPED_TRACE(std::string(lang) + "/" + entry.path().filename().string() + " " +
                             c->GetName());
                EXPECT_FALSE(box->GetNormalImage().file.empty());
                EXPECT_FALSE(box->GetSelectedImage().file.empty());
            }
        }
    }
}

// --- the import window ----------------------------------------------------------------------

struct ImportShell : ParameterImportShell {
    int ShowMessage(int text, const std::string& = {}) override {
        shown.push_back(text);
        return 2;  // OK
    }
    void Close(int result) override { closed.push_back(result); }
    std::vector<int> shown;
    std::vector<int> closed;
};

class ParameterImportTest : public ParameterSetTest {
  protected:
    ParameterImportTest() : window("ParameterImport.xml") {}
    // The import of `xml` for the shipped AV600 database.
    std::unique_ptr<ParameterImportController> Import(const std::string& xml) {
        EXPECT_TRUE(ReadParameterText(xml, file));
        ParameterImportController::Environment env;
        env.project = &context.Project();
        env.file = &file;
        env.databasePath = BinDir() + "/DataBase/AV600.db";
        env.main = &manager;
        env.service = &service;
        auto c = std::make_unique<ParameterImportController>(window.manager, shell, env);
        EXPECT_TRUE(c->Fill());
        return c;
    }
    static std::string FileOf(const std::string& funCodes) {
        return "<Parameters><Infor MacAddress=\"1\" DeviceType=\"AV600\" DataBase=\"AV600.db\"/>"
               "<Group GroupName=\"F00\">" +
               funCodes + "</Group></Parameters>";
    }
    // The FunCode of the AV600 parameter at `address` (group * 256 + position).
    static std::string FunCode(int address, int value) {
        char code[32];
        std::snprintf(code, sizeof code, "F%02d.%02d", address >> 8, address & 0xFF);
        return FunCode(code, std::to_string(value), std::to_string(address));
    }
    static std::string FunCode(const std::string& code, const std::string& value,
                               const std::string& address) {
        return "<FunCode FunCodeName=\"" + code + "\" value=\"" + value + "\" registeraddr=\"" +
               address + "\"/>";
    }
    ui::ListUI* ImportList() { return window.List("ParameterList"); }
    ParameterRowBase* ImportRow(int i) {
        return dynamic_cast<ParameterRowBase*>(ImportList()->GetItemAt(i));
    }

    WindowLayout window;
    ImportShell shell;
    ParameterFileState file;
};

TEST_F(ParameterImportTest, OnlyEntriesThatFitTheDatabaseBecomeRows) {
    EXPECT_TRUE(window.messages.empty()) << window.messages.front();
    // F00.07 and F00.05 fit AV600.db; F00.06 is below its limits, 0x7777 is no parameter,
    // F00.12 points at the run command register, F00.13 is no number.
    auto c = Import(FileOf(FunCode(7, 2) + FunCode(6, 1) + FunCode(5, 1234) + FunCode(0x7777, 1) +
                           FunCode("F00.12", "1", "8448") + FunCode("F00.13", "1e9", "13")));
    EXPECT_EQ(shell.shown, std::vector<int>{kTextImportEntriesRefused});
    ASSERT_EQ(ImportList()->GetCount(), 2);
    EXPECT_EQ(ImportRow(0)->GetRegister(), 1234);  // database order
    EXPECT_EQ(ImportRow(0)->GetItemAt(kInputRowValue)->GetText(), "12.34");
    EXPECT_EQ(ImportRow(1)->GetRegisterAddr(), 7u);
    // The tree: a node per row, with the file's value.
    auto* tree = dynamic_cast<ui::TreeViewUI*>(window.Find("ParamsettingTree"));
    auto* f00 = dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(0));
    ASSERT_EQ(f00->GetCountChild(), 2);
    EXPECT_EQ(f00->GetChildNode(0)->GetRegister(), 1234);
    EXPECT_EQ(f00->GetChildNode(0)->GetItemText().rfind("F00.05  ", 0), 0u);

    // Confirm: the page keeps all its rows; those two take the file's values.
    c->Confirm();
    EXPECT_EQ(shell.closed, std::vector<int>{kImportOk});
    ASSERT_EQ(MainList()->GetCount(), 13);
    EXPECT_EQ(Row(5)->GetRegister(), 1234);
    EXPECT_EQ(Row(5)->ValueOrigin(), RowValueOrigin::Imported);
    EXPECT_EQ(Row(7)->GetRegister(), 2);
    EXPECT_EQ(Row(7)->GetItemAt(kRowValue)->GetText(), "2");
    EXPECT_EQ(Row(6)->ValueOrigin(), RowValueOrigin::None);
    EXPECT_EQ(Row(6)->GetItemAt(kRowValue)->GetText(), "");
    EXPECT_EQ(MainList()->GetRegisterAddr(), 1u);  // still the open device
}

TEST_F(ParameterImportTest, AFileThatNamesACodeTwiceIsRefusedWhole) {
    ASSERT_TRUE(
        ReadParameterText(FileOf(FunCode(5, 1234) + FunCode(7, 1) + FunCode(5, 2000)), file));
    ParameterImportController::Environment env;
    env.project = &context.Project();
    env.file = &file;
    env.databasePath = BinDir() + "/DataBase/AV600.db";
    env.main = &manager;
    env.language = 2;
    ParameterImportController c(window.manager, shell, env);
    EXPECT_FALSE(c.Fill());
    EXPECT_EQ(shell.shown, std::vector<int>{kTextFileNotRead});
    EXPECT_EQ(ImportList()->GetCount(), 0);
}

TEST_F(ParameterImportTest, ConfirmKeepsTheSearchAndChangedOnly) {
    // Only the rows whose value differs from the default (7) are to be shown.
    area.SetFilter("", true);
    Scratch scratch;
    chosen = (scratch.dir / "set.parameters").string();
    std::ofstream(*chosen) << FileOf(FunCode(5, 7) + FunCode(7, 3));
    whileImportOpen = [this] {
        ParameterImportController::Environment env = area.ImportEnvironment();
        env.databasePath = BinDir() + "/DataBase/AV600.db";
        ParameterImportController c(window.manager, shell, env);
        ASSERT_TRUE(c.Fill());
        c.Confirm();
    };
    Click("OpenDataBase");
    EXPECT_EQ(importWindows, 1);
    ASSERT_EQ(MainList()->GetCount(), 13);
    EXPECT_FALSE(Row(5)->IsOwnVisible());  // F00.05 holds its default
    EXPECT_TRUE(Row(7)->IsOwnVisible());
}

TEST_F(ParameterImportTest, JoinRemoveAndAnEmptyConfirm) {
    auto c = Import(FileOf(FunCode(5, 1) + FunCode(7, 2)));
    // Nothing ticked: the list is empty, and Confirm leaves the main list as it was.
    c->JoinSelection();
    EXPECT_EQ(ImportList()->GetCount(), 0);
    // "All groups" ticks every node: both rows come back; one is removed.
    c->SelectAll(true);
    c->JoinSelection();
    ASSERT_EQ(ImportList()->GetCount(), 2);
    ImportList()->SelectItem(0, false);
    c->RemoveSelected();
    ASSERT_EQ(ImportList()->GetCount(), 1);
    EXPECT_EQ(ImportRow(0)->GetRegisterAddr(), 7u);
    ImportList()->RemoveAll();
    c->Confirm();
    EXPECT_EQ(MainList()->GetCount(), 13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(Row(i)->ValueOrigin(), RowValueOrigin::None) << i;
}

TEST_F(ParameterImportTest, TheDriveValueStandsBesideTheFileValueAndOnlyDifferencesAreTaken) {
    // F00.05 and F00.08 of the open device (station 1) were read; F00.09 never was.
    {
        DeviceDatabase& db = *context.Project().Devices()[0]->database;
        db.FindParameter(5)->value = 1234;
        db.FindParameter(5)->valueRead = true;
        db.FindParameter(8)->value = 3;
        db.FindParameter(8)->valueRead = true;
    }
    auto c = Import(FileOf(FunCode(5, 1234) + FunCode(8, 4) + FunCode(9, 9)));
    ASSERT_EQ(ImportList()->GetCount(), 3);
    EXPECT_EQ(ImportRow(0)->GetItemAt(kInputRowDriveValue)->GetText(), "12.34");
    EXPECT_EQ(ImportRow(2)->GetItemAt(kInputRowDriveValue)->GetText(), kNeverRead);
    EXPECT_EQ(ImportRow(0)->GetBkColor(), 0u);
    EXPECT_EQ(ImportRow(1)->GetBkColor(), kImportRowDiffers);
    EXPECT_EQ(c->DifferenceCount(), 2);
    c->ShowDifferencesOnly(true);
    EXPECT_FALSE(ImportRow(0)->IsOwnVisible());
    EXPECT_EQ(window.Find("DifferenceCount")->GetText(), "2 / 3");
    c->Confirm();
    ASSERT_EQ(MainList()->GetCount(), 13);
    EXPECT_EQ(Row(8)->GetRegister(), 4);
    EXPECT_EQ(Row(8)->ValueOrigin(), RowValueOrigin::Imported);
    EXPECT_EQ(Row(9)->ValueOrigin(), RowValueOrigin::Imported);
    EXPECT_EQ(Row(5)->ValueOrigin(), RowValueOrigin::None);  // the same as the drive's
}

// After "Confirm" the page holds imported values beside values read and values never read:
// "Write all" sends the imported values and what was typed since, nothing else; a
// parameter the page did not list joins it.
TEST_F(ParameterImportTest, WriteAllAfterConfirmSendsOnlyTheImportedAndTypedValues) {
    // F00.02 was read from the drive; the page lists F00.00-F00.09 and F01.00-F01.02, not
    // F00.10.
    Tick(2);
    Click("ReadSelectedParam");
    std::vector<CommFrame> reads = Requests();
    ASSERT_EQ(reads.size(), 1u);
    Deliver(Reply(reads[0], kFuncRead, 9));
    ASSERT_EQ(Row(2)->ValueOrigin(), RowValueOrigin::Read);
    auto c = Import(FileOf(FunCode(5, 234) + FunCode(7, 3) + FunCode(10, 2)));
    c->Confirm();
    ASSERT_EQ(MainList()->GetCount(), 14);
    EXPECT_EQ(Row(13)->GetRegisterAddr(), 10u);
    EXPECT_EQ(Row(13)->GetRegister(), 2);
    // The user types a value into F00.04 (never read) and over the imported F00.07.
    Row(4)->GetItemAt(kRowValue)->SetText("11");
    Row(7)->GetItemAt(kRowValue)->SetText("12");
    Click("WriteAllParam");
    std::vector<std::pair<uint16_t, uint16_t>> written;
    for (const CommFrame& f : Requests()) {
        if (f.functionCode == kFuncWrite) written.emplace_back(f.RegisterAddress(), f.Word(0));
    }
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {4, 11}, {5, 234}, {7, 12}, {10, 2}};
    EXPECT_EQ(written, expected);
    EXPECT_EQ(area.Maximum(), 4);
}

// Without an import, a write never sends a row that holds nothing: a parameter never read,
// imported nor typed (whatever its code would make of an empty cell) is skipped.
TEST_F(ParameterSetTest, AWriteNeverSendsARowThatHoldsNothing) {
    Row(3)->SetDataTypeCode("unlisted");  // an empty cell of this code parses as 0
    Row(4)->GetItemAt(kRowValue)->SetText("11");
    Click("WriteAllParam");
    std::vector<uint16_t> written;
    for (const CommFrame& f : Requests()) {
        if (f.functionCode == kFuncWrite) written.push_back(f.RegisterAddress());
    }
    EXPECT_EQ(written, std::vector<uint16_t>{4});
    EXPECT_EQ(area.Summary().skipped, 12);
    EXPECT_EQ(Row(3)->GetBkColor(), kRowColorSkipped);
}

// "Add to list" builds the rows anew from the tree; a value read before stays.
TEST_F(ParameterSetTest, AddingGroupsAgainKeepsTheValuesRead) {
    Tick(2);
    Click("ReadSelectedParam");
    const std::vector<CommFrame> reads = Requests();
    ASSERT_EQ(reads.size(), 1u);
    Deliver(Reply(reads[0], kFuncRead, 9));
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(0))->SetChecked(true, true);
    Click("JoinParamSetting");
    ASSERT_EQ(MainList()->GetCount(), 10);
    EXPECT_EQ(Row(2)->GetRegister(), 9);
    EXPECT_EQ(Row(2)->GetItemAt(kRowValue)->GetText(), "9");
    EXPECT_EQ(Row(2)->ValueOrigin(), RowValueOrigin::Read);
    EXPECT_EQ(Row(3)->GetItemAt(kRowValue)->GetText(), "");
    EXPECT_EQ(Row(3)->ValueOrigin(), RowValueOrigin::None);
}

TEST_F(ParameterImportTest, AnUnreadableDatabaseIsToldAndTheWindowCloses) {
    ParameterImportController::Environment env;
    env.file = &file;
    env.databasePath = BinDir() + "/DataBase/NoSuch.db";
    ParameterImportController c(window.manager, shell, env);
    ui::Notification init;
    init.type = ui::notify::kWindowInit;
    init.sender = window.manager.GetRoot();
    c.Notify(init);
    EXPECT_EQ(shell.shown, std::vector<int>{kTextImportDatabaseUnreadable});
    EXPECT_EQ(shell.closed, std::vector<int>{kImportClosed});
}

}  // namespace
}  // namespace zmt
