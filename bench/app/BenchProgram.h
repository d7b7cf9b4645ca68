#pragma once
// What the benchmarks of the main window share: starting the program's UI (the offscreen
// display, or X11 with --x11), ending it, and the arithmetic of the figures.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/StudioMain.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ResourceTexts.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt::bench {

using BenchClock = std::chrono::steady_clock;

// The line's own time, as the simulator keeps it with --line-timing: ten bits a character,
// the silence that ends each frame (3.5 characters up to 19200 baud, a fixed 1.75 ms above)
// and the simulated drive's answer delay (zmt-drive-sim's default).
inline constexpr double kDriveAnswerMs = 3.0;
inline double FrameSilenceMs(int baud) {
    return baud <= 19200 ? 3.5 * 10.0 * 1000.0 / baud : 1.75;
}
// One exchange reading `registers` registers: the 8-byte request, the 5 + 2n byte answer,
// both frames' silences and the drive's delay.
inline double ReadExchangeMs(int baud, int registers) {
    return (8 + 5 + 2 * registers) * 10.0 * 1000.0 / baud + 2 * FrameSilenceMs(baud) +
           kDriveAnswerMs;
}

inline double Ms(BenchClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Loads the texts, points the UI library at the program's folder and skin and starts the
// back end; false, with a line on stderr under `name`, when something is missing.
inline bool StartProgramUi(const char* name, int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--x11") != 0) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    ui::PaintManager::SetInstancePath(ProgramFolder());
    bool ok = LoadLanguageResources(ResourceDatabasePath(), &error);
    if (ok) {
        ui::PaintManager::SetResourcePath(SkinFolderFor(ProgramFolder(), App().GetLanguage()));
        ok = ui::InitBackend(&error);
    }
    if (!ok) std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return ok;
}

// Ends the workers and the back end once every window is gone.
inline void StopProgramUi() {
    App().Bus().StopWorkers();
    ui::ClearSkinImageCache();
    ui::ShutdownBackend();
}

}  // namespace zmt::bench
