// The oscilloscope page without a window: the shipped sampling panel, its commands, the
// sampler's notices applied to the progress bar and the chart, comparison with an earlier
// run, and runs saved and opened again.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/BusContext.h"
#include "data/TextNumbers.h"
#include "scope/ScopePage.h"
#include "scope/ScopeSampler.h"
#include "tests/data/TempDir.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/LayoutBuilder.h"
#include "ui/PaintManager.h"

namespace zmt {
namespace {

std::shared_ptr<const ScopeRun> RunOf(std::function<uint16_t(int channel, int index)> value) {
    auto run = std::make_shared<ScopeRun>();
    for (int s = 0; s < kScopeChannels; ++s)
        for (int j = 0; j < kScopeSamples; ++j)
            run->samples[static_cast<size_t>(s)][static_cast<size_t>(j)] = value(s, j);
    run->recordedAt = std::chrono::system_clock::now();
    return run;
}

SamplingNotice Finished(std::shared_ptr<const ScopeRun> run) {
    SamplingNotice n;
    n.kind = SamplingNotice::Kind::Finished;
    n.block = kScopeBlocks;
    n.run = std::move(run);
    return n;
}

struct PageFixture {
    ui::ManualClock clock;
    ui::PaintManager pm{&clock};
    BusContext bus;
    ScopeSampler sampler{bus};
    std::vector<int> messages;
    std::vector<std::string> texts;
    bool linkOpen = true;
    int notOpenText = kTextSerialNotOpen;
    std::optional<std::string> picked;
    std::string pngPath;
    int language = 1;  // the program's: 1 English, 2 Chinese
    std::vector<ScopeStation> stations;
    std::unique_ptr<ScopePage> page;

