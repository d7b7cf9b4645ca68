// The parameter copy of the real main window on the offscreen display, driven through the
// automation interface against three simulated AV600 drives: two parameters copied from
// station 1 to stations 2 and 3, where station 3 has been silenced and one value lies
// outside the limits; the report lists the refusal and the silent station, the read-back
// finds nothing that differs, and a read of station 2 shows the copied value.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "SimProcess.h"
#include "app/AppContext.h"
#include "app/MainFrameWnd.h"
#include "app/ParameterWindows.h"
#include "app/StudioMain.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/TextNumbers.h"
#include "netview/ZMT_485NetCard.h"
#include "param/ListOption.h"
#include "param/ParameterArea.h"
#include "ui/Controls.h"
#include "ui/automation/Answers.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    return "called_from_lib:libfontconfig.so\ncalled_from_lib:libglib-2.0.so\n"
           "race:libfontconfig.so\n";
}

namespace zmt {
namespace {

constexpr auto kWait = std::chrono::milliseconds(30000);

// One line to the simulator's control socket; answers its reply.
std::string Control(const std::string& socketPath, const std::string& line) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    std::string reply;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string out = line + "\n";
    if (::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size())) {
        char c;
        while (::read(fd, &c, 1) == 1 && c != '\n') reply += c;
    }
    ::close(fd);
    return reply;
}

bool Ok(const std::string& reply) {
    return reply.find("\"ok\":true") != std::string::npos;
}

// Takes a screenshot of `window` as `name`-en.png or -cn.png when screenshots are asked for
// (UI thread).
void Screenshot(const std::string& window, const std::string& name) {
    const char* dir = std::getenv("ZMT_SCREENSHOT_DIR");
    if (!dir) return;
    const char* lang = std::getenv("ZMT_SCREENSHOT_LANG");
    const std::string suffix = lang && std::string(lang) == "CN" ? "-cn.png" : "-en.png";
    ui::automation::RunCommand("screenshot " + std::string(dir) + "/" + name + suffix + " " +
                               window);
    // Under X11 the whole screen too, window manager and all, to look at.
    if (std::getenv("DISPLAY") && std::getenv("ZMT_SCREENSHOT_ROOT")) {
        const std::string root =
            std::string(std::getenv("ZMT_SCREENSHOT_ROOT")) + "/" + name + "-root" + suffix;
        if (std::system(("import -window root " + root).c_str()) != 0)
            std::fprintf(stderr, "import failed for %s\n", root.c_str());
    }
}

