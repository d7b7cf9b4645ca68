// The parameter page of the real main window on the offscreen display, driven through the
// automation socket against the drive simulator playing an AV600: open the device's
// parameters from its card's menu, read all, compare every row with the drive's values,
// write one changed value and read it back from the drive, and see a value the drive
// refuses come back red.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "SimProcess.h"
#include "app/AppContext.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "comm/LinkContext.h"
#include "data/CellFormat.h"
#include "data/DeviceDatabaseLoader.h"
#include "monitor/MonitorNet.h"
#include "netview/DeviceCards.h"
#include "netview/NetBus.h"
#include "netview/ZMT_485NetCard.h"
#include "param/ListOption.h"
#include "param/ParameterArea.h"
#include "tests/app/AskOnUiLoop.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/Menu.h"
#include "ui/sdl/MessageLoop.h"

// Pango loads fonts on a GLib thread of its own; fontconfig (not instrumented) guards its
// caches with synchronisation ThreadSanitizer cannot see.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    return "called_from_lib:libfontconfig.so\ncalled_from_lib:libglib-2.0.so\n"
           "race:libfontconfig.so\n";
}

namespace zmt {
namespace {

constexpr auto kWait = std::chrono::milliseconds(20000);
// A reply timeout longer than the simulator's process may stall on a loaded machine.
constexpr int32_t kStalledPeerTimeoutMs = 2000;

std::string Ask(const std::string& socketPath, const std::string& command) {
    return test::AskOnUiLoop(socketPath, command, kWait);
}

class ParameterScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string bin = test::BinDir();
        sim_ = std::make_unique<test::SimProcess>(simArgs_);
        ASSERT_FALSE(sim_->PtyPath().empty());
        ::setenv("ZMT_SERIAL_PORTS", ("1=" + sim_->PtyPath()).c_str(), 1);
        std::string error;
        ASSERT_TRUE(ui::InitBackend(&error)) << error;
        ASSERT_TRUE(LoadLanguageResources(bin + "/DataBase/Resource.db", &error)) << error;
        App().SetLanguage(kLanguageEnglish);
        ui::PaintManager::SetResourcePath(SkinFolderFor(bin, kLanguageEnglish));
        ui::PaintManager::SetInstancePath(bin);
        if (!App().Rs485Card()) InstallCards(App());
        window_ = std::make_unique<MainFrameWnd>();
        ASSERT_TRUE(window_->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect));
        window_->ShowWindow(true);
        App().SetMainWindow(window_.get());
        ZMT_485NetCard* card = App().Rs485Card();
        // The drive is a process behind a pseudo-terminal: on a machine whose cores are both
        // busy it may not run for most of a second (measured: 0.8 s), and its answers then
        // come after the link has given the request up (twice the reply timeout plus the
        // guards) and are rightly discarded as answers to an abandoned request. The reply
        // timeout covers such stalls; an answering drive answers within milliseconds.
        App().Links().Settings().serial.commTimeoutMs = kStalledPeerTimeoutMs;
        card->SetPort(1);
        ASSERT_TRUE(card->Open()) << card->LastError();
        socket_ = "/tmp/zmt-param-screen-" + std::to_string(::getpid()) + ".sock";
        ASSERT_TRUE(automation_.Start(socket_, &error)) << error;
        // The device: an AV600 at station 1, added as the wizard adds it (with its card).
        const CatalogEntry entry{"Aurivo Drives", "AV600", "device_av600.png", "AV600.db",
                                 "1.00",          "COM",   "Inventer"};
        window_->Controller().Bus().SetProgramFolder(bin);
        ASSERT_TRUE(window_->Controller().Bus().CreateDevices(entry, {1}, &error)) << error;
        App().Project().SelectCurrentDevice(1);
    }
    void TearDown() override {
        automation_.Stop();
        if (ZMT_485NetCard* card = App().Rs485Card()) card->Close();
        App().Links().Settings().serial.commTimeoutMs = savedTimeoutMs_;
        App().SetMainWindow(nullptr);
        window_.reset();
        App().Project().ClearDevices();
        App().Bus().StopWorkers();
        ui::ClearSkinImageCache();
        ui::ShutdownBackend();
        sim_.reset();
    }
    bool Pump(const std::function<bool()>& done) {
        return ui::MessageLoop::Instance().RunUntil(done, kWait);
    }
    ui::ControlUI* Find(const std::string& name) { return window_->Manager().FindControl(name); }
    // What the page and the line say, for a wait that ran out: a drive that answered too
    // late shows as timeouts and late answers, a reply lost on its way to the page as
    // answers the status does not count.
    std::string LineState() {
        const auto s = App().Bus().Stats().Snapshot(1);
        return "status \"" + Find("StatusText")->GetText() + "\"; station 1: requests " +
               std::to_string(s.requests) + ", answers " + std::to_string(s.answers) +
               ", timeouts " + std::to_string(s.timeouts) + ", late answers " +
               std::to_string(s.lateAnswers);
    }
    bool Clicked(const std::string& name) {
        return Ask(socket_, "click " + name).find("\"ok\":true") != std::string::npos;
    }
    // Opens station 1's parameters from its card's menu and brings the page to the front.
    void OpenParameters() {
        NetBus* view = window_->Controller().Bus().BusView();
        ASSERT_NE(view, nullptr);
        view->Menus()->OpenDeviceMenu(view->CardAt(0), {300, 300});
        ASSERT_TRUE(Clicked("MenuWnd/MenuOpenParameters"));
        auto* list = dynamic_cast<ui::ListUI*>(Find("ParameterList"));
        ASSERT_TRUE(Pump([&] { return list->GetCount() == 273; }));
        ASSERT_TRUE(Clicked("paramterArea"));
        ASSERT_TRUE(Pump([&] { return Find("ReadAllParam")->IsVisible(); }));
    }
    // Clicks "Read all" and waits until the batch has begun.
    void StartReadAll() {
        ASSERT_TRUE(Clicked("ReadAllParam"));
        auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamSettingProgress"));
        ASSERT_TRUE(Pump([&] { return progress->GetMaxValue() == 273; }));
    }

    std::vector<std::string> simArgs_{"--drive", "1:AV600"};
    std::unique_ptr<test::SimProcess> sim_;
    const int32_t savedTimeoutMs_ = App().Links().Settings().serial.commTimeoutMs;
    std::unique_ptr<MainFrameWnd> window_;
    ui::automation::AutomationServer automation_;
    std::string socket_;
};

