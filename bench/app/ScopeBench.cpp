// bench-scope: complete oscilloscope runs through the program (the main window on the
// offscreen display, "StartSample" clicked through the automation commands) against
// zmt-drive-sim with the line's own timing, at 115200 and 19200 baud. Each run is timed
// from the click to the first frame that shows the new chart, and compared with the time
// the line itself needs for the run's 157 exchanges (request and answer bytes, ten bits a
// byte, the silence that ends each frame (3.5 characters up to 19200 baud, 1.75 ms above)
// and the simulated drive's own answer delay of 3 ms). Prints
// one line per baud rate: "scope run at B baud: X ms, line Y ms, Z x". Each baud rate runs
// in a process of its own (`--baud B`), as the program would.
//
// Then the same runs over CAN (the simulated adapter at 1000 kbit/s, `--medium can`) and
// USB (the simulated device, `--medium usb`), which read one register a request: 1057
// exchanges a run. Printed per medium with the time per exchange, for CAN beside the
// adapter's own round trip.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AppContext.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "bench/app/BenchProgram.h"
#include "comm/CanLink.h"
#include "scope/ScopePage.h"
#include "tests/comm/SimProcess.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/MessageLoop.h"

using namespace zmt;
using zmt::bench::FrameSilenceMs;
using zmt::bench::kDriveAnswerMs;
using BenchClock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 5;

double Ms(BenchClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

constexpr int kExchanges = 157;
// Over CAN and USB: a channel block is ten reads of one register.
constexpr int kSingleReadExchanges = 6 + 25 * (2 + 40) + 1;
constexpr int32_t kCanKbps = 1000;

enum class Medium { Rs485, Can, Usb };

std::string SocketPath(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zmt-bench-scope-" + name + "-" +
           std::to_string(::getpid()) + ".sock";
}
// Bytes on the line for one complete run: per exchange the 8-byte request and the answer
// (a write's 8-byte echo, 5 + 2 for the block register, 5 + 20 for a block of samples).
int RunLineBytes() {
    const int write = 8 + 8, readOne = 8 + 7, readBlock = 8 + 25;
    return 6 * write + 25 * (write + readOne + 4 * readBlock) + write;
}

bool Measure(Medium medium, int baud, std::vector<double>& out, std::string& error) {
    const std::string line = medium == Medium::Can   ? SocketPath("can")
                             : medium == Medium::Usb ? SocketPath("usb")
                                                     : std::string();
    const std::vector<std::string> args =
        medium == Medium::Rs485 ? std::vector<std::string>{"--drive", "1:AV600", "--baud",
                                                           std::to_string(baud), "--line-timing"}
                                : std::vector<std::string>{"--drive", "1:AV600"};
    const std::vector<std::string> on =
        medium == Medium::Can   ? std::vector<std::string>{"--can", line}
        : medium == Medium::Usb ? std::vector<std::string>{"--usb", line}
                                : std::vector<std::string>{"--pty"};
    test::SimProcess sim(args, on);
    if (sim.PtyPath().empty()) return error = "the simulator did not start", false;
    auto window = std::make_unique<MainFrameWnd>();
    if (!window->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect))
        return error = "no main window", false;
    window->ShowWindow(true);
    App().SetMainWindow(window.get());
    if (!App().CanCard()) InstallCards(App());
    if (medium == Medium::Can) {
        CanLink& can = App().Links().Can();
        App().Links().SetCommCardType(kCardCan);
        can.SetAdapter("sim:" + line);
        can.SetCanType(kCanTypeUsbCan2);
        can.SetBaudRate(kCanKbps);
        if (!can.Open()) return error = can.LastError(), false;
    } else if (medium == Medium::Usb) {
        App().Links().SetCommCardType(kCardUsb);
        App().Links().Usb().SetDevice("sim:" + line);
        if (!App().Links().Usb().Open()) return error = App().Links().Usb().LastError(), false;
    } else {
        App().Links().Serial().SetDevicePath(sim.PtyPath());
        App().Links().Serial().Settings().baudRate = baud;
        if (!App().Links().Serial().Open())
            return error = App().Links().Serial().LastError(), false;
    }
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
    if (medium == Medium::Can) {
        App().Links().Can().Close();
    } else if (medium == Medium::Usb) {
        App().Links().Usb().Close();
    } else {
        App().Links().Serial().Close();
    }
    App().Links().SetCommCardType(kCardRs485);
    App().SetMainWindow(nullptr);
    window.reset();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Without --baud or --medium: one process per baud rate, then one per medium.
    int baud = 0;
    Medium medium = Medium::Rs485;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--baud") == 0) baud = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--medium") == 0) {
            if (std::strcmp(argv[i + 1], "can") == 0)
                medium = Medium::Can;
            else if (std::strcmp(argv[i + 1], "usb") == 0)
                medium = Medium::Usb;
        }
    }
    if (baud == 0 && medium == Medium::Rs485) {
        int status = 0;
        const std::pair<const char*, const char*> runs[] = {
            {"--baud", "115200"}, {"--baud", "19200"}, {"--medium", "can"}, {"--medium", "usb"}};
        for (const auto& [option, value] : runs) {
            std::vector<char*> args{argv[0], const_cast<char*>(option), const_cast<char*>(value)};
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
    const bool ok = Measure(medium, baud, runs, error);
    App().Bus().StopWorkers();
    ui::ClearSkinImageCache();
    ui::ShutdownBackend();
    const char* mediumName = medium == Medium::Can ? "CAN" : medium == Medium::Usb ? "USB" : "";
    if (!ok) {
        if (medium == Medium::Rs485)
            std::fprintf(stderr, "bench-scope: %d baud: %s\n", baud, error.c_str());
        else
            std::fprintf(stderr, "bench-scope: %s: %s\n", mediumName, error.c_str());
        return 1;
    }
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    if (medium != Medium::Rs485) {
        const double perExchange = median / kSingleReadExchanges;
        std::printf("scope run over %s (%s): %.0f ms (best %.0f), %d exchanges, %.3f ms each",
                    mediumName,
                    medium == Medium::Can ? "simulated adapter, 1000 kbit/s" : "simulated device",
                    median, runs.front(), kSingleReadExchanges, perExchange);
        if (medium == Medium::Can) {
            // The adapter's own round trip, measured on a simulator of its own.
            const std::string line = SocketPath("can-own");
            test::SimProcess sim({"--drive", "1:AV600"}, {"--can", line});
            const auto own = sim.PtyPath() == line
                                 ? CanAdapterRoundTripMs("sim:" + line, kCanTypeUsbCan2, kCanKbps,
                                                         MakeReadRequest(1, 0x0187, 1), 1000, 100)
                                 : std::nullopt;
            if (own)
                std::printf("; the adapter's own round trip %.3f ms, %.2f x", *own,
                            perExchange / *own);
        }
        std::printf("\n");
        std::fflush(stdout);
        return 0;
    }
    const double charMs = 10.0 * 1000.0 / baud;
    const double bytesOnly = RunLineBytes() * charMs;
    const double line = bytesOnly + kExchanges * (2 * FrameSilenceMs(baud) + kDriveAnswerMs);
    std::printf(
        "scope run at %d baud: %.0f ms (best %.0f), line %.0f ms, %.2f x (bytes alone %.0f ms, "
        "%.2f x)\n",
        baud, median, runs.front(), line, median / line, bytesOnly, median / bytesOnly);
    std::fflush(stdout);
    return 0;
}