// Runs `step` (on the UI thread, inside whatever modal loop is running) every 20 ms until
// it answers true or the test gives up; answers whether it did.
bool RunInsideModal(const std::function<bool()>& step, const std::function<bool()>& pump) {
    struct Shared {
        std::atomic<bool> done{false};
        std::atomic<bool> stop{false};
    };
    auto shared = std::make_shared<Shared>();
    auto task = [shared, step] {
        if (!shared->done && step()) shared->done = true;
    };
    std::thread poster([shared, task] {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!shared->stop && std::chrono::steady_clock::now() < deadline) {
            ui::PostTask(task);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const bool ok = pump();
    shared->stop = true;
    poster.join();
    return ok && shared->done;
}

class ParameterCopyScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string bin = test::BinDir();
        control_ = "/tmp/zmt-copy-screen-" + std::to_string(::getpid()) + ".ctl";
        sim_ = std::make_unique<test::SimProcess>(
            std::vector<std::string>{"--drive", "1-3:AV600", "--control", control_});
        ASSERT_FALSE(sim_->PtyPath().empty());
        ::setenv("ZMT_SERIAL_PORTS", ("1=" + sim_->PtyPath()).c_str(), 1);
        std::string error;
        ASSERT_TRUE(ui::InitBackend(&error)) << error;
        ASSERT_TRUE(LoadLanguageResources(bin + "/DataBase/Resource.db", &error)) << error;
        // Screenshots for the documentation: ZMT_SCREENSHOT_DIR (and ZMT_SCREENSHOT_LANG=CN).
        const char* lang = std::getenv("ZMT_SCREENSHOT_LANG");
        const int language =
            lang && std::string(lang) == "CN" ? kLanguageChinese : kLanguageEnglish;
        App().SetLanguage(language);
        ui::PaintManager::SetResourcePath(SkinFolderFor(bin, language));
        ui::PaintManager::SetInstancePath(bin);
        if (!App().Rs485Card()) InstallCards(App());
        window_ = std::make_unique<MainFrameWnd>();
        ASSERT_TRUE(window_->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect));
        window_->ShowWindow(true);
        App().SetMainWindow(window_.get());
        ZMT_485NetCard* card = App().Rs485Card();
        card->SetPort(1);
        ASSERT_TRUE(card->Open()) << card->LastError();
        for (uint32_t station : {1u, 2u, 3u}) {
            auto device = std::make_unique<ProjectDevice>();
            device->entry.type = "AV600";
            device->entry.Database = "AV600.db";
            ASSERT_EQ(LoadDeviceDatabase(bin + "/DataBase/AV600.db", device.get(), &error), 1)
                << error;
            device->stationAddress = station;
            device->database->stationAddress = station;
            App().Project().Devices().push_back(std::move(device));
        }
        App().Project().SelectCurrentDevice(1);
    }
    void TearDown() override {
        if (ZMT_485NetCard* card = App().Rs485Card()) card->Close();
        App().SetMainWindow(nullptr);
        window_.reset();
        App().Project().ClearDevices();
        App().Bus().StopWorkers();
        ui::ClearSkinImageCache();
        ui::ShutdownBackend();
        sim_.reset();
        ::unlink(control_.c_str());
    }
    bool Pump(const std::function<bool()>& done) {
        return ui::MessageLoop::Instance().RunUntil(done, kWait);
    }
    ui::ControlUI* Find(const std::string& name) { return window_->Manager().FindControl(name); }
    ListOption* RowOf(const std::string& code) {
        return dynamic_cast<ListOption*>(Find("Value_" + code)->GetParent());
    }

    std::unique_ptr<test::SimProcess> sim_;
    std::unique_ptr<MainFrameWnd> window_;
    std::string control_;
};

