// bench-project: the main window on the offscreen display (or X11 with --x11). Writes a
// project of 50 devices of the shipped types (AV600, AV200 and KS300 in turn) with the
// parameter area open and 10 monitor groups, then times loading it: from the load until
// the main window's first frame with every card. The last line reads
// "project: load 50 devices X ms (median of N)".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/MainFrameWnd.h"
#include "app/ProjectCommands.h"
#include "app/StudioMain.h"
#include "bench/app/BenchProgram.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ResourceTexts.h"
#include "netview/NetBus.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

using namespace zmt;
using namespace zmt::bench;

namespace {

constexpr int kRounds = 7;
constexpr int kDevices = 50;
constexpr int kMonitorGroups = 10;

// Device i gets type i % 3 (AV600, AV200, KS300, then again) and address i + 1, so addresses run 1
// to 50. Only KS300 is marked servo. The monitor groups sit on addresses 1, 6, …, 46.
ProjectArrangement BigPlant(int language) {
    struct Type {
        const char* name;
        const char* picture;
        const char* database;
        bool servo;
    };
    const Type types[] = {{"AV600", "device_av600.png", "AV600.db", false},
                          {"AV200", "device_av200.png", "AV200.db", false},
                          {"KS300", "device_ks300.png", "KS300.db", true}};
    ProjectArrangement a;
    a.language = language;
    for (int i = 0; i < kDevices; ++i) {
        const Type& t = types[i % 3];
        a.devices.push_back({t.servo, t.name, i + 1, t.picture, t.database});
    }
    a.parameterAreaAddress = 1;
    for (int i = 0; i < kMonitorGroups; ++i) a.monitorAddresses.push_back(i * 5 + 1);
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    if (!StartProgramUi("bench-project", argc, argv)) return 1;
    std::string error;
    const std::string file =
        (std::filesystem::temp_directory_path() / "zmt-bench-project.ZMTProj").string();
    // The project is written once, loaded kRounds times, and then removed.
    if (!ProjectWriter::Save(BigPlant(App().GetLanguage()), file, nullptr, &error)) {
        std::fprintf(stderr, "bench-project: %s\n", error.c_str());
        return 1;
    }
    std::vector<double> loads;
    {
        MainFrameWnd window;
        if (!window.Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect)) return 1;
        window.ShowWindow(true);
        App().SetMainWindow(&window);
        auto& loop = ui::MessageLoop::Instance();
        // Runs the loop for 200 ms with a predicate that is never true, so the window settles
        // before the first round.
        loop.RunUntil([] { return false; }, std::chrono::milliseconds(200));
        NetBus* bus = window.Controller().Bus().BusView();
        for (int round = 0; round < kRounds; ++round) {
            // Each round starts from an empty bus. The following 50 ms of loop let the removal's
            // repaints pass before the paint count is sampled.
            window.Controller().RemoveAllDevices();
            loop.RunUntil([] { return false; }, std::chrono::milliseconds(50));
            // The count is sampled before the load. The round ends only on a paint newer than this
            // one while all 50 cards are on the bus, with a 20 s limit.
            const uint64_t paints = window.PaintCount();
            const BenchClock::time_point start = BenchClock::now();
            const bool loaded = window.Controller().Projects().LoadProjectFile(file);
            window.Controller().Projects().FinishProjectChange();
            const bool painted = loop.RunUntil(
                [&] { return bus->CardCount() == kDevices && window.PaintCount() > paints; },
                std::chrono::seconds(20));
            if (!loaded || !painted) {
                std::fprintf(stderr, "bench-project: round %d did not finish\n", round);
                return 1;
            }
            loads.push_back(Ms(BenchClock::now() - start));
            std::printf("round %d: load %d devices %.1f ms\n", round, kDevices, loads.back());
        }
        App().SetMainWindow(nullptr);
        window.DestroyWindow();
    }
    std::filesystem::remove(file);
    StopProgramUi();
    // Sorting the 7 times makes index 3 the median.
    std::sort(loads.begin(), loads.end());
    std::printf("project: load %d devices %.1f ms (median of %d)\n", kDevices,
                loads[loads.size() / 2], kRounds);
    return 0;
}
