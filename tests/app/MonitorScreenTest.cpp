// Watching and running a simulated drive through the program as it is built: the main
// window on the offscreen display, the RS-485 link open to zmt-drive-sim, a monitor group
// for the drive, and the automation interface clicking the monitor page, the value to
// watch and the run buttons. The motor model of the simulator ramps the output frequency
// to the setpoint while the state word shows the running bit.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "data/DeviceDatabaseLoader.h"
#include "monitor/MonitorNet.h"
#include "tests/comm/SimProcess.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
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
        ASSERT_EQ(LoadDeviceDatabase(bin + "/DataBase/AV600.db", device.get(), &error), 1)
            << error;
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

    // The monitor page, output and set frequency watched.
    // The monitor page through the automation interface; the value boxes and run buttons
    // are pressed as the area receives them (the offscreen area lays the group out below
    // the visible part, where automation does not click).
    EXPECT_NE(Click("MonitorArea").find("\"ok\":true"), std::string::npos);
    auto find = [&](const std::string& name) { return window->Manager().FindControl(name); };
    auto press = [&](const std::string& name) {
        if (ui::ControlUI* c = find(name))
            window->Controller().MonitorAreaCommands().OnClick(c);
    };
    for (const char* box : {"MonitorPoll3_0", "MonitorPoll3_1"})
        if (auto* c = dynamic_cast<ui::CheckBoxUI*>(find(box))) c->SetCheck(true);
    bool ok = Pump([&] { return text(setFreq) != " " && text(freq) == "0.00"; });
    EXPECT_TRUE(ok) << text(setFreq) << " / " << text(freq);
    const std::string setpoint = text(setFreq);
    EXPECT_FALSE(checked(running));

    // Forward: the running bit, and the frequency ramps to the setpoint.
    if (ok) {
        press("RunCommand3_0");
        EXPECT_TRUE(Pump([&] { return checked(running); }));
        EXPECT_TRUE(Pump([&] { return text(freq) == setpoint; }, 60000))
            << text(freq) << " of " << setpoint;
        // Stop: the frequency ramps down and the running bit clears.
        press("RunCommand3_4");
        EXPECT_TRUE(Pump([&] { return !checked(running) && text(freq) == "0.00"; }, 60000))
            << text(freq);
    }

    App().Links().Serial().Close();
    App().SetMainWindow(nullptr);
    delete window;
    App().StopWorkers();
    ui::ClearSkinImageCache();
    ui::ShutdownBackend();
}

}  // namespace
}  // namespace zmt