    explicit PageFixture(const char* skin = "EN") {
        ui::PaintManager::SetResourcePath(std::string(ZMT_SKIN_ROOT) + "/" + skin);
        ui::LayoutBuilder builder;
        auto root = builder.BuildFile("SampleSetting.xml", nullptr, &pm);
        EXPECT_TRUE(root);
        EXPECT_TRUE(builder.Messages().empty());
        if (root) pm.AttachDialog(std::move(root));
        pm.SetClientSize({1200, 700});
        pm.Pump();
        bus.CreateSharedQueues();
        ScopePage::Environment env;
        env.sampler = &sampler;
        env.linkOpen = [this] { return linkOpen; };
        env.notOpenText = [this] { return notOpenText; };
        env.showMessage = [this](int t) { messages.push_back(t); };
        env.showText = [this](const std::string& t) { texts.push_back(t); };
        env.language = [this] { return language; };
        env.text = [](int n) { return "text " + std::to_string(n); };
        env.stations = [this] { return stations; };
        env.pickFile = [this](bool, ScopePage::FileKind) { return picked; };
        env.savePng = [this](ui::ChartUI&, const std::string& path, std::string*) {
            pngPath = path;
            return true;
        };
        page = std::make_unique<ScopePage>(pm, std::move(env));
    }
    ui::ControlUI* Find(const char* name) { return pm.FindControl(name); }
    ui::ChartUI& Chart() { return *page->Chart(); }
    void Click(const char* name) { page->Handle(ui::notify::kClick, Find(name)); }
    ui::ComboUI& Combo(const char* name) { return *dynamic_cast<ui::ComboUI*>(Find(name)); }
    // Chooses the item of drop-down `name` whose text is `text`, as the user does.
    bool Choose(const char* name, const std::string& text) {
        ui::ComboUI& c = Combo(name);
        for (int i = 0; i < c.GetCount(); ++i)
            if (c.GetItemAt(i)->GetText() == text) {
                c.SelectItem(i, false);
                page->Handle(ui::notify::kItemSelect, &c);
                return true;
            }
        return false;
    }
    int Charts(ui::ControlUI* c = nullptr) {
        if (!c) c = pm.GetRoot();
        int n = dynamic_cast<ui::ChartUI*>(c) ? 1 : 0;
        if (auto* box = dynamic_cast<ui::ContainerUI*>(c))
            for (int i = 0; i < box->GetCount(); ++i) n += Charts(box->GetItemAt(i));
        return n;
    }
};

TEST(ScopePageTest, StartNeedsAnOpenLink) {
    PageFixture f;
    ASSERT_NE(f.page->Chart(), nullptr);
    f.linkOpen = false;
    f.Click("StartSample");
    f.notOpenText = kTextCanOrUsbNotOpen;
    f.Click("StartSample");
    EXPECT_EQ(f.messages, (std::vector<int>{kTextSerialNotOpen, kTextCanOrUsbNotOpen}));
    EXPECT_EQ(f.bus.WorkMode().Get(), ModeNormal);
    EXPECT_TRUE(f.Find("StartSample")->IsEnabled());
}

TEST(ScopePageTest, ARunTakesThePanelsSettingsAndIsDrawnWhenComplete) {
    PageFixture f;
    f.Find("SampleBaudRate")->SetText("abc");  // not a number: 0 is sent
    f.Find("SampleCounts")->SetText("100");
    const char* channels[] = {"Channel1Edit", "Channel2Edit", "Channel3Edit", "Channel4Edit"};
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(f.Choose(channels[k], std::to_string(k + 5)));
    f.Click("StartSample");
    EXPECT_EQ(f.bus.WorkMode().Get(), ModeSampling);
    ScopeSettings s = f.sampler.Settings();
    EXPECT_EQ(s.sampleBaudRate, 0);
    EXPECT_EQ(s.sampleCounts, 100);
    EXPECT_EQ(s.channels, (std::array<int32_t, 4>{5, 6, 7, 8}));
    // While it goes: the inputs are disabled and the progress bar shows the block.
    for (const char* name : {"StartSample", "SampleBaudRate", "Channel4Edit", "ScopeOpen"})
        EXPECT_FALSE(f.Find(name)->IsEnabled()) << name;
    EXPECT_TRUE(f.Find("CancelSample")->IsEnabled());
    f.page->Apply({SamplingNotice::Kind::Progress, 7, 0, 0, {}});
    EXPECT_EQ(dynamic_cast<ui::ProgressUI*>(f.Find("SampleProgress"))->GetValue(), 7);
    EXPECT_EQ(f.Find("SampleProgressText")->GetText(), "Block 7 of 25");

    // Complete: channel 1 all zero, channel 2 at the top of the range, 3 and 4 ramps.
    f.sampler.CancelSampling();  // the sampler would have ended the mode itself
    f.page->Apply(Finished(RunOf([](int s, int j) -> uint16_t {
        return s == 0 ? 0 : s == 1 ? 65535 : static_cast<uint16_t>(j * s);
    })));
    EXPECT_TRUE(f.Find("StartSample")->IsEnabled());
    EXPECT_EQ(f.bus.WorkMode().Get(), ModeNormal);  // the other services listen again
    ui::ChartUI& chart = f.Chart();
    EXPECT_EQ(chart.GetTitle(), "4-channel waveforms");
    EXPECT_EQ(chart.GetXLabel(), "X axis");
    EXPECT_EQ(chart.GetYLabel(), "Y axis");
    ASSERT_EQ(chart.GetSeriesCount(), 4);
    const ui::Color colors[] = {0xFFC60000, 0xFF00C6C6, 0xFFC6C600, 0xFF00C600};
    for (int k = 0; k < 4; ++k) {
        const ui::ChartSeries* series = chart.GetSeries(k);
        EXPECT_EQ(series->label, "Channel " + std::to_string(k + 1));
        EXPECT_EQ(series->color, colors[k]);
        ASSERT_EQ(series->y.size(), 250u);
        EXPECT_EQ(series->x[249], 249);  // the sample index across
    }
    // 65535 is drawn at 65535 (never as -1), inside the view.
    EXPECT_EQ(chart.GetSeries(1)->y[0], 65535);
    EXPECT_GE(chart.GetYView().max, 65535);
    EXPECT_LE(chart.GetYView().min, 0);
    EXPECT_EQ(chart.ValuesAt(100)[1], std::optional<double>(65535));
    // Zeros are a flat line at 0 over the 250 samples.
    std::vector<ui::PointF> flat = chart.DecimatedPoints(0);
    ASSERT_FALSE(flat.empty());
    for (const ui::PointF& p : flat) EXPECT_DOUBLE_EQ(p.y, chart.ToPixel(0, 0).y);
    EXPECT_NEAR(flat.back().x - flat.front().x, chart.PlotRect().Width(), 1.0);
}

TEST(ScopePageTest, AnAllZeroRunIsFourFlatLinesAtZero) {
    PageFixture f;
    f.page->Apply(Finished(RunOf([](int, int) -> uint16_t { return 0; })));
    ui::ChartUI& chart = f.Chart();
    ASSERT_EQ(chart.GetSeriesCount(), 4);
    EXPECT_LE(chart.GetYView().min, 0);
    EXPECT_GE(chart.GetYView().max, 0);
    for (int k = 0; k < 4; ++k) {
        std::vector<ui::PointF> pts = chart.DecimatedPoints(k);
        ASSERT_EQ(pts.size(), 250u);
        for (const ui::PointF& p : pts) EXPECT_DOUBLE_EQ(p.y, chart.ToPixel(0, 0).y);
    }
}

TEST(ScopePageTest, TwoRunsLeaveOneChartAndAnEarlierRunCanBeLaidUnder) {
    PageFixture f;
    auto first = RunOf([](int s, int j) -> uint16_t { return static_cast<uint16_t>(s + j); });
    auto second =
        RunOf([](int s, int j) -> uint16_t { return static_cast<uint16_t>(2 * (s + j)); });
    f.page->Apply(Finished(first));
    f.page->Apply(Finished(second));
    EXPECT_EQ(f.Charts(), 1);
    ASSERT_EQ(f.Chart().GetSeriesCount(), 4);
    EXPECT_EQ(f.Chart().GetSeries(0)->y[10], 20);
    EXPECT_EQ(f.page->History().Size(), 2u);

    // The earlier run under the current one, lighter, and back to none.
    auto* combo = dynamic_cast<ui::ComboUI*>(f.Find("ScopeCompare"));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 2);  // "No comparison" and the first run
    combo->SelectItem(1, false);
    f.page->Handle(ui::notify::kItemSelect, combo);
    ASSERT_EQ(f.Chart().GetSeriesCount(), 8);
    EXPECT_EQ(f.Chart().GetSeries(0)->y[10], 10);
    EXPECT_EQ(f.Chart().GetSeries(0)->color, kWaveCompareColors[0]);
    EXPECT_EQ(f.Chart().GetSeries(4)->y[10], 20);
    EXPECT_EQ(f.Chart().GetSeries(4)->color, kWaveColors[0]);
    f.page->SelectCompare(0);
    EXPECT_EQ(f.Chart().GetSeriesCount(), 4);
    EXPECT_EQ(f.Charts(), 1);
}

TEST(ScopePageTest, CancelLeavesTheChartAsItWas) {
    PageFixture f;
    f.page->Apply(Finished(RunOf([](int, int j) -> uint16_t { return static_cast<uint16_t>(j); })));
    f.Click("StartSample");
    ASSERT_EQ(f.bus.WorkMode().Get(), ModeSampling);
    f.page->Apply({SamplingNotice::Kind::Progress, 12, 0, 0, {}});
    f.Click("CancelSample");
    // The run stops, and the bus goes back to normal work.
    EXPECT_EQ(f.bus.WorkMode().Get(), ModeNormal);
    EXPECT_TRUE(f.Find("StartSample")->IsEnabled());
    EXPECT_TRUE(f.Find("SampleBaudRate")->IsEnabled());
    EXPECT_EQ(f.Chart().GetSeries(2)->y[200], 200);
    EXPECT_EQ(f.page->History().Size(), 1u);
}

// A drive that refuses a setting ends the run: the panel is free again, and so is the bus.
TEST(ScopePageTest, ARefusedRunFreesThePanelAndTheBus) {
    PageFixture f;
    f.Click("StartSample");
    ASSERT_EQ(f.bus.WorkMode().Get(), ModeSampling);
    f.bus.WorkMode().Set(ModeSamplingEnded);  // as the sampler does on the refusal
    f.page->Apply({SamplingNotice::Kind::Refused, 0, kRegSampleRate, 3, {}});
    EXPECT_TRUE(f.Find("StartSample")->IsEnabled());
    EXPECT_EQ(f.bus.WorkMode().Get(), ModeNormal);
}

TEST(ScopePageTest, ARunIsSavedOpenedAgainAndExported) {
    PageFixture f;
    test::TempDir dir;
    // Nothing to save before a run.
    f.picked = dir.File("none.csv");
    f.Click("ScopeSaveCsv");
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.csv")));

    auto run = RunOf([](int s, int j) -> uint16_t { return static_cast<uint16_t>(s * 300 + j); });
    f.page->Apply(Finished(run));
    f.picked = dir.File("run.csv");
    f.Click("ScopeSaveCsv");
    f.picked = dir.File("run.png");
    f.Click("ScopeSavePng");
    EXPECT_EQ(f.pngPath, dir.File("run.png"));

    // Opened in a fresh page, without a drive: drawn and kept as the current run.
    PageFixture g;
    g.picked = dir.File("run.csv");
    g.Click("ScopeOpen");
    ASSERT_TRUE(g.page->CurrentRun());
    EXPECT_EQ(g.page->CurrentRun()->samples, run->samples);
    EXPECT_EQ(g.Chart().GetSeries(3)->y[5], 905);
    // A file that is not a run is told and changes nothing.
    std::ofstream(dir.File("bad.csv")) << "index,a\n1,2\n";
    g.picked = dir.File("bad.csv");
    g.Click("ScopeOpen");
    ASSERT_EQ(g.texts.size(), 1u);
    EXPECT_NE(g.texts[0].find("bad.csv"), std::string::npos);
    EXPECT_EQ(g.page->CurrentRun()->samples, run->samples);
}

TEST(ScopePageTest, BothSkinsBuildThePanel) {
    PageFixture f("CN");
    for (const char* name : {"SampleBaudRate", "SampleCounts", "Channel1Edit", "Channel4Edit",
                             "StartSample", "CancelSample", "SampleProgress", "ScopeCompare",
                             "ScopeOpen", "ScopeSaveCsv", "ScopeSavePng", "WaveChart"})
        EXPECT_NE(f.Find(name), nullptr) << name;
}

}  // namespace
}  // namespace zmt

