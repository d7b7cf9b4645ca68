// bench-param-copy [--parameters N]: the parameter copy through the program against the
// drive simulator at 115200 baud with line timing: N parameters (default 100) of station 1
// copied to stations 2-11 with read-back (N x 10 writes and as many reads), timed from the click on
// "Copy" to the summary in the report, beside the line's own time for those exchanges. The main
// window runs on the offscreen display.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "../../tests/comm/SimProcess.h"
#include "app/AppContext.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "data/DeviceDatabaseLoader.h"
#include "netview/ZMT_485NetCard.h"
#include "param/ListOption.h"
#include "param/ParameterArea.h"
#include "ui/Controls.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/MessageLoop.h"

using namespace zmt;
using BenchClock = std::chrono::steady_clock;

namespace {

// The simulator hosts stations 1 to kDestinations + 1, so the copy targets are stations 2 to 11,
// ten writes and ten read-backs per ticked parameter.
constexpr int kDestinations = 10;
constexpr int kBaud = 115200;
// Characters on the line per exchange (10 bits each): request, 3.5 characters of silence,
// reply, 3.5 again before the next request. A write echo has 8 bytes, a one-register read
// reply 7.
constexpr double kWriteChars = 8 + 3.5 + 8 + 3.5;
// One parameter on one station costs kWriteChars 23 plus kReadChars 22, which is 45 characters; at
// 115200 baud a 10-bit character lasts about 0.0868 ms, so that is about 3.9 ms of line time.
constexpr double kReadChars = 8 + 3.5 + 7 + 3.5;

// Finds the fragment "ok":true anywhere in the automation reply; any reply without it, an empty
// one included, counts as a failure.
bool Ok(const std::string& reply) {
    return reply.find("\"ok\":true") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    int kParameters = 100;
    // Only the exact two-argument form is read. atoi gives 0 for text that is not a number, and
    // the range check below rejects 0.
    if (argc == 3 && std::string(argv[1]) == "--parameters") kParameters = std::atoi(argv[2]);
    // The upper bound also limits the row loop below, which reads list rows 0 to N-1. Any argument
    // count other than 1 or 3 exits with 2.
    if (kParameters < 1 || kParameters > 273 || (argc != 1 && argc != 3)) {
        std::fprintf(stderr, "usage: bench-param-copy [--parameters 1..273]\n");
        return 2;
    }
    // Overwrite flag 0 keeps values already set in the environment; the port map below uses 1
    // because it must point at this run's simulator.
    std::string bin = ProgramFolder();
    ::setenv("ZMT_BIN_DIR", bin.c_str(), 0);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The drive range "1-11" is built from kDestinations. An empty pty path means the simulator
    // did not start.
    test::SimProcess sim({"--baud", std::to_string(kBaud), "--line-timing", "--drive",
                          "1-" + std::to_string(kDestinations + 1) + ":AV600"});
    if (sim.PtyPath().empty()) {
        std::fprintf(stderr, "bench-param-copy: the simulator did not start\n");
        return 1;
    }
    ::setenv("ZMT_SERIAL_PORTS", ("1=" + sim.PtyPath()).c_str(), 1);
    std::string error;
    if (!ui::InitBackend(&error) || !LoadLanguageResources(bin + "/DataBase/Resource.db", &error)) {
        std::fprintf(stderr, "bench-param-copy: %s\n", error.c_str());
        return 1;
    }
    App().SetLanguage(kLanguageEnglish);
    ui::PaintManager::SetResourcePath(SkinFolderFor(bin, kLanguageEnglish));
    ui::PaintManager::SetInstancePath(bin);
    InstallCards(App());
    auto window = std::make_unique<MainFrameWnd>();
    if (!window->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect)) return 1;
    window->ShowWindow(true);
    App().SetMainWindow(window.get());
    ZMT_485NetCard* card = App().Rs485Card();
    card->SetPort(1);
    card->SetBaudRate(kBaud);
    if (!card->Open()) {
        std::fprintf(stderr, "bench-param-copy: %s\n", card->LastError().c_str());
        return 1;
    }
    // Adds one device per station, 1 to 11, each with a database loaded from AV600.db. A result
    // other than 1 ends the run. The station is set on both the device and its database.
    for (uint32_t station = 1; station <= kDestinations + 1; ++station) {
        auto device = std::make_unique<ProjectDevice>();
        device->entry.type = "AV600";
        device->entry.Database = "AV600.db";
        if (LoadDeviceDatabase(bin + "/DataBase/AV600.db", device.get(), &error) != 1) return 1;
        device->stationAddress = station;
        device->database->stationAddress = station;
        App().Project().Devices().push_back(std::move(device));
    }
    App().Project().SelectCurrentDevice(1);
    window->Parameters()->OpenDevice(App().Project().CurrentDevice());
    // The first rows, with their defaults (a fresh list holds them).
    auto* list = dynamic_cast<ui::ListUI*>(window->Manager().FindControl("ParameterList"));
    // Ticks the checkbox of each of the first N rows, so those parameters are the ones copied.
    for (int i = 0; i < kParameters; ++i) {
        auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i));
        dynamic_cast<ui::OptionUI*>(row->GetItemAt(kRowCheckBox))->Selected(true, false);
    }

    // Shared by the poster thread and the UI tasks. Only the UI tasks move step from 0 to 3 and
    // write the times and the report; main sets stop. Each posted copy of run holds the
    // shared_ptr.
    struct Script {
        std::atomic<int> step{0};
        std::atomic<bool> stop{false};
        BenchClock::time_point start, end;
        std::string report;
    };
    auto script = std::make_shared<Script>();
    auto run = [script] {
        using ui::automation::RunCommand;
        // Each call does at most one step and then returns. Because run is posted every 2 ms, a
        // step that is not ready yet is retried on the next post. Step 0 retries until settext
        // succeeds, which is when the copy window exists, and then adds the address range 2 to 11.
        switch (script->step.load()) {
            case 0:
                if (!Ok(RunCommand("settext ParamCopyWnd/StartAddressEdit 2"))) return;
                RunCommand("settext ParamCopyWnd/EndAddressEdit " +
                           std::to_string(kDestinations + 1));
                RunCommand("click ParamCopyWnd/AddressAddButton");
                script->step = 1;
                return;
            case 1:
                // The start time is taken just before the click, so the measurement covers the
                // whole copy.
                script->start = BenchClock::now();
                RunCommand("click ParamCopyWnd/Button_ParamCopy");
                script->step = 2;
                return;
            case 2: {
                const std::string text = RunCommand("text ParamCopyWnd/ErrorOutput");
                // The summary is the only sign that the copy has ended. The end time is taken on
                // the first poll that finds it, so it can be up to about one 2 ms poll late.
                if (text.find("differ after read-back") == std::string::npos) return;
                script->end = BenchClock::now();
                script->report = text;
                // Reaching step 3 ends the RunUntil in main.
                RunCommand("click ParamCopyWnd/close_praph_btn");
                script->step = 3;
                return;
            }
            default:
                return;
        }
    };
    std::thread poster([script, run] {
        while (!script->stop) {
            ui::PostTask(run);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Opens the parameter area, waits up to 10 s for ParamCopyButton to become visible, and then
    // clicks it. That opens the ParamCopyWnd that step 0 waits for.
    ui::automation::RunCommand("click paramterArea");
    ui::MessageLoop::Instance().RunUntil(
        [&] { return window->Manager().FindControl("ParamCopyButton")->IsVisible(); },
        std::chrono::seconds(10));
    ui::automation::RunCommand("click ParamCopyButton");
    const bool done = ui::MessageLoop::Instance().RunUntil([&] { return script->step == 3; },
                                                           std::chrono::minutes(2));
    // The poster is stopped and joined before the window and backend are torn down, so it posts
    // nothing more. The teardown happens whether or not the copy finished.
    script->stop = true;
    poster.join();
    card->Close();
    App().SetMainWindow(nullptr);
    window.reset();
    App().Bus().StopWorkers();
    ui::ShutdownBackend();
    if (!done) {
        // The step shows where it stalled: 0 means the copy window never answered, 2 means no
        // summary appeared.
        std::fprintf(stderr, "bench-param-copy: the copy did not end (step %d)\n",
                     script->step.load());
        return 1;
    }
    // Example with the defaults: 100 × 10 = 1000 exchanges, charMs = 0.0868, lineMs = 1000 × 45 ×
    // 0.0868 ≈ 3906 ms.
    const int exchanges = kParameters * kDestinations;
    const double charMs = 10.0 * 1000.0 / kBaud;
    const double lineMs = exchanges * (kWriteChars + kReadChars) * charMs;
    const double tookMs =
        std::chrono::duration<double, std::milli>(script->end - script->start).count();
    // Prints 90 characters of the report, starting 4 before the last "stations", or "?" if the
    // word is absent. The summary > 4 guard keeps the start at 0 or above.
    const size_t summary = script->report.rfind("stations");
    std::printf("report: %s\n",
                summary == std::string::npos
                    ? "?"
                    : script->report.substr(summary > 4 ? summary - 4 : 0, 90).c_str());
    std::printf(
        "param copy: %d writes + %d read-backs at %d baud: %.0f ms, line %.0f ms, "
        "%.2fx the line's time\n",
        exchanges, exchanges, kBaud, tookMs, lineMs, tookMs / lineMs);
    return 0;
}
