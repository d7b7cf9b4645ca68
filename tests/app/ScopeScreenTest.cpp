// The oscilloscope page of the real main window on the offscreen display, driven through
// the automation socket against the drive simulator: the drive accelerates, a run samples
// its output frequency and three other monitor values, the chart shows the four curves,
// and the run exported as CSV holds the rising frequency.

#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/AppContext.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ProjectDevice.h"
#include "scope/ScopePage.h"
#include "scope/ScopeRun.h"
#include "tests/app/AskOnUiLoop.h"
#include "tests/comm/SimProcess.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/MessageLoop.h"

extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    return "called_from_lib:libfontconfig.so\ncalled_from_lib:libglib-2.0.so\n"
           "race:libfontconfig.so\n";
}

namespace zmt {
namespace {

constexpr auto kWait = std::chrono::milliseconds(30000);
constexpr uint16_t kRunCommandRegister = 0x2100;  // the AV600's OperateWord register
constexpr uint16_t kForward = 1;

std::string Ask(const std::string& socketPath, const std::string& command) {
    return test::AskOnUiLoop(socketPath, command, kWait);
}

// A folder of the test's own, removed at the end.
struct Folder {
    std::string path;
    Folder() {
        std::string pattern = "/tmp/zmt-scope-XXXXXX";
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
};

bool Ok(const std::string& reply) {
    return reply.find("\"ok\":true") != std::string::npos;
}

// Pixels of `png` within a small distance of colour `rgb`.
int PixelsOf(const std::string& png, uint32_t rgb) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return -1;
    }
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int n = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            auto near = [&](int shift) {
                return std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                static_cast<int>((rgb >> shift) & 0xFF)) < 24;
            };
            n += near(16) && near(8) && near(0);
        }
    }
    cairo_surface_destroy(s);
    return n;
}

TEST(ScopeScreenTest, ARunWhileTheDriveAcceleratesShowsFourCurvesAndExportsTheRise) {
    const std::string bin = test::BinDir();
    test::SimProcess sim({"--drive", "1:AV600"});
    ASSERT_FALSE(sim.PtyPath().empty());
    std::string error;
    ASSERT_TRUE(ui::InitBackend(&error)) << error;
    ASSERT_TRUE(LoadLanguageResources(bin + "/DataBase/Resource.db", &error)) << error;
    App().SetLanguage(kLanguageEnglish);
    ui::PaintManager::SetResourcePath(SkinFolderFor(bin, kLanguageEnglish));
    auto window = std::make_unique<MainFrameWnd>();
    ASSERT_TRUE(window->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect));
    window->ShowWindow(true);
    App().SetMainWindow(window.get());
    App().Links().Serial().SetDevicePath(sim.PtyPath());
    App().Links().Serial().Settings().baudRate = 115200;
    ASSERT_TRUE(App().Links().Serial().Open()) << App().Links().Serial().LastError();
    Folder dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string socket = dir.File("automation.sock");
    ui::automation::AutomationServer automation;
    ASSERT_TRUE(automation.Start(socket, &error)) << error;
    auto find = [&](const char* name) { return window->Manager().FindControl(name); };
    ScopePage* page = window->Scope();
    ASSERT_NE(page, nullptr);

    // The oscilloscope page; 100 samples a second (2.5 s of the ramp), channel 1 the output
    // frequency.
    EXPECT_TRUE(Ok(Ask(socket, "click ShowWaveArea")));
    EXPECT_TRUE(Ok(Ask(socket, "settext SampleBaudRate 100")));
    // The drive runs forward (a run button would send this) and ramps up for ten seconds.
    ASSERT_TRUE(App().Bus().PriorityRequestQueue()->Push(
        MakeWriteRequest(1, kRunCommandRegister, kForward)));
    EXPECT_TRUE(Ok(Ask(socket, "click StartSample")));
    // The click is applied on the UI loop; while the run goes the panel's inputs are disabled.
    EXPECT_TRUE(ui::MessageLoop::Instance().RunUntil(
        [&] { return !find("StartSample")->IsEnabled(); }, kWait));
    EXPECT_FALSE(find("SampleBaudRate")->IsEnabled());

    // The run completes: four series of 250 samples in the one chart.
    ASSERT_TRUE(
        ui::MessageLoop::Instance().RunUntil([&] { return page->CurrentRun() != nullptr; }, kWait))
        << "block " << App().Sampler().BlockNumber() << ", state " << App().Sampler().State();
    EXPECT_TRUE(find("StartSample")->IsEnabled());
    // The run ended and the page took it: the bus is back at normal work.
    EXPECT_EQ(App().Bus().WorkMode().Get(), ModeNormal);
    ui::ChartUI* chart = page->Chart();
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->GetSeriesCount(), 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(chart->GetSeries(k)->y.size(), 250u);
    // ... and on the screen: the page's chart area holds each channel's colour.
    const std::string shot = dir.File("shot.png");
    ASSERT_TRUE(Ok(Ask(socket, "screenshot " + shot)));
    for (uint32_t rgb : {0xC60000u, 0x00C6C6u, 0xC6C600u, 0x00C600u})
        EXPECT_GT(PixelsOf(shot, rgb), 20) << std::hex << rgb;

    // Exported as CSV: the settings in the header, and the output frequency rising.
    const std::string csv = dir.File("run.csv");
    EXPECT_TRUE(Ok(Ask(socket, "answer " + csv)));
    EXPECT_TRUE(Ok(Ask(socket, "click ScopeSaveCsv")));
    // The click runs on the UI loop after the answer; the status bar tells when it saved.
    EXPECT_TRUE(ui::MessageLoop::Instance().RunUntil(
        [&] { return find("StatusText")->GetText() == "Saved " + csv; }, kWait))
        << find("StatusText")->GetText();
    std::ifstream in(csv);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("# sample rate,100\n"), std::string::npos);
    auto run = RunFromCsv(text.str(), &error);
    ASSERT_TRUE(run) << error;
    const auto& freq = run->samples[0];
    int falls = 0;
    for (size_t j = 1; j < freq.size(); ++j) falls += freq[j] < freq[j - 1];
    EXPECT_EQ(falls, 0);
    EXPECT_GT(freq[249], freq[0] + 500) << freq[0] << " .. " << freq[249];  // over 5 Hz more

    automation.Stop();
    App().Links().Serial().Close();
    App().SetMainWindow(nullptr);
    window.reset();
    App().Bus().StopWorkers();
    ui::ClearSkinImageCache();
    ui::ShutdownBackend();
}

