// bench-monitor: the program's monitor page against zmt-drive-sim at 115200 baud with line
// timing (the main window on the offscreen display, the RS-485 link to the simulator's
// pseudo-terminal).
//
// 1. Refresh rate: one drive monitored, five values ticked, the monitor page shown. Counts
//    the values the UI thread shows for the first of them (its trend samples) over 10 s and
//    compares the rate with the line's own limit for the reads of one sweep planned in
//    blocks (the state word and the five values, consecutive registers in one read): each
//    exchange 8 request bytes, the silence that ends the request (3.5 characters up to
//    19200 baud, a fixed 1.75 ms above), the simulated drive's own answer delay (3 ms),
//    5 + 2n reply bytes for n registers and the silence after the reply, 10 bits a
//    character (the model of bench-params and bench-scope, and the simulator's).
// 2. CPU: five drives monitored, five values each; the process's CPU time over 10 s, and
//    per exchange (the requests the link served, from its line statistics).
// 3. The same reads by a plain libmodbus polling loop against the same simulator (when the
//    benchmark was built with libmodbus): its refresh for the first drive and its CPU for
//    five drives, per exchange.
//
// The last lines read "monitor: refresh X Hz of Y Hz line limit (Z x)", "monitor: CPU with
// five drives P % of one core, U us per exchange" and, with libmodbus, "libmodbus loop:
// refresh ..." and "libmodbus loop: CPU ...", then the two ratios.

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef ZMT_BENCH_LIBMODBUS
#include <modbus/modbus.h>
#endif

#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "bench/app/BenchProgram.h"
#include "core/BlockPlanner.h"
#include "core/LineStats.h"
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

// The reads of one sweep of `group`: the state word and the ticked values, in blocks.
struct Read {
    int station;
    uint16_t first;
    int count;
};
std::vector<Read> SweepReads(const MonitorGroupModel& group) {
    std::vector<uint16_t> registers;
    if (!group.stateRows.empty()) registers.push_back(group.stateRows.front().registerAddress);
    for (const auto& v : group.valueRows)
        if (v.polled) registers.push_back(v.registerAddress);
    std::vector<Read> out;
    for (const RegisterBlock& b : PlanBlocks(registers, kFrameMaxRegisters))
        out.push_back({static_cast<int>(group.macAddress), b.first, b.count});
    return out;
}

// The line's own time of `reads` at kBaud, in seconds.
double LineSeconds(const std::vector<Read>& reads) {
    double ms = 0;
    for (const Read& r : reads) ms += bench::ReadExchangeMs(kBaud, r.count);
    return ms / 1000.0;
}

uint64_t ExchangesSoFar() {
    uint64_t n = 0;
    for (int s = 1; s <= 5; ++s) n += App().Bus().Stats().Snapshot(s).requests;
    return n;
}

