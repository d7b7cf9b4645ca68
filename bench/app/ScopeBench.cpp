// bench-scope: complete oscilloscope runs through the program (the main window on the
// offscreen display, "StartSample" clicked through the automation commands) against
// zmt-drive-sim with the line's own timing, at 115200 and 19200 baud. Each run is timed
// from the click to the first frame that shows the new chart, and compared with the time
// the line itself needs for the run's 157 exchanges (request and answer bytes, ten bits a
// byte, and the silence of 3.5 characters RTU keeps before and after each frame). Prints
// one line per baud rate: "scope run at B baud: X ms, line Y ms, Z x". Each baud rate runs
// in a process of its own (`--baud B`), as the program would.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "scope/ScopePage.h"
#include "tests/comm/SimProcess.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/MessageLoop.h"

using namespace zmt;
using BenchClock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 5;

double Ms(BenchClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

constexpr int kExchanges = 157;
// Bytes on the line for one complete run: per exchange the 8-byte request and the answer
// (a write's 8-byte echo, 5 + 2 for the block register, 5 + 20 for a block of samples).
int RunLineBytes() {
    const int write = 8 + 8, readOne = 8 + 7, readBlock = 8 + 25;
    return 6 * write + 25 * (write + readOne + 4 * readBlock) + write;
}
// The silence around every frame: 3.5 characters before the answer and after it.
constexpr double kGapCharsPerExchange = 7.0;

bool Measure(int baud, std::vector<double>& out, std::string& error) {
    test::SimProcess sim({"--drive", "1:AV600", "--baud", std::to_string(baud), "--line-timing"});
    if (sim.PtyPath().empty()) return error = "the simulator did not start", false;
    auto window = std::make_unique<MainFrameWnd>();
    if (!window->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect))
        return error = "no main window", false;
    window->ShowWindow(true);
    App().SetMainWindow(window.get());
    App().Links().Serial().SetDevicePath(sim.PtyPath());
    App().Links().Serial().Settings().baudRate = baud;
    if (!App().Links().Serial().Open()) return error = App().Links().Serial().LastError(), false;
    auto& loop = ui::MessageLoop::Instance();
    ui::automation::RunCommand("click ShowWaveArea");
    // 10000 samples a second: the drive has recorded the run before its blocks are read, so
    // what is timed is the exchange.
    ui::automation::RunCommand("settext SampleBaudRate 10000");
    loop.RunUntil([] { return false; }, std::chrono::milliseconds(200));
    ScopePage* page = window->Scope();
    bool ok = page != nullptr;
    for (int i = 0; ok && i < kRounds + 1; ++i) {
        auto before = page->CurrentRun();
        const auto t0 = BenchClock::now();
        ui::automation::RunCommand("click StartSample");
        ok = loop.RunUntil([&] { return page->CurrentRun() != before; },
                           std::chrono::milliseconds(60000));
        window->PaintNow();
        if (ok && i > 0) out.push_back(Ms(BenchClock::now() - t0));  // the first one warms up
    }
    if (!ok) error = "a run did not complete";
    App().Links().Serial().Close();
    App().SetMainWindow(nullptr);
    window.reset();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Without --baud: one process per baud rate.
    int baud = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--baud") == 0) baud = std::atoi(argv[i + 1]);
    if (baud == 0) {
        int status = 0;
        for (const char* b : {"115200", "19200"}) {
            std::vector<char*> args{argv[0], const_cast<char*>("--baud"), const_cast<char*>(b)};
            for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
            args.push_back(nullptr);
            pid_t pid = -1;
            int child = 1;
            if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0 ||
                waitpid(pid, &child, 0) < 0 || !WIFEXITED(child) || WEXITSTATUS(child) != 0)
                status = 1;
        }
        return status;
    }
    bool x11 = false;
    for (int i = 1; i < argc; ++i) x11 |= std::strcmp(argv[i], "--x11") == 0;
    if (!x11) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    const std::string bin = test::BinDir();
    if (!ui::InitBackend(&error) || !LoadLanguageResources(bin + "/DataBase/Resource.db", &error)) {
        std::fprintf(stderr, "bench-scope: %s\n", error.c_str());
        return 1;
    }
    App().SetLanguage(kLanguageEnglish);
    ui::PaintManager::SetResourcePath(SkinFolderFor(bin, kLanguageEnglish));
    std::vector<double> runs;
    const bool ok = Measure(baud, runs, error);
    App().StopWorkers();
    ui::ClearSkinImageCache();
    ui::ShutdownBackend();
    if (!ok) {
        std::fprintf(stderr, "bench-scope: %d baud: %s\n", baud, error.c_str());
        return 1;
    }
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    const double charMs = 10.0 * 1000.0 / baud;
    const double bytesOnly = RunLineBytes() * charMs;
    const double line = bytesOnly + kExchanges * kGapCharsPerExchange * charMs;
    std::printf(
        "scope run at %d baud: %.0f ms (best %.0f), line %.0f ms, %.2f x (bytes alone %.0f ms, "
        "%.2f x)\n",
        baud, median, runs.front(), line, median / line, bytesOnly, median / bytesOnly);
    std::fflush(stdout);
    return 0;
}
