// bench-monitor: the program's monitor page against zmt-drive-sim at 115200 baud with line
// timing (the main window on the offscreen display, the RS-485 link to the simulator's
// pseudo-terminal).
//
// 1. Refresh rate: one drive monitored, five values ticked, the monitor page shown. Counts
//    the values the UI thread shows for the first of them (its trend samples) over 10 s and
//    compares the rate with the line's own limit: one sweep is the state word and the five
//    values, each exchange 8 request bytes, 3.5 characters of silence, 7 reply bytes and
//    3.5 characters of silence before the next request, 10 bits a character.
// 2. CPU: five drives monitored, five values each; the process's CPU time over 10 s.
//
// The last two lines read "monitor: refresh X Hz of Y Hz line limit (Z x)" and
// "monitor: CPU with five drives P % of one core".

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "data/DeviceDatabaseLoader.h"
#include "monitor/MonitorNet.h"
#include "tests/comm/SimProcess.h"
#include "ui/Controls.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/MessageLoop.h"

using namespace zmt;
using BenchClock = std::chrono::steady_clock;

namespace {

constexpr int kBaud = 115200;
constexpr int kValues = 5;
constexpr int kSeconds = 10;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Pump(std::chrono::milliseconds ms) {
    ui::MessageLoop::Instance().RunUntil([] { return false; }, ms);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds ms) {
    return ui::MessageLoop::Instance().RunUntil(done, ms);
}

bool AddDevice(const std::string& bin, int station, const char* type) {
    auto device = std::make_unique<ProjectDevice>();
    device->stationAddress = station;
    std::string error;
    if (LoadDeviceDatabase(bin + "/DataBase/" + type + ".db", device.get(), &error) != 1) {
        std::fprintf(stderr, "bench-monitor: %s\n", error.c_str());
        return false;
    }
    device->database->stationAddress = station;
    std::lock_guard<std::recursive_mutex> lock(App().Project().DeviceListLock());
    App().Project().Devices().push_back(std::move(device));
    return true;
}

// Ticks the first five values of station `s` through the automation interface.
void TickValues(int s) {
    for (int i = 0; i < kValues; ++i)
        ui::automation::RunCommand("click MonitorPoll" + std::to_string(s) + "_" +
                                   std::to_string(i));
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string bin = test::BinDir();
    test::SimProcess sim({"--baud", std::to_string(kBaud), "--line-timing", "--drive", "1-3:AV600",
                          "--drive", "4:AV200", "--drive", "5:KS300"});
    if (sim.PtyPath().empty()) {
        std::fprintf(stderr, "bench-monitor: the simulator did not start\n");
        return 1;
    }
    std::string error;
    if (!ui::InitBackend(&error) || !LoadLanguageResources(bin + "/DataBase/Resource.db", &error)) {
        std::fprintf(stderr, "bench-monitor: %s\n", error.c_str());
        return 1;
    }
    App().SetLanguage(kLanguageEnglish);
    ui::PaintManager::SetResourcePath(SkinFolderFor(bin, kLanguageEnglish));
    auto* window = new MainFrameWnd();
    if (!window->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect)) return 1;
    window->ShowWindow(true);
    App().SetMainWindow(window);

    const char* types[] = {"AV600", "AV600", "AV600", "AV200", "KS300"};
    for (int s = 1; s <= 5; ++s)
        if (!AddDevice(bin, s, types[s - 1])) return 1;
    App().Links().Serial().SetDevicePath(sim.PtyPath());
    App().Links().Serial().Settings().baudRate = kBaud;
    if (!App().Links().Serial().Open()) {
        std::fprintf(stderr, "bench-monitor: %s\n", App().Links().Serial().LastError().c_str());
        return 1;
    }
    MonitorNet* area = window->Controller().MonitorAreaCommands().Area();
    area->AddMonitorGroup(1, 1);
    ui::automation::RunCommand("click MonitorArea");
    Pump(std::chrono::milliseconds(200));
    TickValues(1);
    InventerMonitorGroup* first = MonitorGroups(*area).front();
    auto shown = [first] {
        const MonitorTrend::Series* s = first->trend->Row(0);
        return s ? s->samples.size() : size_t{0};
    };
    // Warm up: values arriving.
    PumpUntil([&] { return shown() > 10; }, std::chrono::milliseconds(5000));

    // 1. Refresh rate of one value, five polled.
    const size_t before = shown();
    const auto t0 = BenchClock::now();
    Pump(std::chrono::seconds(kSeconds));
    const double elapsed = std::chrono::duration<double>(BenchClock::now() - t0).count();
    const double rate = (shown() - before) / elapsed;
    const double charSeconds = 10.0 / kBaud;
    const double exchange = (8 + 3.5 + 7 + 3.5) * charSeconds;
    const double lineRate = 1.0 / ((1 + kValues) * exchange);
    std::printf(
        "line's own time per exchange at %d baud: %.3f ms; one sweep (%d exchanges) "
        "%.3f ms\n",
        kBaud, exchange * 1000, 1 + kValues, (1 + kValues) * exchange * 1000);

    // 2. CPU while five drives are monitored, five values each.
    for (int s = 2; s <= 5; ++s) area->AddMonitorGroup(1, s);
    Pump(std::chrono::milliseconds(200));
    for (int s = 2; s <= 5; ++s) TickValues(s);
    Pump(std::chrono::seconds(1));
    const double cpu0 = CpuSeconds();
    const auto c0 = BenchClock::now();
    Pump(std::chrono::seconds(kSeconds));
    const double cpu = (CpuSeconds() - cpu0) /
                       std::chrono::duration<double>(BenchClock::now() - c0).count() * 100.0;

    std::printf("monitor: refresh %.1f Hz of %.1f Hz line limit (%.2f x)\n", rate, lineRate,
                rate / lineRate);
    std::printf("monitor: CPU with five drives %.1f %% of one core\n", cpu);

    App().Links().Serial().Close();
    App().SetMainWindow(nullptr);
    delete window;
    App().StopWorkers();
    ui::ShutdownBackend();
    return 0;
}
