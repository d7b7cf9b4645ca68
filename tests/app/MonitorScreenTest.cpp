// Watching and running a simulated drive through the program as it is built: the main
// window on the offscreen display, the RS-485 link open to zmt-drive-sim, a monitor group
// for the drive, and the automation interface clicking the monitor page, the value to
// watch and the run buttons. The motor model of the simulator ramps the output frequency
// to the setpoint while the state word shows the running bit.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "app/TrendWnd.h"
#include "data/DeviceDatabaseLoader.h"
#include "monitor/MonitorNet.h"
#include "tests/comm/SimProcess.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/Menu.h"
#include "ui/sdl/MessageLoop.h"

extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    return "called_from_lib:libfontconfig.so\ncalled_from_lib:libglib-2.0.so\n"
           "race:libfontconfig.so\n";
}

namespace zmt {
namespace {

constexpr int kStation = 3;

bool Pump(const std::function<bool()>& done, int ms = 15000) {
    return ui::MessageLoop::Instance().RunUntil(done, std::chrono::milliseconds(ms));
}

std::string Click(const std::string& name) {
    return ui::automation::RunCommand("click " + name);
}

TEST(MonitorScreenTest, RunADriveForwardWatchItReachTheSetpointAndStopIt) {
    const std::string bin = test::BinDir();
    // The drive: station 3 plays an AV600 with a quick ramp (F00.12, 0.1 s units).
    test::SimProcess sim({"--drive", std::to_string(kStation) + ":AV600"});
    ASSERT_FALSE(sim.PtyPath().empty());

    std::string error;
    ASSERT_TRUE(ui::InitBackend(&error)) << error;
    ASSERT_TRUE(LoadLanguageResources(bin + "/DataBase/Resource.db", &error)) << error;
    App().SetLanguage(kLanguageEnglish);
    ui::PaintManager::SetResourcePath(SkinFolderFor(bin, kLanguageEnglish));
    auto* window = new MainFrameWnd();
    ASSERT_TRUE(window->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect));
    window->ShowWindow(true);
    App().SetMainWindow(window);

    {
        // The project: one inverter at station 3; the link open to the simulator.
        auto device = std::make_unique<ProjectDevice>();
        device->stationAddress = kStation;
        ASSERT_EQ(LoadDeviceDatabase(bin + "/DataBase/AV600.db", device.get(), &error), 1) << error;
        std::lock_guard<std::recursive_mutex> lock(App().Project().DeviceListLock());
        App().Project().Devices().push_back(std::move(device));
    }
    App().Links().Serial().SetDevicePath(sim.PtyPath());
    App().Links().Serial().Settings().baudRate = 115200;
    ASSERT_TRUE(App().Links().Serial().Open()) << App().Links().Serial().LastError();
    MonitorNet* area = window->Controller().MonitorAreaCommands().Area();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->AddMonitorGroup(1, kStation), 1);

    auto text = [&](const std::string& name) {
        ui::ControlUI* c = window->Manager().FindControl(name);
        return c ? c->GetText() : std::string("?");
    };
    auto checked = [&](const std::string& name) {
        auto* c = dynamic_cast<ui::CheckBoxUI*>(window->Manager().FindControl(name));
        return c && c->GetCheck();
    };
    const std::string freq = "MonitorValue3_0", setFreq = "MonitorValue3_1";
    const std::string running = "StateBit3_0";

    // The monitor page, output and set frequency watched: every click goes through the
    // automation interface, inside the group the area lays out under the card.
    auto ok = [](const std::string& reply) {
        return reply.find("\"ok\":true") != std::string::npos;
    };
    EXPECT_TRUE(ok(Click("MonitorArea")));
    ASSERT_TRUE(Pump([&] { return window->Controller().ShownPage().load() == 2; }));
    for (const char* box : {"MonitorPoll3_0", "MonitorPoll3_1"}) EXPECT_TRUE(ok(Click(box)));
    const bool values = Pump([&] { return text(setFreq) != " " && text(freq) == "0.00 Hz"; });
    ASSERT_TRUE(values) << text(setFreq) << " / " << text(freq);
    const std::string setpoint = text(setFreq);
    EXPECT_FALSE(checked(running));

    // Forward: the running bit, and the frequency ramps to the setpoint.
    EXPECT_TRUE(ok(Click("RunCommand3_0")));
    EXPECT_TRUE(Pump([&] { return checked(running); }));
    EXPECT_TRUE(Pump([&] { return text(freq) == setpoint; }, 60000))
        << text(freq) << " of " << setpoint;

    // The trend of the group: both values, the ramp in it; paused it stands still, and
    // its CSV holds the samples.
    EXPECT_TRUE(ok(Click("Trend3_0")));
    TrendWnd* trend = nullptr;
    ASSERT_TRUE(Pump([&] {
        for (ui::WindowBase* w : ui::detail::AllWindows())
            if ((trend = dynamic_cast<TrendWnd*>(w))) return true;
        return false;
    }));
    ASSERT_NE(trend->Chart(), nullptr);
    EXPECT_EQ(trend->Chart()->GetSeriesCount(), 2);
    const ui::ChartSeries* ramp = trend->Chart()->GetSeries(0);
    ASSERT_NE(ramp, nullptr);
    EXPECT_GT(ramp->y.size(), 2u);
    EXPECT_DOUBLE_EQ(ramp->y.front(), 0.0);   // from standstill...
    EXPECT_DOUBLE_EQ(ramp->y.back(), 100.0);  // ...to the setpoint, on its own scale
    EXPECT_TRUE(ok(Click("TrendWindow/TrendPause")));
    ASSERT_TRUE(Pump([&] { return trend->IsPaused(); }));
    const size_t frozen = trend->Chart()->GetSeries(0)->x.size();
    const std::string csv = test::BinDir() + "/monitor-trend-test.csv";
    std::remove(csv.c_str());
    EXPECT_TRUE(ok(ui::automation::RunCommand("answer " + csv)));
    EXPECT_TRUE(ok(Click("TrendWindow/TrendExport")));
    auto status = [&] {
        ui::ControlUI* c = trend->Manager().FindControl("TrendStatus");
        return c ? c->GetText() : std::string("?");
    };
    ASSERT_TRUE(Pump([&] { return status() == csv; })) << status();
    EXPECT_EQ(trend->Chart()->GetSeries(0)->x.size(), frozen);
    {
        std::ifstream in(csv);
        std::string header, line;
        std::getline(in, header);
        EXPECT_EQ(header, "seconds,name,value");
        int lines = 0;
        while (std::getline(in, line)) ++lines;
        EXPECT_GT(lines, 4);
    }
    std::remove(csv.c_str());
    EXPECT_TRUE(ok(Click("TrendWindow/TrendClose")));

    // Stop: the frequency ramps down and the running bit clears.
    EXPECT_TRUE(ok(Click("RunCommand3_4")));
    EXPECT_TRUE(Pump([&] { return !checked(running) && text(freq) == "0.00 Hz"; }, 60000))
        << text(freq);

    // The area's menu: its first command takes every group off the page.
    EXPECT_TRUE(ok(ui::automation::RunCommand("rclick MonitorNet")));
    ASSERT_TRUE(Pump([&] { return ok(Click("MenuWnd/MenuClearMonitorArea")); }));
    EXPECT_TRUE(Pump([&] { return MonitorGroups(*area).empty(); }));

    App().Links().Serial().Close();
    App().SetMainWindow(nullptr);
    delete window;
    App().Bus().StopWorkers();
    ui::ClearSkinImageCache();
    ui::ShutdownBackend();
}

}  // namespace
}  // namespace zmt