#ifdef ZMT_BENCH_LIBMODBUS
// A plain polling loop: libmodbus reads `reads` in order, again and again, for `seconds`.
// Answers the passes per second and the CPU per exchange.
bool ModbusLoop(const std::string& port, const std::vector<Read>& reads, double seconds,
                double& passesPerSecond, double& cpuPercent, double& usPerExchange) {
    modbus_t* ctx = modbus_new_rtu(port.c_str(), kBaud, 'N', 8, 1);
    if (!ctx) return false;
    modbus_set_response_timeout(ctx, 0, 100000);
    if (modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "bench-monitor: libmodbus: %s\n", modbus_strerror(errno));
        modbus_free(ctx);
        return false;
    }
    modbus_flush(ctx);
    uint16_t words[kFrameMaxRegisters];
    uint64_t passes = 0, exchanges = 0, failed = 0;
    const double cpu0 = CpuSeconds();
    const auto t0 = BenchClock::now();
    double elapsed = 0;
    while ((elapsed = std::chrono::duration<double>(BenchClock::now() - t0).count()) < seconds) {
        for (const Read& r : reads) {
            modbus_set_slave(ctx, r.station);
            if (modbus_read_registers(ctx, r.first, r.count, words) != r.count) ++failed;
            ++exchanges;
        }
        ++passes;
    }
    const double cpu = CpuSeconds() - cpu0;
    modbus_close(ctx);
    modbus_free(ctx);
    if (failed)
        std::fprintf(stderr, "bench-monitor: libmodbus: %llu reads failed\n",
                     static_cast<unsigned long long>(failed));
    passesPerSecond = passes / elapsed;
    cpuPercent = cpu / elapsed * 100.0;
    usPerExchange = exchanges ? cpu / exchanges * 1e6 : 0;
    return true;
}
#endif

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
    const std::vector<Read> firstReads = SweepReads(area->Model()->Snapshot().front());
    const double lineRate = 1.0 / LineSeconds(firstReads);
    std::printf("line's own time of one sweep in blocks at %d baud (%zu exchanges): %.3f ms\n",
                kBaud, firstReads.size(), LineSeconds(firstReads) * 1000);
    std::printf("station 1 so far: %s\n",
                FormatStationStats(App().Bus().Stats().Snapshot(1)).c_str());

    // 2. CPU while five drives are monitored, five values each.
    for (int s = 2; s <= 5; ++s) area->AddMonitorGroup(1, s);
    Pump(std::chrono::milliseconds(200));
    for (int s = 2; s <= 5; ++s) TickValues(s);
    Pump(std::chrono::seconds(1));
    const double cpu0 = CpuSeconds();
    const uint64_t x0 = ExchangesSoFar();
    const auto c0 = BenchClock::now();
    Pump(std::chrono::seconds(kSeconds));
    const double cpuSeconds = CpuSeconds() - cpu0;
    const uint64_t exchanges = ExchangesSoFar() - x0;
    const double cpu =
        cpuSeconds / std::chrono::duration<double>(BenchClock::now() - c0).count() * 100.0;
    const double usPerExchange = exchanges ? cpuSeconds / exchanges * 1e6 : 0;
    std::vector<Read> allReads;
    for (const auto& g : area->Model()->Snapshot())
        for (const Read& r : SweepReads(g)) allReads.push_back(r);

    App().Links().Serial().Close();
    // The answer to a read still on the line when the port closed is not the loop's: it
    // passes before the loop starts (the program itself listens for 150 ms when it opens).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::printf("monitor: refresh %.1f Hz of %.1f Hz line limit (%.2f x)\n", rate, lineRate,
                rate / lineRate);
    std::printf("monitor: CPU with five drives %.1f %% of one core, %.1f us per exchange\n", cpu,
                usPerExchange);
#ifdef ZMT_BENCH_LIBMODBUS
    double loopRate = 0, loopCpu = 0, loopUs = 0, ignored = 0;
    if (ModbusLoop(sim.PtyPath(), firstReads, kSeconds, loopRate, ignored, ignored) &&
        ModbusLoop(sim.PtyPath(), allReads, kSeconds, ignored, loopCpu, loopUs)) {
        std::printf("libmodbus loop: refresh %.1f Hz of %.1f Hz line limit (%.2f x)\n", loopRate,
                    lineRate, loopRate / lineRate);
        std::printf(
            "libmodbus loop: CPU with five drives %.1f %% of one core, %.1f us per "
            "exchange\n",
            loopCpu, loopUs);
        std::printf("monitor against libmodbus loop: refresh %.2f x, CPU per exchange %.2f x\n",
                    loopRate > 0 ? rate / loopRate : 0, loopUs > 0 ? usPerExchange / loopUs : 0);
    }
#else
    std::printf("libmodbus loop: not built (libmodbus not found)\n");
#endif

    App().SetMainWindow(nullptr);
    delete window;
    App().Bus().StopWorkers();
    ui::ShutdownBackend();
    return 0;
}