namespace zmt {
namespace {

// The chart speaks the program's language: the Chinese program keeps its own texts, the
// English one never shows them.
TEST(ScopePageTest, TheChartsTextsFollowTheProgramsLanguage) {
    struct Case {
        int language;
        const char* title;
        const char* x;
        const char* y;
        const char* channel;
    };
    for (const Case& c : {Case{1, "4-channel waveforms", "X axis", "Y axis", "Channel "},
                          Case{2, "4通道波形显示", "X轴", "Y轴", "通道"}}) {
        PageFixture f(c.language == 2 ? "CN" : "EN");
        f.language = c.language;
        f.page->Apply(Finished(RunOf([](int, int j) { return static_cast<uint16_t>(j); })));
        ui::ChartUI& chart = f.Chart();
        EXPECT_EQ(chart.GetTitle(), c.title);
        EXPECT_EQ(chart.GetXLabel(), c.x);
        EXPECT_EQ(chart.GetYLabel(), c.y);
        ASSERT_EQ(chart.GetSeriesCount(), 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(chart.GetSeries(k)->label, c.channel + std::to_string(k + 1));
    }
}

}  // namespace
}  // namespace zmt

namespace zmt {
namespace {

std::vector<ScopeStation> TwoStations() {
    ScopeStation inverter{1, "AV600", {}};
    inverter.values = {{1, "Output frequency", "Hz", "0.01"},
                       {2, "Output current", "A", "0.1"},
                       {3, "Input terminals", "", "2"}};
    ScopeStation servo{2, "KS300", {}};
    servo.values = {{1, "Speed", "rpm", "1"}, {2, "Torque", "%", "0.1"}};
    return {inverter, servo};
}

// The panel lists the project's stations and, for the one chosen, its monitor values by
// name; what the run sends is the station chosen and each value's number.
TEST(ScopePageTest, TheStationAndTheChannelsAreChosenByName) {
    PageFixture f;
    f.stations = TwoStations();
    f.page->RefreshStations();
    ui::ComboUI& station = f.Combo("SampleStation");
    ASSERT_EQ(station.GetCount(), 2);
    EXPECT_EQ(station.GetText(), "1  AV600");
    ui::ComboUI& ch1 = f.Combo("Channel1Edit");
    ASSERT_EQ(ch1.GetCount(), 4);  // "(none)" and the three values
    EXPECT_EQ(ch1.GetItemAt(0)->GetText(), "text 83");
    EXPECT_EQ(ch1.GetText(), "Output frequency");
    EXPECT_EQ(f.Combo("Channel4Edit").GetText(), "text 83");  // value 4: not in this type

    // The servo at station 2: its own values; a channel keeps its number where it can.
    ASSERT_TRUE(f.Choose("SampleStation", "2  KS300"));
    EXPECT_EQ(ch1.GetCount(), 3);
    EXPECT_EQ(ch1.GetText(), "Speed");
    EXPECT_EQ(f.Combo("Channel2Edit").GetText(), "Torque");
    ASSERT_TRUE(f.Choose("Channel1Edit", "Torque"));
    ASSERT_TRUE(f.Choose("Channel2Edit", "text 83"));
    f.Click("StartSample");
    const ScopeSettings s = f.sampler.Settings();
    EXPECT_EQ(s.station, 2u);
    EXPECT_EQ(s.channels, (std::array<int32_t, 4>{2, 0, 0, 0}));
    // Every request of the run goes to station 2; the channel register carries the numbers.
    for (int state = 2; state <= 14; ++state)
        EXPECT_EQ(ScopeSampler::RequestOf(state, 1, s).macAddress, 2u) << state;
    EXPECT_EQ(ScopeSampler::RequestOf(4, 1, s).Word(0), ExchangeBytes(0x0200));
    EXPECT_FALSE(f.Find("SampleStation")->IsEnabled());  // not while the run goes

    // The project changes: a station that is still there stays chosen.
    f.sampler.CancelSampling();
    f.Click("CancelSample");
    f.stations.erase(f.stations.begin());
    f.page->RefreshStations();
    EXPECT_EQ(station.GetText(), "2  KS300");
    EXPECT_EQ(ch1.GetText(), "Torque");
}

// Without stations in the project the panel offers the station sampled so far and plain
// numbers, as before.
TEST(ScopePageTest, WithoutAProjectTheChannelsAreNumbers) {
    PageFixture f;
    EXPECT_EQ(f.Combo("SampleStation").GetText(), "1");
    EXPECT_EQ(f.Combo("Channel3Edit").GetText(), "3");
    ASSERT_TRUE(f.Choose("Channel3Edit", "12"));
    f.Click("StartSample");
    EXPECT_EQ(f.sampler.Settings().station, 1u);
    EXPECT_EQ(f.sampler.Settings().channels[2], 12);
}

// "Units and time": each channel in its value's unit and scaling over the time from the
// sample rate; off, the raw words over the sample index, which stay what is saved.
TEST(ScopePageTest, TheChartShowsUnitsAndTimeOrTheRawWords) {
    PageFixture f;
    f.stations = TwoStations();
    f.page->RefreshStations();
    auto run = std::const_pointer_cast<ScopeRun>(
        RunOf([](int s, int j) { return static_cast<uint16_t>(1000 * (s + 1) + j); }));
    run->station = 1;
    run->settings.station = 1;
    run->settings.sampleBaudRate = 100;  // 2.49 s: seconds
    run->settings.channels = {1, 2, 3, 9};
    f.page->Apply(Finished(run));
    ui::ChartUI& chart = f.Chart();
    EXPECT_EQ(chart.GetSeries(0)->label, "Channel 1: Output frequency");
    EXPECT_EQ(chart.GetSeries(0)->y[10], 1010);
    EXPECT_EQ(chart.GetSeries(0)->x[249], 249);
    EXPECT_EQ(chart.GetXLabel(), "X axis");

    auto* scaled = dynamic_cast<ui::CheckBoxUI*>(f.Find("ScopeScaled"));
    ASSERT_NE(scaled, nullptr);
    scaled->SetCheck(true, false);
    f.page->Handle(ui::notify::kSelectChanged, scaled);
    EXPECT_EQ(chart.GetXLabel(), "text 80");
    EXPECT_EQ(chart.GetYLabel(), "text 82");
    struct Case {
        int series;
        const char* label;
        double y10;
    };
    for (const Case& c : {Case{0, "Channel 1: Output frequency (Hz)", 10.10},
                          Case{1, "Channel 2: Output current (A)", 201.0},
                          Case{2, "Channel 3: Input terminals", 3010},  // no unit, not scaled
                          Case{3, "Channel 4", 4010}}) {                // no such value: raw
        EXPECT_EQ(chart.GetSeries(c.series)->label, c.label);
        EXPECT_DOUBLE_EQ(chart.GetSeries(c.series)->y[10], c.y10) << c.label;
        EXPECT_DOUBLE_EQ(chart.GetSeries(c.series)->x[249], 2.49) << c.label;
    }
    // The saved run keeps the raw words.
    EXPECT_NE(RunToCsv(*f.page->CurrentRun()).find("\n10,1010,2010,3010,4010\n"),
              std::string::npos);

    scaled->SetCheck(false, false);
    f.page->Handle(ui::notify::kSelectChanged, scaled);
    EXPECT_EQ(chart.GetSeries(1)->y[10], 2010);
    EXPECT_EQ(chart.GetXLabel(), "X axis");
}

TEST(ScopeScaleTest, SamplesScaleByTheirTypeCodeAndTimeComesFromTheRate) {
    struct Scale {
        const char* code;
        uint16_t raw;
        std::optional<double> value;
    };
    for (const Scale& c :
         {Scale{"0.01", 5000, 50.0}, Scale{"0.1", 5400, 540.0}, Scale{"0.001", 1, 0.001},
          Scale{"0.0001", 65535, 6.5535}, Scale{"1", 65535, 65535.0}, Scale{"2", 0x0F, 15.0},
          Scale{"6", 7, std::nullopt}, Scale{"", 7, std::nullopt}}) {
        EXPECT_EQ(ScaledSample(c.code, c.raw), c.value) << c.code;
    }
    struct Time {
        int32_t rate;
        std::optional<double> step;
        bool ms;
    };
    for (const Time& c :
         {Time{0, std::nullopt, false}, Time{-5, std::nullopt, false}, Time{1000, 1.0, true},
          Time{125, 8.0, true}, Time{100, 0.01, false}, Time{1, 1.0, false}}) {
        auto axis = TimeAxisFor(c.rate, kScopeSamples);
        ASSERT_EQ(axis.has_value(), c.step.has_value()) << c.rate;
        if (!axis) continue;
        EXPECT_DOUBLE_EQ(axis->step, *c.step) << c.rate;
        EXPECT_EQ(axis->milliseconds, c.ms) << c.rate;
    }
}

}  // namespace
}  // namespace zmt