TEST_F(ParameterScreenTest, ReadAllShowsTheDrivesValuesAndAWriteReachesIt) {
    ParameterArea* area = window_->Parameters();
    ASSERT_NE(area, nullptr);
    // The card's menu opens the device's parameters and brings the page to the front.
    NetBus* view = window_->Controller().Bus().BusView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->CardCount(), 1);
    view->Menus()->OpenDeviceMenu(view->CardAt(0), {300, 300});
    ASSERT_EQ(ui::MenuObserver::Instance().ReceiverCount(), 1);
    const std::string open = Ask(socket_, "click MenuWnd/MenuOpenParameters");
    EXPECT_NE(open.find("\"ok\":true"), std::string::npos) << open;
    auto* list = dynamic_cast<ui::ListUI*>(Find("ParameterList"));
    ASSERT_TRUE(Pump([&] { return list->GetCount() == 273; }));
    EXPECT_EQ(list->GetRegisterAddr(), 1u);
    EXPECT_EQ(Find("paramterArea")->GetText(), App().MessageText(13) + "1");
    EXPECT_EQ(window_->Controller().ShownPage().load(), kPageParameters);
    EXPECT_EQ(ui::MenuObserver::Instance().ReceiverCount(), 0);

    // Read all, through the socket, and wait for the batch to end.
    const std::string tab = Ask(socket_, "click paramterArea");
    EXPECT_NE(tab.find("\"ok\":true"), std::string::npos) << tab;
    ASSERT_TRUE(Pump([&] { return Find("ReadAllParam")->IsVisible(); }));
    const std::string readAll = Ask(socket_, "click ReadAllParam");
    EXPECT_NE(readAll.find("\"ok\":true"), std::string::npos) << readAll;
    // The click itself runs after the answer: the batch has begun when the progress bar
    // counts the rows, and ends when the buttons come back.
    auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamSettingProgress"));
    ASSERT_TRUE(Pump([&] { return progress->GetMaxValue() == 273; }));
    ASSERT_TRUE(Pump([&] { return Find("ReadAllParam")->IsEnabled(); }));
    EXPECT_EQ(progress->GetMaxValue(), 273);
    EXPECT_GE(progress->GetValue(), 273);
    EXPECT_EQ(Find("StatusText")->GetText(), "273 read");
    // The simulated drive starts every parameter at its default.
    const DeviceDatabase& database = *App().Project().Devices()[0]->database;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i));
        ASSERT_NE(row, nullptr);
        const ParameterRecord* record =
            database.FindParameter(static_cast<int32_t>(row->GetRegisterAddr()));
        ASSERT_NE(record, nullptr) << i;
        const int expected = record->defaultValue;
        EXPECT_EQ(row->GetRegister(), expected) << record->code;
        EXPECT_EQ(record->value, expected) << record->code;
        EXPECT_EQ(row->GetBkColor(), 0u) << record->code;
        ui::ControlUI* cell = row->GetItemAt(kRowValue);
        if (auto* combo = dynamic_cast<ui::ComboUI*>(cell)) {
            EXPECT_EQ(combo->GetCurSel(), expected) << record->code;
        } else {
            EXPECT_EQ(cell->GetText(), FormatRawValue(expected, *row->GetDataTypeCode(),
                                                      row->Minimum(), row->Maximum())
                                           .value_or(""))
                << record->code;
        }
    }

    // Change F00.05 (hundredths of a hertz), write it; the read-back and a later read come
    // from the simulator.
    EXPECT_NE(Ask(socket_, "settext Value_F00.05 12.34").find("\"ok\":true"), std::string::npos);
    EXPECT_NE(Ask(socket_, "click Write_F00.05").find("\"ok\":true"), std::string::npos);
    auto* row = dynamic_cast<ListOption*>(list->GetItemAt(5));
    ASSERT_TRUE(Pump([&] { return row->GetRegister() == 1234 && area->DoneCount() >= 2; }));
    row->SetRegister(0);
    EXPECT_NE(Ask(socket_, "click Read_F00.05").find("\"ok\":true"), std::string::npos);
    ASSERT_TRUE(Pump([&] { return row->GetRegister() == 1234; })) << LineState();
    EXPECT_EQ(row->GetItemAt(kRowValue)->GetText(), "12.34");
    EXPECT_EQ(App().Project().Devices()[0]->database->FindParameter(5)->value, 1234);

    // A value above the maximum (600.00 Hz) is not sent: the row is marked and counted,
    // and the drive keeps what it had.
    EXPECT_NE(Ask(socket_, "settext Value_F00.05 700.00").find("\"ok\":true"), std::string::npos);
    EXPECT_NE(Ask(socket_, "click Write_F00.05").find("\"ok\":true"), std::string::npos);
    ASSERT_TRUE(Pump([&] { return row->GetBkColor() == kRowColorSkipped; }));
    EXPECT_EQ(Find("StatusText")->GetText(), "0 written, 1 skipped");
    row->SetRegister(0);
    EXPECT_NE(Ask(socket_, "click Read_F00.05").find("\"ok\":true"), std::string::npos);
    ASSERT_TRUE(Pump([&] { return row->GetRegister() == 1234; })) << LineState();

    // Typing into the search box filters as it goes; "Changed only" keeps the one
    // value that differs from its default.
    auto shown = [&] {
        std::vector<std::string> codes;
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItemAt(i)->IsOwnVisible())
                codes.push_back(
                    dynamic_cast<ListOption*>(list->GetItemAt(i))->GetItemAt(kRowCode)->GetText());
        return codes;
    };
    EXPECT_NE(Ask(socket_, "key ParamSearch F00.1").find("\"ok\":true"), std::string::npos);
    ASSERT_TRUE(Pump([&] { return !row->IsOwnVisible(); }));
    const auto tens = shown();
    ASSERT_FALSE(tens.empty());
    for (const std::string& code : tens) EXPECT_EQ(code.rfind("F00.1", 0), 0u) << code;
    EXPECT_NE(Ask(socket_, "key ParamSearch {BACK}{BACK}{BACK}{BACK}{BACK}").find("\"ok\":true"),
              std::string::npos);
    ASSERT_TRUE(Pump([&] { return shown().size() == 273; }));
    EXPECT_NE(Ask(socket_, "click ParamChangedOnly").find("\"ok\":true"), std::string::npos);
    ASSERT_TRUE(Pump([&] { return shown().size() == 1; }));
    EXPECT_EQ(shown(), std::vector<std::string>{"F00.05"});
    EXPECT_NE(Ask(socket_, "click ParamChangedOnly").find("\"ok\":true"), std::string::npos);
    ASSERT_TRUE(Pump([&] { return shown().size() == 273; }));

    // The detail window of F00.05, read from the file. It is modal: what looks at it and
    // closes it is posted from another thread until it has run inside the window's loop.
    EXPECT_NE(ui::automation::RunCommand("click Detail_F00.05").find("\"ok\":true"),
              std::string::npos);
    struct Seen {
        std::atomic<bool> done{false};
        std::atomic<bool> stop{false};   // the test has seen the answer
        std::string code, help, closed;  // written on the UI thread
    };
    auto seen = std::make_shared<Seen>();
    auto inspect = [seen] {
        if (seen->done) return;
        seen->code = ui::automation::RunCommand("text MessageBox/Edit_FunctionCode");
        if (seen->code.find("\"ok\":true") == std::string::npos) return;
        seen->help = ui::automation::RunCommand("text MessageBox/Edit_HelpShow");
        seen->closed = ui::automation::RunCommand("click MessageBox/MessageBoxOKBtn");
        seen->done = true;
    };
    std::thread poster([seen, inspect] {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        // It posts until the test has seen the answer, which also keeps the loop waking.
        while (!seen->stop && std::chrono::steady_clock::now() < deadline) {
            ui::PostTask(inspect);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Answered: the box is gone once its OK button ran.
    const bool answered = Pump([&] {
        const ui::WindowBase* top = ui::detail::TopWindow();
        return seen->done && !(top && top->GetName() == "MessageBox");
    });
    seen->stop = true;
    poster.join();
    ASSERT_TRUE(answered);
    EXPECT_NE(seen->code.find("F00.05"), std::string::npos) << seen->code;
    EXPECT_NE(seen->help.find("keypad digital setting"), std::string::npos) << seen->help;
    EXPECT_NE(seen->closed.find("\"ok\":true"), std::string::npos) << seen->closed;
}

// In either font, the list's columns widen to what the rows show: no name, value or note
// of a row is cut once the values are read, and a font switch fits them again.
TEST_F(ParameterScreenTest, NoRowTextIsCutInEitherFont) {
    OpenParameters();
    StartReadAll();
    ASSERT_TRUE(Pump([&] { return Find("ReadAllParam")->IsEnabled(); })) << LineState();
    auto* list = dynamic_cast<ui::ListUI*>(Find("ParameterList"));
    std::set<std::string> rowTexts;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i));
        for (int c = 0; row && c < row->GetCount(); ++c)
            if (row->GetItemAt(c)->GetInterface("Label"))
                rowTexts.insert(row->GetItemAt(c)->GetText());
    }
    ASSERT_TRUE(rowTexts.count("Main and auxiliary combination"));
    const int normalSize = window_->Manager().GetDefaultFont().size;
    for (const char* font : {"normal", "large"}) {
        if (std::string(font) == "large") {
            ASSERT_TRUE(Clicked("fontswitch"));
            ASSERT_TRUE(
                Pump([&] { return window_->Manager().GetDefaultFont().size > normalSize; }));
        }
        const std::string cuts = Ask(socket_, "cuts");
        ASSERT_NE(cuts.find("\"ok\":true"), std::string::npos) << cuts;
        static const std::regex kCutText(R"re("text":"((?:[^"\\]|\\.)*)")re");
        for (auto it = std::sregex_iterator(cuts.begin(), cuts.end(), kCutText);
             it != std::sregex_iterator(); ++it)
            EXPECT_FALSE(rowTexts.count((*it)[1].str())) << font << ": " << (*it)[1].str();
    }
    // The value cells are wide enough for the choice the drive holds.
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* combo = dynamic_cast<ui::ComboUI*>(
            dynamic_cast<ListOption*>(list->GetItemAt(i))->GetItemAt(kRowValue));
        if (!combo || combo->GetText().size() > 26) continue;  // longer ones may be cut
        const ui::Size text =
            window_->Manager().MeasureText(combo->GetText(), combo->GetFont(), 0, 0);
        const ui::Rect& pad = combo->GetTextPadding();
        EXPECT_LE(text.cx, combo->GetFixedWidth() - pad.left - pad.right) << combo->GetText();
    }
    // The station's monitor group, built in the large font: no name of a state, value or
    // setting is cut ("Heat-sink temperature", "Frequency setpoint").
    MonitorNet* monitor = window_->Controller().MonitorAreaCommands().Area();
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(monitor->AddMonitorGroup(1, 1), 1);
    ASSERT_TRUE(Clicked("MonitorArea"));
    ASSERT_TRUE(Pump([&] { return window_->Controller().ShownPage().load() == 2; }));
    const std::string cuts = Ask(socket_, "cuts");
    ASSERT_NE(cuts.find("\"ok\":true"), std::string::npos) << cuts;
    for (const char* name : {"Heat-sink temperature", "Frequency setpoint", "Running"})
        EXPECT_EQ(cuts.find(std::string("\"") + name + "\""), std::string::npos) << cuts;
    EXPECT_EQ(cuts.find("MonitorName"), std::string::npos) << cuts;
}

// A drive that answers a little slowly, so that a read-all is still on its way when the user
// acts on the drive from the monitor page.
class ParameterScreenSlowDriveTest : public ParameterScreenTest {
  protected:
    ParameterScreenSlowDriveTest() { simArgs_ = {"--drive", "1:AV600", "--turnaround-ms", "40"}; }
};

// "Stop" during a read-all takes the requests waiting at the link: each ends as cancelled
// for the parameter page, and the batch completes with what was read and what was not.
TEST_F(ParameterScreenSlowDriveTest, AStopDuringReadAllCancelsTheRowsItTookAndTheBatchEnds) {
    OpenParameters();
    MonitorNet* monitor = window_->Controller().MonitorAreaCommands().Area();
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(monitor->AddMonitorGroup(1, 1), 1);
    StartReadAll();
    // The monitor page, the read-all going on; its blocks wait at the link.
    ASSERT_TRUE(Clicked("MonitorArea"));
    ASSERT_TRUE(Pump([&] { return window_->Controller().ShownPage().load() == kPageMonitor; }));
    LinkThread* link = App().Links().ActiveLinkThread();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(Pump([&] { return link->TransmitQueue().Count() >= 3; }));
    ASSERT_TRUE(Clicked("RunCommand1_4"));  // Stop
    ASSERT_TRUE(Pump([&] { return Find("ReadAllParam")->IsEnabled(); }))
        << "the batch waits for requests nobody will answer: "
        << dynamic_cast<ui::ProgressUI*>(Find("ParamSettingProgress"))->GetValue();
    const std::string status = Find("StatusText")->GetText();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(status, m, std::regex(R"((\d+) read, (\d+) cancelled)")))
        << status;
    EXPECT_EQ(std::stoi(m[1]) + std::stoi(m[2]), 273) << status;
    EXPECT_GT(std::stoi(m[2]), 0) << status;
    EXPECT_GT(std::stoi(m[1]), 0) << status;
}