// The station is chosen: with station 1 silent, a run of station 2 (an AV200 of the
// project) completes, so every request went to station 2 and station 2 answered. Its
// channels are chosen by name and record the values named; the chart shows them in their
// units.
TEST(ScopeScreenTest, TheChosenStationIsSampledAndItsValuesAreChosenByName) {
    const std::string bin = test::BinDir();
    Folder dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string control = dir.File("control.sock");
    test::SimProcess sim({"--drive", "1:AV600", "--drive", "2:AV200", "--control", control});
    ASSERT_FALSE(sim.PtyPath().empty());
    std::string error;
    ASSERT_TRUE(ui::InitBackend(&error)) << error;
    ASSERT_TRUE(LoadLanguageResources(bin + "/DataBase/Resource.db", &error)) << error;
    App().SetLanguage(kLanguageEnglish);
    ui::PaintManager::SetResourcePath(SkinFolderFor(bin, kLanguageEnglish));
    for (auto [station, type] : {std::pair<uint32_t, const char*>{1, "AV600"}, {2, "AV200"}}) {
        auto device = std::make_unique<ProjectDevice>();
        device->stationAddress = station;
        device->entry.type = type;
        ASSERT_EQ(LoadDeviceDatabase(bin + "/DataBase/" + type + ".db", device.get(), &error), 1)
            << error;
        device->database->stationAddress = station;
        std::lock_guard<std::recursive_mutex> lock(App().Project().DeviceListLock());
        App().Project().Devices().push_back(std::move(device));
    }
    auto window = std::make_unique<MainFrameWnd>();
    ASSERT_TRUE(window->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect));
    window->ShowWindow(true);
    App().SetMainWindow(window.get());
    App().Links().Serial().SetDevicePath(sim.PtyPath());
    App().Links().Serial().Settings().baudRate = 115200;
    ASSERT_TRUE(App().Links().Serial().Open()) << App().Links().Serial().LastError();
    const std::string socket = dir.File("automation.sock");
    ui::automation::AutomationServer automation;
    ASSERT_TRUE(automation.Start(socket, &error)) << error;
    auto find = [&](const char* name) { return window->Manager().FindControl(name); };
    auto text = [&](const char* name) { return Ask(socket, std::string("text ") + name); };
    ScopePage* page = window->Scope();
    ASSERT_NE(page, nullptr);

    // The page lists the project's stations; station 2 is chosen, and channel 1 records its
    // DC bus voltage (the AV200's fifth monitor value), chosen by name.
    EXPECT_TRUE(Ok(Ask(socket, "click ShowWaveArea")));
    EXPECT_TRUE(Ok(Ask(socket, "select SampleStation 1")));
    EXPECT_NE(text("SampleStation").find("\"text\":\"2  AV200\""), std::string::npos)
        << text("SampleStation");
    EXPECT_TRUE(Ok(Ask(socket, "select Channel1Edit 5")));
    EXPECT_NE(text("Channel1Edit").find("\"text\":\"DC bus voltage\""), std::string::npos)
        << text("Channel1Edit");
    ASSERT_EQ(test::SimControl(control, "silence 1"), "ok");
    EXPECT_TRUE(Ok(Ask(socket, "settext SampleBaudRate 100")));
    EXPECT_TRUE(Ok(Ask(socket, "click StartSample")));
    ASSERT_TRUE(
        ui::MessageLoop::Instance().RunUntil([&] { return page->CurrentRun() != nullptr; }, kWait))
        << "block " << App().Sampler().BlockNumber() << ", state " << App().Sampler().State()
        << "; " << find("StatusText")->GetText();
    const ScopeRun& run = *page->CurrentRun();
    EXPECT_EQ(run.station, 2u);
    EXPECT_EQ(run.settings.channels[0], 5);
    // The DC bus voltage (0.1 V units) stands at some hundred volts, with a little ripple.
    const uint16_t bus = run.samples[0][0];
    EXPECT_GT(bus, 3000);
    for (uint16_t v : run.samples[0]) EXPECT_NEAR(v, bus, bus / 20);

    // In units and time: volts over seconds, the series named by its value.
    EXPECT_TRUE(Ok(Ask(socket, "click ScopeScaled")));
    ui::ChartUI* chart = page->Chart();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(ui::MessageLoop::Instance().RunUntil(
        [&] { return chart->GetXLabel() == "Time (s)"; }, kWait))
        << chart->GetXLabel();
    EXPECT_EQ(chart->GetSeries(0)->label, "Channel 1: DC bus voltage (V)");
    EXPECT_DOUBLE_EQ(chart->GetSeries(0)->y[0], bus / 10.0);
    EXPECT_DOUBLE_EQ(chart->GetSeries(0)->x[249], 2.49);

    automation.Stop();
    App().Links().Serial().Close();
    App().SetMainWindow(nullptr);
    window.reset();
    {
        std::lock_guard<std::recursive_mutex> lock(App().Project().DeviceListLock());
        App().Project().Devices().clear();
    }
    App().Bus().StopWorkers();
    ui::ClearSkinImageCache();
    ui::ShutdownBackend();
}

