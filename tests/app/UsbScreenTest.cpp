// Connecting over USB through the program as it is built: the main window on the offscreen
// display, the USB card pointed at zmt-drive-sim --usb, "ConnectDevice" clicked through the
// automation interface, a station seen online on the bus view once its drive has answered
// the monitor area, and the device pulled out: the program disconnects and says so.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "comm/LinkContext.h"
#include "monitor/MonitorNet.h"
#include "netview/NetBus.h"
#include "netview/ZMT_USBCard.h"
#include "param/ParameterArea.h"
#include "tests/comm/SimProcess.h"
#include "ui/automation/Answers.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/MessageLoop.h"

extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    return "called_from_lib:libfontconfig.so\ncalled_from_lib:libglib-2.0.so\n"
           "race:libfontconfig.so\n";
}

namespace zmt {
namespace {

bool Pump(const std::function<bool()>& done, int ms = 15000) {
    return ui::MessageLoop::Instance().RunUntil(done, std::chrono::milliseconds(ms));
}

bool Clicked(const std::string& name) {
    return ui::automation::RunCommand("click " + name).find("\"ok\":true") != std::string::npos;
}

std::string TempPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/zmt-" + name + "-" +
           std::to_string(::getpid()) + ".sock";
}

TEST(UsbScreenTest, ConnectOverUsbSeeAStationOnlineAndBeToldOfTheUnplug) {
    const std::string bin = test::BinDir();
    // Two AV600 drives behind the simulated USB device; station 2 does not answer.
    const std::string usb = TempPath("usb-screen"), control = TempPath("usb-screen-control");
    test::SimProcess sim({"--drive", "1-2:AV600", "--control", control}, {"--usb", usb});
    ASSERT_EQ(sim.PtyPath(), usb);
    ASSERT_EQ(test::SimControl(control, "silence 2"), "ok");

    std::string error;
    ASSERT_TRUE(ui::InitBackend(&error)) << error;
    ASSERT_TRUE(LoadLanguageResources(bin + "/DataBase/Resource.db", &error)) << error;
    App().SetLanguage(kLanguageEnglish);
    if (!App().UsbCard()) InstallCards(App());
    ui::PaintManager::SetResourcePath(SkinFolderFor(bin, kLanguageEnglish));
    auto* window = new MainFrameWnd();
    ASSERT_TRUE(window->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect));
    window->ShowWindow(true);
    App().SetMainWindow(window);
    ui::PaintManager& pm = window->Manager();

    // The project: two inverter cards; USB chosen, its device the simulator.
    NetBusController& bus = window->Controller().Bus();
    const CatalogEntry entry{"Aurivo Drives", "AV600", "device_av600.png", "AV600.db",
                             "1.00",          "USB",   "Inventer"};
    bus.SetProgramFolder(bin);
    ASSERT_TRUE(bus.CreateDevices(entry, {1, 2}, &error)) << error;
    window->Controller().RenumberDeviceCards();
    NetBus* view = bus.BusView();
    ASSERT_EQ(view->CardCount(), 2);
    App().Links().SetCommCardType(kCardUsb);
    App().Links().Usb().SetDevice("sim:" + usb);
    auto bar = [&](int card) {
        auto* p = dynamic_cast<ui::ProgressUI*>(view->CardAt(card)->GetItemAt(kCardProgressChild));
        return p ? p->GetValue() : -1;
    };

    // 1. Connect through the automation interface, once the window has settled.
    ASSERT_TRUE(Pump([&] { return !pm.FindControl("DisConnectDevice")->IsEnabled(); }));
    ASSERT_TRUE(Clicked("ConnectDevice"));
    ASSERT_TRUE(Pump([&] { return App().UsbCard()->IsOpen(); }));
    EXPECT_FALSE(pm.FindControl("ConnectDevice")->IsEnabled());
    EXPECT_TRUE(pm.FindControl("DisConnectDevice")->IsEnabled());

    // 2. Station 1's drive answers the monitor area; back on the bus view it shows online,
    //    the silent station 2 does not.
    MonitorNet* area = window->Controller().MonitorAreaCommands().Area();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->AddMonitorGroup(1, 1), 1);
    ASSERT_TRUE(Clicked("MonitorArea"));
    EXPECT_TRUE(Pump([&] { return view->CardAt(0)->GetOnlineFlag() == 1; }));
    ASSERT_TRUE(Clicked("hallswitch"));
    EXPECT_TRUE(Pump([&] { return bar(0) == 100; })) << bar(0);
    EXPECT_EQ(bar(1), 0);

    // 3. The device pulled out: the program disconnects at once and says so (the box is
    //    answered in advance).
    ui::automation::SetPendingAnswer("1");
    ASSERT_EQ(test::SimControl(control, "unplug"), "ok");
    EXPECT_TRUE(Pump([&] { return !App().UsbCard()->IsOpen(); }, 5000));
    EXPECT_TRUE(Pump([&] { return !ui::automation::HasPendingAnswer(); }, 5000));
    EXPECT_TRUE(pm.FindControl("ConnectDevice")->IsEnabled());
    EXPECT_FALSE(pm.FindControl("DisConnectDevice")->IsEnabled());

    // 4. Put back, it connects again; disconnecting closes it.
    ASSERT_EQ(test::SimControl(control, "plug"), "ok");
    ASSERT_TRUE(Clicked("ConnectDevice"));
    ASSERT_TRUE(Pump([&] { return App().UsbCard()->IsOpen(); }));
    ASSERT_TRUE(Clicked("DisConnectDevice"));
    EXPECT_TRUE(Pump([&] { return !App().UsbCard()->IsOpen(); }));

    App().SetMainWindow(nullptr);
    delete window;
    App().Project().ClearDevices();
    App().Bus().StopWorkers();
    ui::ClearSkinImageCache();
    ui::ShutdownBackend();
    std::remove(control.c_str());
}