// A drive the test can silence.
class ParameterScreenSilentDriveTest : public ParameterScreenTest {
  protected:
    ParameterScreenSilentDriveTest() {
        control_ = "/tmp/zmt-param-screen-control-" + std::to_string(::getpid()) + ".sock";
        simArgs_ = {"--drive", "1:AV600", "--control", control_};
    }
    ~ParameterScreenSilentDriveTest() override { std::remove(control_.c_str()); }
    std::string control_;
};

// "Read all" of a station that does not answer: after two requests in a row went unheard
// the batch stops for the station with one message, the rest counted as not read; a timed-
// out block is never read again register by register.
TEST_F(ParameterScreenSilentDriveTest, ReadAllOfASilentStationStopsAfterTwoRequests) {
    OpenParameters();
    // The fixture's long timeout covers a stalled drive that answers; this one does not.
    App().Links().Serial().SetReplyTimeout(100);
    ASSERT_EQ(test::SimControl(control_, "silence 1"), "ok");
    const uint64_t asked = App().Bus().Stats().Snapshot(1).requests;
    StartReadAll();
    ASSERT_TRUE(Pump([&] { return Find("ReadAllParam")->IsEnabled(); }));
    const std::string status = Find("StatusText")->GetText();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        status, m,
        std::regex(R"(Station 1 does not answer\. 0 read, (\d+) no answer, (\d+) not read)")))
        << status;
    EXPECT_EQ(std::stoi(m[1]) + std::stoi(m[2]), 273) << status;
    EXPECT_LE(std::stoi(m[1]), 20) << "two blocks of ten at most";
    // Two requests, and at most the one the link had begun when the batch stopped.
    EXPECT_LE(App().Bus().Stats().Snapshot(1).requests - asked, 3u);
}

}  // namespace
}  // namespace zmt