// The same run over the media that read one register a request, CAN (the simulated
// adapter) and USB (the simulated device): each channel block is read sample by sample, and
// the run completes with the rising frequency in order. Then the drive falls silent: the
// next run does not re-send for ever but stops and says which register went unanswered.
enum class Medium { Can, Usb };

void SampleOver(Medium medium) {
    const std::string bin = test::BinDir();
    Folder dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string line = dir.File(medium == Medium::Can ? "can.sock" : "usb.sock");
    const std::string control = dir.File("control.sock");
    test::SimProcess sim({"--drive", "1:AV600", "--control", control},
                         {medium == Medium::Can ? "--can" : "--usb", line});
    ASSERT_EQ(sim.PtyPath(), line);
    std::string error;
    ASSERT_TRUE(ui::InitBackend(&error)) << error;
    ASSERT_TRUE(LoadLanguageResources(bin + "/DataBase/Resource.db", &error)) << error;
    App().SetLanguage(kLanguageEnglish);
    if (!App().CanCard()) InstallCards(App());
    ui::PaintManager::SetResourcePath(SkinFolderFor(bin, kLanguageEnglish));
    auto window = std::make_unique<MainFrameWnd>();
    ASSERT_TRUE(window->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect));
    window->ShowWindow(true);
    App().SetMainWindow(window.get());
    if (medium == Medium::Can) {
        CanLink& can = App().Links().Can();
        App().Links().SetCommCardType(kCardCan);
        can.SetAdapter("sim:" + line);
        can.SetCanType(kCanTypeUsbCan2);
        can.SetBaudRate(1000);
        ASSERT_TRUE(can.Open()) << can.LastError();
    } else {
        App().Links().SetCommCardType(kCardUsb);
        App().Links().Usb().SetDevice("sim:" + line);
        ASSERT_TRUE(App().Links().Usb().Open()) << App().Links().Usb().LastError();
    }
    const std::string socket = dir.File("automation.sock");
    ui::automation::AutomationServer automation;
    ASSERT_TRUE(automation.Start(socket, &error)) << error;
    auto find = [&](const char* name) { return window->Manager().FindControl(name); };
    ScopePage* page = window->Scope();
    ASSERT_NE(page, nullptr);

    // 1. A run of 100 samples a second while the drive ramps up.
    EXPECT_TRUE(Ok(Ask(socket, "click ShowWaveArea")));
    EXPECT_TRUE(Ok(Ask(socket, "settext SampleBaudRate 100")));
    ASSERT_TRUE(App().Bus().PriorityRequestQueue()->Push(
        MakeWriteRequest(1, kRunCommandRegister, kForward)));
    EXPECT_TRUE(Ok(Ask(socket, "click StartSample")));
    ASSERT_TRUE(
        ui::MessageLoop::Instance().RunUntil([&] { return page->CurrentRun() != nullptr; }, kWait))
        << "block " << App().Sampler().BlockNumber() << ", state " << App().Sampler().State()
        << ", " << App().Sampler().RequestsSent() << " requests; " << find("StatusText")->GetText();
    EXPECT_EQ(find("StatusText")->GetText(), "Sampling complete");
    EXPECT_TRUE(find("StartSample")->IsEnabled());
    EXPECT_EQ(App().Bus().WorkMode().Get(), ModeNormal);
    // Ten single reads per channel and block (besides the block register's reads while the
    // drive records).
    EXPECT_GE(App().Sampler().RequestsSent(), 6 + 25 * (2 + 40) + 1);
    const auto& freq = page->CurrentRun()->samples[0];
    int falls = 0;
    for (size_t j = 1; j < freq.size(); ++j) falls += freq[j] < freq[j - 1];
    EXPECT_EQ(falls, 0);
    EXPECT_GT(freq[249], freq[0] + 500) << freq[0] << " .. " << freq[249];

    // 2. The drive falls silent: the run stops after the attempts and says so.
    ASSERT_EQ(test::SimControl(control, "silence 1"), "ok");
    const auto before = page->CurrentRun();
    EXPECT_TRUE(Ok(Ask(socket, "click StartSample")));
    const std::string told =
        "No answer from register 0x0180 after 5 attempts (0 of 25 blocks read); sampling "
        "stopped";
    EXPECT_TRUE(ui::MessageLoop::Instance().RunUntil(
        [&] { return find("StatusText")->GetText() == told; }, kWait))
        << find("StatusText")->GetText();
    EXPECT_TRUE(find("StartSample")->IsEnabled());
    EXPECT_EQ(App().Bus().WorkMode().Get(), ModeNormal);
    EXPECT_EQ(page->CurrentRun(), before);

    automation.Stop();
    if (medium == Medium::Can)
        App().Links().Can().Close();
    else
        App().Links().Usb().Close();
    App().Links().SetCommCardType(kCardRs485);
    App().SetMainWindow(nullptr);
    window.reset();
    App().Bus().StopWorkers();
    ui::ClearSkinImageCache();
    ui::ShutdownBackend();
}

TEST(ScopeScreenTest, ARunCompletesOverCanAndAFailureIsTold) {
    SampleOver(Medium::Can);
}

TEST(ScopeScreenTest, ARunCompletesOverUsbAndAFailureIsTold) {
    SampleOver(Medium::Usb);
}

}  // namespace
}  // namespace zmt