TEST_F(ParameterCopyScreenTest, CopyToTwoStationsWithASilentOneAndARefusedValue) {
    ParameterArea* area = window_->Parameters();
    area->OpenDevice(App().Project().CurrentDevice());
    ASSERT_TRUE(Ok(ui::automation::RunCommand("click paramterArea")));
    ASSERT_TRUE(Pump([&] { return Find("Write_F00.05")->IsVisible(); }));
    // Station 1's values: F00.05 12.34 Hz (written to the drive), F00.11 outside its limits
    // as if read wrong (no drive takes it).
    ASSERT_TRUE(Ok(ui::automation::RunCommand("settext Value_F00.05 12.34")));
    ASSERT_TRUE(Ok(ui::automation::RunCommand("click Write_F00.05")));
    ASSERT_TRUE(
        Pump([&] { return RowOf("F00.05")->GetRegister() == 1234 && area->DoneCount() >= 2; }));
    RowOf("F00.11")->SetRegister(500);
    for (const char* code : {"F00.05", "F00.11"})
        ASSERT_TRUE(Ok(ui::automation::RunCommand(std::string("click Tick_") + code)));
    EXPECT_EQ(Control(control_, "silence 3"), "ok");

    // The copy window is modal: its steps are posted and run inside its loop, one per turn,
    // each once the window shows what it waits for.
    struct Script {
        std::atomic<int> step{0};
        std::atomic<bool> stop{false};
        std::string report;  // UI thread
        std::string failure;
    };
    auto script = std::make_shared<Script>();
    auto run = [script] {
        using ui::automation::RunCommand;
        switch (script->step.load()) {
            case 0:
                if (!Ok(RunCommand("settext ParamCopyWnd/StartAddressEdit 2"))) return;
                RunCommand("settext ParamCopyWnd/EndAddressEdit 3");
                RunCommand("click ParamCopyWnd/AddressAddButton");
                script->step = 1;
                return;
            case 1:
                if (RunCommand("text ParamCopyWnd/Button_ParamCopy").find("\"enabled\":false") !=
                    std::string::npos)
                    return;
                if (!Ok(RunCommand("click ParamCopyWnd/Button_ParamCopy"))) return;
                script->step = 2;
                return;
            case 2: {
                const std::string text = RunCommand("text ParamCopyWnd/ErrorOutput");
                if (text.find("differ after read-back") == std::string::npos) return;
                script->report = text;
                Screenshot("ParamCopyWnd", "param-copy");
                RunCommand("click ParamCopyWnd/close_praph_btn");
                script->step = 3;
                return;
            }
            default:
                return;
        }
    };
    std::thread poster([script, run] {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!script->stop && std::chrono::steady_clock::now() < deadline) {
            ui::PostTask(run);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ASSERT_TRUE(Ok(ui::automation::RunCommand("click ParamCopyButton")));
    const bool closed = Pump([&] { return script->step == 3; });
    script->stop = true;
    poster.join();
    ASSERT_TRUE(closed) << "step " << script->step;
    EXPECT_EQ(App().Bus().WorkMode().Get(), ModeNormal);
    // Station 2 took F00.05 and refused F00.11 (exception 3); station 3 answered nothing.
    const std::string& r = script->report;
    EXPECT_NE(r.find("Address=2, F00.11 error ErrCode is 3"), std::string::npos) << r;
    EXPECT_NE(r.find("Address=3, F00.05 no answer"), std::string::npos) << r;
    EXPECT_NE(r.find("Address=3, F00.11 no answer"), std::string::npos) << r;
    EXPECT_NE(r.find("2 stations, 2 parameters, 1 written, 3 errors, 0 differ after read-back"),
              std::string::npos)
        << r;

    // A read of station 2 shows the copied value.
    App().Project().SelectCurrentDevice(2);
    area->OpenDevice(App().Project().CurrentDevice());
    ASSERT_TRUE(Ok(ui::automation::RunCommand("click Read_F00.05")));
    ASSERT_TRUE(Pump([&] { return RowOf("F00.05")->GetItemAt(kRowValue)->GetText() == "12.34"; }));
    EXPECT_EQ(RowOf("F00.05")->GetRegister(), 1234);
}

// A range that holds a station of another type adds every station of the open device's
// type and lists the other; the list of parameters shows their values; "Cancel" during the
// run stops it and keeps the report, and once the run has ended it closes the window.
TEST_F(ParameterCopyScreenTest, ARangePastAnotherTypeAStoppedRunAndCancelClosing) {
    {
        std::string error;
        for (auto [station, type] : {std::pair<uint32_t, const char*>{4, "AV200"}, {5, "AV600"}}) {
            auto device = std::make_unique<ProjectDevice>();
            device->entry.type = type;
            device->entry.Database = std::string(type) + ".db";
            ASSERT_EQ(LoadDeviceDatabase(test::BinDir() + "/DataBase/" + type + ".db", device.get(),
                                         &error),
                      1)
                << error;
            device->stationAddress = station;
            device->database->stationAddress = station;
            App().Project().Devices().push_back(std::move(device));
        }
    }
    ParameterArea* area = window_->Parameters();
    area->OpenDevice(App().Project().CurrentDevice());
    ASSERT_TRUE(Ok(ui::automation::RunCommand("click paramterArea")));
    ASSERT_TRUE(Pump([&] { return Find("Write_F00.05")->IsVisible(); }));
    ASSERT_TRUE(Ok(ui::automation::RunCommand("settext Value_F00.05 12.34")));
    ASSERT_TRUE(Ok(ui::automation::RunCommand("click Write_F00.05")));
    ASSERT_TRUE(
        Pump([&] { return RowOf("F00.05")->GetRegister() == 1234 && area->DoneCount() >= 2; }));
    for (const char* code : {"F00.05", "F00.10"})
        ASSERT_TRUE(Ok(ui::automation::RunCommand(std::string("click Tick_") + code)));
    // Station 5 holds no drive on the line: its writes wait out their timeouts, so the run
    // is still going when "Cancel" is clicked.
    struct Script {
        std::atomic<int> step{0};
        std::atomic<bool> stop{false};
        std::string refusal, destinations, value, report, afterStop;  // UI thread
        bool stoppedWhile = false;  // the run went on when "Cancel" was clicked
    };
    auto script = std::make_shared<Script>();
    const std::string stopped = App().MessageText(kTextCopyStopped);
    auto run = [script] {
        using ui::automation::RunCommand;
        switch (script->step.load()) {
            case 0:
                if (!Ok(RunCommand("settext ParamCopyWnd/StartAddressEdit 2"))) return;
                RunCommand("settext ParamCopyWnd/EndAddressEdit 5");
                RunCommand("click ParamCopyWnd/AddressAddButton");
                script->step = 1;
                return;
            case 1: {
                // The refusal names station 4 and its type.
                const std::string text = RunCommand("text MessageBox/Edit_HelpShow");
                if (!Ok(text)) return;
                script->refusal = text;
                Screenshot("MessageBox", "param-copy-refused");
                RunCommand("click MessageBox/MessageBoxOKBtn");
                script->step = 2;
                return;
            }
            case 2:
                if (Ok(RunCommand("text MessageBox/Edit_HelpShow"))) return;
                script->value = RunCommand("text ParamCopyWnd/CopyValue_F00.05");
                // The destinations, read from the window's tree with the range fields empty.
                RunCommand("settext ParamCopyWnd/StartAddressEdit");
                RunCommand("settext ParamCopyWnd/EndAddressEdit");
                for (char c : RunCommand("tree ParamCopyWnd"))
                    if (c != ' ') script->destinations.push_back(c);
                if (!Ok(RunCommand("click ParamCopyWnd/Button_ParamCopy"))) return;
                script->step = 3;
                return;
            case 3: {
                // The run goes on: the copy window's controller says so.
                auto* copy = dynamic_cast<ParamCopyWnd*>(ui::detail::TopWindow());
                if (!copy) return;
                const auto phase = copy->Controller().GetPhase();
                if (phase == ParamCopyController::Phase::Idle) return;
                script->stoppedWhile = phase != ParamCopyController::Phase::Done;
                RunCommand("click ParamCopyWnd/Button_ParamCopyCancel");
                script->step = 4;
                return;
            }
            case 4: {
                const std::string text = RunCommand("text ParamCopyWnd/ErrorOutput");
                if (text.find("cancelled") == std::string::npos) return;
                script->report = text;
                if (auto* copy = dynamic_cast<ParamCopyWnd*>(ui::detail::TopWindow()))
                    script->afterStop =
                        copy->Controller().GetPhase() == ParamCopyController::Phase::Done
                            ? "done"
                            : "not done";
                Screenshot("ParamCopyWnd", "param-copy-stopped");
                RunCommand("click ParamCopyWnd/Button_ParamCopyCancel");
                script->step = 5;
                return;
            }
            default:
                return;
        }
    };
    std::thread poster([script, run] {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!script->stop && std::chrono::steady_clock::now() < deadline) {
            ui::PostTask(run);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ASSERT_TRUE(Ok(ui::automation::RunCommand("click ParamCopyButton")));
    // The second "Cancel" closed the window: the modal loop of the copy has returned.
    const bool closed = Pump([&] {
        const ui::WindowBase* top = ui::detail::TopWindow();
        return script->step == 5 && !(top && top->GetName() == "ParamCopyWnd");
    });
    script->stop = true;
    poster.join();
    ASSERT_TRUE(closed) << "step " << script->step;
    EXPECT_EQ(App().Bus().WorkMode().Get(), ModeNormal);
    EXPECT_NE(script->refusal.find("4 (AV200)"), std::string::npos) << script->refusal;
    // 2, 3 and 5 were added; 4 was not.
    for (const char* added : {"\"text\":\"2\"", "\"text\":\"3\"", "\"text\":\"5\""})
        EXPECT_NE(script->destinations.find(added), std::string::npos) << script->destinations;
    EXPECT_EQ(script->destinations.find("\"text\":\"4\""), std::string::npos)
        << script->destinations;
    EXPECT_NE(script->value.find("12.34"), std::string::npos) << script->value;
    // The stopped run kept its report, which closes with the stop and the summary, and the
    // window stayed open, ready for another run.
    EXPECT_NE(script->report.find("3 stations, 2 parameters"), std::string::npos) << script->report;
    EXPECT_NE(script->report.find(stopped), std::string::npos) << script->report;
    EXPECT_TRUE(script->stoppedWhile);
    EXPECT_EQ(script->afterStop, "done");
}

TEST_F(ParameterCopyScreenTest, ExportChangeImportTheDifferenceAndWriteItBack) {
    using ui::automation::RunCommand;
    ParameterArea* area = window_->Parameters();
    area->OpenDevice(App().Project().CurrentDevice());
    ASSERT_TRUE(Ok(RunCommand("click paramterArea")));
    ASSERT_TRUE(Pump([&] { return Find("ReadAllParam")->IsVisible(); }));
    ASSERT_TRUE(Ok(RunCommand("click ReadAllParam")));
    ASSERT_TRUE(Pump([&] { return Find("ReadAllParam")->IsEnabled() && area->DoneCount() > 0; }));
    const uint16_t saved = static_cast<uint16_t>(RowOf("F00.05")->GetRegister());

    // Export: the file dialog is answered with a name without the extension.
    const std::string base = "/tmp/zmt-copy-screen-" + std::to_string(::getpid());
    ui::automation::SetPendingAnswer(base);
    ASSERT_TRUE(Ok(RunCommand("click SaveParameters")));
    ASSERT_TRUE(Pump([&] { return !ui::automation::HasPendingAnswer(); }));
    ASSERT_TRUE(Pump([&] { return ::access((base + ".parameters").c_str(), R_OK) == 0; }));

    // The drive changes: F00.05 becomes 20.00 Hz.
    ASSERT_TRUE(Ok(RunCommand("settext Value_F00.05 20.00")));
    ASSERT_TRUE(Ok(RunCommand("click Write_F00.05")));
    ASSERT_TRUE(Pump([&] { return RowOf("F00.05")->GetRegister() == 2000; }));

    // Import: only F00.05 differs from the drive; it alone is taken over.
    ui::automation::SetPendingAnswer(base + ".parameters");
    ASSERT_TRUE(Ok(RunCommand("click OpenDataBase")));
    std::string differences;
    bool toggled = false;  // UI thread
    const bool confirmed = RunInsideModal(
        [&] {
            // Clicks run after the command: the toggle first, the rest on a later turn.
            const std::string count = RunCommand("text ParameterImportWnd/DifferenceCount");
            if (!Ok(count) || count.find("\"text\":\"\"") != std::string::npos) return false;
            if (!toggled) {
                RunCommand("click ParameterImportWnd/ShowDifferencesOnly");
                toggled = true;
                return false;
            }
            differences = count;
            Screenshot("ParameterImportWnd", "param-import");
            RunCommand("click ParameterImportWnd/Confirm");
            return true;
        },
        [&] {
            // Confirmed: the window has closed after "Confirm" ran.
            return Pump([&] {
                const ui::WindowBase* top = ui::detail::TopWindow();
                return !differences.empty() && !(top && top->GetName() == "ParameterImportWnd");
            });
        });
    ASSERT_TRUE(confirmed);
    EXPECT_NE(differences.find("\"1 / 273\""), std::string::npos) << differences;
    // The page keeps all its rows; F00.05 holds the file's value.
    auto* list = dynamic_cast<ui::ListUI*>(Find("ParameterList"));
    EXPECT_EQ(list->GetCount(), 273);
    EXPECT_EQ(RowOf("F00.05")->GetRegister(), saved);

    // "Write all" writes the imported value alone (the other rows hold what was read before
    // the import); the drive holds the file's value again.
    ASSERT_TRUE(Ok(RunCommand("click WriteAllParam")));
    ASSERT_TRUE(Pump([&] { return Find("ReadAllParam")->IsEnabled() && area->DoneCount() == 1; }));
    EXPECT_EQ(area->Maximum(), 1);
    EXPECT_EQ(area->Summary().written, 1);
    RowOf("F00.05")->SetRegister(0);
    ASSERT_TRUE(Ok(RunCommand("click Read_F00.05")));
    ASSERT_TRUE(Pump([&] { return RowOf("F00.05")->GetRegister() == saved; }));
    ::unlink((base + ".parameters").c_str());
}

}  // namespace
}  // namespace zmt
