// bench-params: the parameter page of the main window (offscreen, or X11 with --x11)
// against zmt-drive-sim playing an AV600 with the line's own timing. It times, through the
// program:
//   - opening the parameter page of the AV600 (the command until the first frame that
//     shows its 273 rows);
//   - "Read all" at 9600, 19200 and 115200 baud with block reads off and on, from the click
//     to the frame that shows the last row's value, against the line's own time for the
//     exchanges the batch makes (273 one-register exchanges, or its blocks of up to ten
//     registers): per exchange the request (8 characters of 10 bits), the silence that ends
//     it (3.5 characters up to 19200 baud, 1.75 ms above), the simulated drive's own answer
//     delay (3 ms), the reply (2 n + 5 characters) and the silence after it;
//   - "Read all" of a station that does not answer, beside one request's give-up time;
//   - "Read all" over CAN through the simulated adapter (zmt-drive-sim --can), one register
//     a request: the time per exchange beside the adapter's own round trip;
//   - scrolling the 273 rows a line at a time from top to bottom: the time of every frame.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "bench/app/BenchProgram.h"
#include "comm/CanLink.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ResourceTexts.h"
#include "param/ListOption.h"
#include "param/ParameterLayerThread.h"
#include "tests/comm/SimProcess.h"
#include "ui/Controls.h"
#include "ui/ListUI.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/MessageLoop.h"

using namespace zmt;
using namespace zmt::bench;

namespace {

constexpr int kRounds = 3;
constexpr int kOpenRounds = 5;
constexpr int kRows = 273;
constexpr int32_t kCanBenchKbps = 1000;

// Targets against the line's time for the batch's own exchanges.
double ReadAllTarget(int baud, bool blockReads) {
    if (baud == 9600) return 0.0;                       // measured for information
    if (blockReads) return baud == 19200 ? 1.35 : 0.0;  // none set at 115200
    return baud == 19200 ? 1.15 : 1.5;
}

// The sizes of the reads a read-all of the list makes: one register a row, or runs of
// consecutive registers of up to ten (as the parameter service cuts them).
std::vector<int> ReadSizes(ui::ListUI& list, bool blocks) {
    std::vector<int> sizes;
    int first = -1;
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* row = dynamic_cast<ListOption*>(list.GetItemAt(i));
        if (!row) continue;
        const int address = row->GetRegisterAddr();
        if (blocks && !sizes.empty() && address == first + sizes.back() &&
            sizes.back() < static_cast<int>(kFrameMaxRegisters)) {
            ++sizes.back();
            continue;
        }
        sizes.push_back(1);
        first = address;
    }
    return sizes;
}

double LineMs(int baud, const std::vector<int>& sizes) {
    double ms = 0;
    for (int n : sizes) ms += ReadExchangeMs(baud, n);
    return ms;
}

// Runs the loop until `done` holds, then paints what is left to paint (the loop may have
// painted it already in the same turn); the time after that frame. `ok` is false when
// `done` did not come within `limit`.
BenchClock::time_point UntilPainted(MainFrameWnd& window, const std::function<bool()>& done,
                                    std::chrono::milliseconds limit, bool& ok) {
    ok = ui::MessageLoop::Instance().RunUntil(done, limit);
    window.Manager().Pump();
    window.PaintNow();
    return BenchClock::now();
}

}  // namespace