// The device pulled out in the middle of "Read all": the user is told once (a box naming
// the device, and the status bar), the batch ends at once with what it had not read counted
// as not sent, and once the device is back a new read-all completes.
TEST(UsbScreenTest, UnpluggedDuringReadAllIsToldOnceAndTheBatchEnds) {
    const std::string bin = test::BinDir();
    const std::string usb = TempPath("usb-readall"), control = TempPath("usb-readall-control");
    // A drive that answers in a few milliseconds: the read-all (one register per request
    // over USB) takes a while.
    test::SimProcess sim({"--drive", "1:AV600", "--control", control, "--turnaround-ms", "5"},
                         {"--usb", usb});
    ASSERT_EQ(sim.PtyPath(), usb);

    std::string error;
    ASSERT_TRUE(ui::InitBackend(&error)) << error;
    ASSERT_TRUE(LoadLanguageResources(bin + "/DataBase/Resource.db", &error)) << error;
    App().SetLanguage(kLanguageEnglish);
    if (!App().UsbCard()) InstallCards(App());
    ui::PaintManager::SetResourcePath(SkinFolderFor(bin, kLanguageEnglish));
    auto* window = new MainFrameWnd();
    ASSERT_TRUE(window->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect));
    window->ShowWindow(true);
    App().SetMainWindow(window);
    ui::PaintManager& pm = window->Manager();
    NetBusController& bus = window->Controller().Bus();
    const CatalogEntry entry{"Aurivo Drives", "AV600", "device_av600.png", "AV600.db",
                             "1.00",          "USB",   "Inventer"};
    bus.SetProgramFolder(bin);
    ASSERT_TRUE(bus.CreateDevices(entry, {1}, &error)) << error;
    window->Controller().RenumberDeviceCards();
    App().Links().SetCommCardType(kCardUsb);
    App().Links().Usb().SetDevice("sim:" + usb);
    ASSERT_TRUE(Pump([&] { return !pm.FindControl("DisConnectDevice")->IsEnabled(); }));
    ASSERT_TRUE(Clicked("ConnectDevice"));
    ASSERT_TRUE(Pump([&] { return App().UsbCard()->IsOpen(); }));

    ParameterArea* area = window->Parameters();
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->OpenStation(1));
    ASSERT_TRUE(Clicked("paramterArea"));
    ASSERT_TRUE(Pump([&] { return pm.FindControl("ReadAllParam")->IsVisible(); }));
    auto* progress = dynamic_cast<ui::ProgressUI*>(pm.FindControl("ParamSettingProgress"));
    auto batchDone = [&] { return pm.FindControl("ReadAllParam")->IsEnabled(); };
    // The click runs after the answer: the batch has begun when the buttons go grey (a
    // read-all of single registers takes seconds).
    auto readAll = [&] {
        ASSERT_TRUE(Clicked("ReadAllParam"));
        ASSERT_TRUE(Pump([&] { return !batchDone(); }));
        EXPECT_EQ(progress->GetMaxValue(), 273);
    };

    // 1. Pulled out after a few rows: one box (answered in advance), the link closed, the
    //    batch over.
    readAll();
    ASSERT_TRUE(Pump([&] { return progress->GetValue() >= 10; }));
    ui::automation::SetPendingAnswer("1");
    ASSERT_EQ(test::SimControl(control, "unplug"), "ok");
    ASSERT_TRUE(Pump([&] {
        return !App().UsbCard()->IsOpen() && !ui::automation::HasPendingAnswer() && batchDone();
    })) << "open "
        << App().UsbCard()->IsOpen() << ", progress " << progress->GetValue();
    const std::string status = pm.FindControl("StatusText")->GetText();
    EXPECT_NE(status.find("went away"), std::string::npos) << status;
    EXPECT_NE(status.find("USB sim:"), std::string::npos) << status;
    EXPECT_NE(status.find("not sent"), std::string::npos) << status;
    EXPECT_TRUE(pm.FindControl("ConnectDevice")->IsEnabled());

    // 2. A second box would take this answer: none opens, also once the device is back and
    //    a new read-all runs to its end.
    ui::automation::SetPendingAnswer("1");
    ASSERT_EQ(test::SimControl(control, "plug"), "ok");
    ASSERT_TRUE(Clicked("ConnectDevice"));
    ASSERT_TRUE(Pump([&] { return App().UsbCard()->IsOpen(); }));
    readAll();
    ASSERT_TRUE(Pump(batchDone, 60000));
    EXPECT_EQ(pm.FindControl("StatusText")->GetText(), "273 read");
    EXPECT_TRUE(ui::automation::HasPendingAnswer()) << "a second message box was shown";
    ui::automation::TakePendingAnswer();
    ASSERT_TRUE(Clicked("DisConnectDevice"));
    EXPECT_TRUE(Pump([&] { return !App().UsbCard()->IsOpen(); }));

    App().SetMainWindow(nullptr);
    delete window;
    App().Project().ClearDevices();
    App().Bus().StopWorkers();
    ui::ClearSkinImageCache();
    ui::ShutdownBackend();
    std::remove(control.c_str());
}

}  // namespace
}  // namespace zmt