int main(int argc, char** argv) {
    if (!StartProgramUi("bench-params", argc, argv)) return 1;
    std::string error;
    if (!App().Rs485Card()) InstallCards(App());
    int status = 0;
    {
        MainFrameWnd window;
        if (!window.Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect)) return 1;
        window.ShowWindow(true);
        App().SetMainWindow(&window);
        auto& loop = ui::MessageLoop::Instance();
        const CatalogEntry entry{"Aurivo Drives", "AV600", "device_av600.png", "AV600.db",
                                 "1.00",          "COM",   "Inventer"};
        window.Controller().Bus().SetProgramFolder(ProgramFolder());
        if (!window.Controller().Bus().CreateDevices(entry, {1}, &error)) {
            std::fprintf(stderr, "bench-params: %s\n", error.c_str());
            return 1;
        }
        window.Controller().SwitchTab(kPageParameters);
        loop.RunUntil([] { return false; }, std::chrono::milliseconds(200));
        ParameterArea* area = window.Parameters();
        ParameterLayerThread* service = window.Services().Parameter();
        ui::PaintManager& pm = window.Manager();
        auto* list = dynamic_cast<ui::ListUI*>(pm.FindControl("ParameterList"));
        ui::ControlUI* readAll = pm.FindControl("ReadAllParam");
        if (!area || !service || !list || !readAll) return 1;

        // 1. Opening the page of the AV600.
        std::vector<double> opens;
        for (int round = 0; round < kOpenRounds; ++round) {
            bool ok = false;
            const auto t0 = BenchClock::now();
            area->OpenStation(1);
            const auto t1 = UntilPainted(
                window, [] { return true; }, std::chrono::seconds(5), ok);
            if (!ok || list->GetCount() != kRows) {
                std::fprintf(stderr, "bench-params: the page did not open\n");
                return 1;
            }
            opens.push_back(Ms(t1 - t0));
        }
        std::printf(
            "open the AV600's parameter page: median %.1f ms, max %.1f ms (target 150 ms)\n",
            Median(opens), *std::max_element(opens.begin(), opens.end()));

        // "Read all" kRounds times on the open link: the median ms from the click to the
        // frame that shows the last row's value; 0 when a round did not read every row.
        auto readAllMedian = [&]() -> double {
            std::vector<double> reads;
            for (int round = 0; round < kRounds; ++round) {
                // The last row on screen, the status line empty: the frame that shows the
                // last value also shows the batch's summary.
                area->OpenStation(1);
                pm.Pump();
                list->EndDown();
                pm.FindControl("StatusText")->SetText("");
                loop.RunUntil([] { return false; }, std::chrono::milliseconds(50));
                bool ok = false;
                const auto t0 = BenchClock::now();
                pm.SendNotify(readAll, ui::notify::kClick);
                const auto t1 = UntilPainted(
                    window, [&] { return readAll->IsEnabled(); }, std::chrono::seconds(30), ok);
                const std::string summary = pm.FindControl("StatusText")->GetText();
                if (!ok || summary != "273 read") {
                    std::fprintf(stderr, "bench-params: read all ended with '%s'\n",
                                 summary.c_str());
                    return 0;
                }
                reads.push_back(Ms(t1 - t0));
            }
            return Median(reads);
        };

        // 2. Read all at both speeds, block reads off and on.
        for (int baud : {9600, 19200, 115200}) {
            test::SimProcess sim(
                {"--baud", std::to_string(baud), "--line-timing", "--drive", "1:AV600"});
            if (sim.PtyPath().empty()) {
                std::fprintf(stderr, "bench-params: the simulator did not start\n");
                return 1;
            }
            SerialLink& link = App().Links().Serial();
            link.SetDevicePath(sim.PtyPath());
            link.Settings().baudRate = baud;
            if (!link.Open()) {
                std::fprintf(stderr, "bench-params: %s\n", link.LastError().c_str());
                return 1;
            }
            for (bool blocks : {false, true}) {
                service->SetBlockReads(blocks);
                const double m = readAllMedian();
                if (m <= 0) {
                    status = 1;
                    continue;
                }
                const std::vector<int> sizes = ReadSizes(*list, blocks);
                const double line = LineMs(baud, sizes);
                const double target = ReadAllTarget(baud, blocks);
                char verdict[64] = "no target";
                if (target > 0)
                    std::snprintf(verdict, sizeof verdict, "target %.2f x: %s", target,
                                  m / line <= target ? "met" : "MISSED");
                std::printf(
                    "read all at %6d baud, block reads %-3s: median %7.1f ms = %.2f x the "
                    "line's %.1f ms for its %zu exchanges (%s)\n",
                    baud, blocks ? "on" : "off", m, m / line, line, sizes.size(), verdict);
            }
            link.Close();
        }

        // 2b. Read all of a station that does not answer (silenced at 9600 baud): from the
        //     click to the batch's end, beside one request's full give-up time (every attempt
        //     waits out the reply timeout and the guard's silence after it).
        {
            const char* tmp = std::getenv("TMPDIR");
            const std::string control = std::string(tmp && *tmp ? tmp : "/tmp") +
                                        "/zmt-bench-silent-" + std::to_string(::getpid()) + ".sock";
            test::SimProcess sim(
                {"--baud", "9600", "--line-timing", "--drive", "1:AV600", "--control", control});
            SerialLink& link = App().Links().Serial();
            link.SetDevicePath(sim.PtyPath());
            link.Settings().baudRate = 9600;
            if (sim.PtyPath().empty() || test::SimControl(control, "silence 1") != "ok" ||
                !link.Open()) {
                std::fprintf(stderr, "bench-params: silent station: %s\n",
                             link.LastError().c_str());
                return 1;
            }
            service->SetBlockReads(true);
            std::vector<double> ends;
            std::string summary;
            for (int round = 0; round < kRounds; ++round) {
                area->OpenStation(1);
                pm.Pump();
                bool ok = false;
                const auto t0 = BenchClock::now();
                pm.SendNotify(readAll, ui::notify::kClick);
                const auto t1 = UntilPainted(
                    window, [&] { return readAll->IsEnabled(); }, std::chrono::seconds(600), ok);
                summary = pm.FindControl("StatusText")->GetText();
                if (!ok) break;
                ends.push_back(Ms(t1 - t0));
            }
            const int32_t timeout = link.GetLinkThread()->GetReplyTimeout();
            const int32_t attempts = link.GetLinkThread()->GetResendCount() + 1;
            const double giveUp = attempts * (timeout + std::max(timeout, kLateGuardFloorMs));
            link.Close();
            ::unlink(control.c_str());
            if (ends.empty()) {
                std::fprintf(stderr, "bench-params: silent station: read all did not end\n");
                status = 1;
            } else {
                const double m = Median(ends);
                std::printf(
                    "read all of a silent station (9600 baud, timeout %d ms, %d attempts): "
                    "median %.1f ms = %.2f x one request's give-up time of %.0f ms (target "
                    "3 x: %s); '%s'\n",
                    timeout, attempts, m, m / giveUp, giveUp, m <= 3 * giveUp ? "met" : "MISSED",
                    summary.c_str());
            }
        }

        // 3. Read all over CAN: the simulated adapter at 1000 kbit/s, one register a request
        //    (a CAN frame carries one); per exchange beside the adapter's own round trip.
        {
            const char* tmp = std::getenv("TMPDIR");
            const std::string socket = std::string(tmp && *tmp ? tmp : "/tmp") + "/zmt-bench-can-" +
                                       std::to_string(::getpid()) + ".sock";
            test::SimProcess sim({"--drive", "1:AV600"}, {"--can", socket});
            CanLink& can = App().Links().Can();
            App().Links().SetCommCardType(kCardCan);
            can.SetAdapter("sim:" + socket);
            can.SetCanType(kCanTypeUsbCan2);
            can.SetBaudRate(kCanBenchKbps);
            if (sim.PtyPath() != socket || !can.Open()) {
                std::fprintf(stderr, "bench-params: CAN: %s\n",
                             sim.PtyPath().empty() ? "the simulator did not start"
                                                   : can.LastError().c_str());
                return 1;
            }
            const double m = readAllMedian();
            const auto own = CanAdapterRoundTripMs("sim:" + socket, kCanTypeUsbCan2, kCanBenchKbps,
                                                   MakeReadRequest(1, 0x000C, 1), 1000, 100);
            can.Close();
            App().Links().SetCommCardType(kCardRs485);
            if (m <= 0 || !own) {
                if (!own) std::fprintf(stderr, "bench-params: CAN: no adapter round trip\n");
                status = 1;
            } else {
                const double perExchange = m / kRows;
                std::printf(
                    "read all over CAN (simulated adapter, %d kbit/s): median %.1f ms = %.3f ms "
                    "per exchange; the adapter's own round trip %.3f ms, the program beyond it "
                    "%.3f ms per exchange (target under 0.3 ms: %s)\n",
                    kCanBenchKbps, m, perExchange, *own, perExchange - *own,
                    perExchange - *own < 0.3 ? "met" : "MISSED");
            }
        }

        // 4. Scrolling the 273 rows a line at a time: every frame.
        area->OpenStation(1);
        loop.RunUntil([] { return false; }, std::chrono::milliseconds(50));
        list->HomeUp();
        window.PaintNow();
        std::vector<double> frames;
        for (int step = 0; step < 2000 && list->GetScrollPos().cy < list->GetScrollRange().cy;
             ++step) {
            const auto t0 = BenchClock::now();
            list->LineDown();
            pm.Pump();
            window.PaintNow();
            frames.push_back(Ms(BenchClock::now() - t0));
        }
        if (!frames.empty()) {
            std::vector<double> sorted = frames;
            std::sort(sorted.begin(), sorted.end());
            const auto over =
                std::count_if(frames.begin(), frames.end(), [](double ms) { return ms >= 16.0; });
            std::printf(
                "scroll 273 rows a line at a time: %zu frames, median %.2f ms, p99 %.2f "
                "ms, max %.2f ms, %ld at 16 ms or more (target: every frame under 16 ms)\n",
                frames.size(), Median(frames), sorted[sorted.size() * 99 / 100], sorted.back(),
                static_cast<long>(over));
        }
        App().SetMainWindow(nullptr);
    }
    App().Project().ClearDevices();
    StopProgramUi();
    return status;
}
