// bench-ui: a window of 200 controls on the offscreen display (or X11 with --x11).
// Prints the full repaint time, the repaint after one label changed (only its rectangle is
// redrawn) and the loop's wake-ups per second while nothing changes. The last line reads
// "ui: full repaint X ms, one label Y ms (Z px), idle wake-ups W/s". Then a parameter list
// of 300 rows x 11 columns scrolled a page at a time (scroll to last row painted), and the
// chart repainted with 4 x 250 and 4 x 100,000 points (wall and UI-thread CPU time).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "ui/ChartUI.h"
#include "ui/ListUI.h"
#include "ui/sdl/MessageLoop.h"
#include "ui/sdl/SkinWindow.h"

using namespace zmt::ui;
using BenchClock = std::chrono::steady_clock;

namespace {

// A 10 x 20 grid of 100 x 30 px cells, giving a 1000 x 600 layout. Each measurement takes kRounds
// samples, and the idle phase lasts kIdleSpan.
constexpr int kColumns = 10;
constexpr int kRows = 20;  // 200 controls
constexpr int kCellW = 100;
constexpr int kCellH = 30;
constexpr int kRounds = 200;
constexpr auto kIdleSpan = std::chrono::seconds(3);

double Ms(BenchClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Builds one floating control per cell, inset 2 px on every side, and picks the type from (r+c)%3.
// For example, r=0, c=1 gives name c1, type Label (remainder 1) and pos 102,2,198,28. That is the
// label the second phase changes.
std::string MakeLayout() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window size=\"" +
                      std::to_string(kColumns * kCellW) + "," + std::to_string(kRows * kCellH) +
                      "\">\n<Font name=\"WenQuanYi Micro Hei\" size=\"13\" default=\"true\"/>\n"
                      "<Container bkcolor=\"#FFFFFFFF\">\n";
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            int x = c * kCellW, y = r * kCellH;
            std::string pos = std::to_string(x + 2) + "," + std::to_string(y + 2) + "," +
                              std::to_string(x + kCellW - 2) + "," + std::to_string(y + kCellH - 2);
            std::string name = "c" + std::to_string(r * kColumns + c);
            if ((r + c) % 3 == 0)
                xml += "<Button name=\"" + name + "\" float=\"true\" pos=\"" + pos +
                       "\" text=\"Button " + name +
                       "\" bkcolor=\"#FFE8EEF4\" bordercolor=\"#FF9DB3C8\" bordersize=\"1\" "
                       "borderround=\"6,6\"/>\n";
            else if ((r + c) % 3 == 1)
                xml += "<Label name=\"" + name + "\" float=\"true\" pos=\"" + pos +
                       "\" text=\"参数 " + name + " = 50.00 Hz\"/>\n";
            else
                xml += "<Edit name=\"" + name + "\" float=\"true\" pos=\"" + pos + "\" text=\"" +
                       std::to_string(r * 37 + c) +
                       "\" bkcolor=\"#FFFFFFFF\" bordercolor=\"#FFB8C4D0\" bordersize=\"1\"/>\n";
        }
    }
    xml += "</Container>\n</Window>\n";
    return xml;
}

constexpr int kListRows = 300;

// The parameter list of the main window's skin with 300 rows of eleven children.
std::string MakeListLayout() {
    // The widths sum to 1265 px, more than the 1000 px window, so the list also scrolls
    // horizontally.
    const std::pair<const char*, int> columns[] = {
        {"", 30},        {"Code", 80},    {"Name", 200},   {"Value", 190},
        {"Read", 85},    {"Write", 85},   {"Details", 85}, {"Minimum", 90},
        {"Maximum", 90}, {"Default", 90}, {"Note", 240}};
    std::string xml =
        "<Window size=\"1000,700\"><Font name=\"WenQuanYi Micro Hei\" size=\"13\" "
        "default=\"true\"/><VerticalLayout><List name=\"ParameterList\" vscrollbar=\"true\" "
        "hscrollbar=\"true\" bkcolor=\"#FFFFFFFF\" itemlinecolor=\"#FFE6EAEF\"><ListHeader "
        "height=\"32\">";
    for (const auto& [text, width] : columns)
        xml += "<ListHeaderItem text=\"" + std::string(text) + "\" width=\"" +
               std::to_string(width) + "\"/>";
    xml += "</ListHeader>";
    for (int r = 0; r < kListRows; ++r) {
        // Codes such as "F2.5" for r=205, from r/100 and r%100.
        std::string code = "F" + std::to_string(r / 100) + "." + std::to_string(r % 100);
        // Each row is 60 px tall and has eleven children, one per header column, so the 300 rows
        // make 18,000 px of content.
        xml +=
            "<ListContainerElement height=\"60\"><CheckBox width=\"16\" height=\"16\" "
            "bkcolor=\"#FFFFFFFF\" bordersize=\"1\" bordercolor=\"#FF8C99A6\"/>"
            "<Label text=\"" +
            code +
            "\" height=\"30\"/>"
            "<Label text=\"Parameter " +
            std::to_string(r) +
            " 参数\" height=\"24\"/>"
            "<Edit text=\"" +
            std::to_string(r * 13) +
            "\" width=\"180\" height=\"24\" "
            "bordersize=\"1\" bordercolor=\"#FF0000FF\"/>"
            "<Button text=\"Read\" width=\"75\" height=\"24\" bkcolor=\"#FFE8EEF4\"/>"
            "<Button text=\"Write\" width=\"75\" height=\"24\" bkcolor=\"#FFE8EEF4\"/>"
            "<Button text=\"Details\" width=\"75\" height=\"24\" bkcolor=\"#FFE8EEF4\"/>"
            "<Label text=\"0\" height=\"30\"/><Label text=\"600.00\" height=\"30\"/>"
            "<Label text=\"50.00\" height=\"30\"/><Label text=\"a note\" height=\"30\"/>"
            "</ListContainerElement>";
    }
    return xml + "</List></VerticalLayout></Window>";
}

// A SkinWindow whose layout is read from the file path given at construction.
class BenchWindow : public SkinWindow {
  public:
    explicit BenchWindow(std::string file) : file_(std::move(file)) {}
    std::string GetSkinFile() const override { return file_; }

  private:
    std::string file_;
};

// Both helpers sort a copy, so the caller's samples keep their order, and both need a non-empty
// vector. Median takes the upper middle element for even sizes.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    // For 200 samples and p=0.95 the index is 190, the 191st smallest. The min keeps p=1 inside
    // the vector.
    return v[std::min(v.size() - 1, static_cast<size_t>(v.size() * p))];
}

}  // namespace

int main(int argc, char** argv) {
    bool x11 = argc > 1 && std::strcmp(argv[1], "--x11") == 0;
    // Set before InitBackend, so that SDL picks the offscreen driver. The final 1 overwrites any
    // value already in the environment.
    if (!x11) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    if (!InitBackend(&error)) {
        std::fprintf(stderr, "bench-ui: %s\n", error.c_str());
        return 1;
    }
    char path[] = "/tmp/zmt-bench-ui-XXXXXX.xml";
    // The suffix length 4 keeps ".xml" and replaces only the six X's. The file is created here and
    // then written under its new name.
    int fd = mkstemps(path, 4);
    if (fd < 0) return 1;
    close(fd);
    // The temporary ofstream is destroyed at the end of the statement, which flushes and closes
    // the file before Create reads it.
    std::ofstream(path) << MakeLayout();

    BenchWindow w(path);
    if (!w.Create(nullptr, "Bench", style::kPopup | style::kVisible, 0, {0, 0, 400, 300})) {
        std::fprintf(stderr, "bench-ui: the window could not be created\n");
        unlink(path);
        return 1;
    }
    // Unlinked only after Create, because the layout is read while the window is created.
    unlink(path);
    MessageLoop& loop = MessageLoop::Instance();
    // Five zero-timeout iterations handle the events that creation queued before any timing
    // starts.
    for (int i = 0; i < 5; ++i) loop.RunOnce(std::chrono::milliseconds(0));
    PaintManager& pm = w.Manager();
    int controls = 0;
    // The callback always returns false, so the search never stops and visits every control. The
    // comma expression counts first and then yields false.
    pm.GetRoot()->FindControl([&](ControlUI*) { return ++controls, false; }, kFindAll);

    // 1. Full repaint.
    std::vector<double> full;
    for (int i = 0; i < kRounds; ++i) {
        // Invalidating everything each round makes PaintNow redraw the whole client area rather
        // than finding nothing dirty.
        pm.InvalidateAll();
        auto t0 = BenchClock::now();
        w.PaintNow();
        full.push_back(Ms(BenchClock::now() - t0));
    }

    // 2. One label changes: only its rectangle is redrawn.
    ControlUI* label = pm.FindControl("c1");
    std::vector<double> one;
    int rects = 0, area = 0;
    uint64_t framesBefore = w.PaintCount();
    for (int i = 0; i < kRounds; ++i) {
        // The text differs each round, so every SetText marks the label's rectangle dirty again.
        label->SetText("参数 c1 = " + std::to_string(i) + ".00 Hz");
        // Only in the first round, TakeDirtyRects removes the pending rectangles so that they can
        // be counted and their areas summed. Each one is invalidated again, so that the first
        // round paints the same area as the rest.
        if (i == 0) {
            auto dirty = pm.TakeDirtyRects();
            rects = static_cast<int>(dirty.size());
            for (const Rect& r : dirty) {
                area += r.Width() * r.Height();
                pm.Invalidate(r);
            }
        }
        auto t0 = BenchClock::now();
        w.PaintNow();
        one.push_back(Ms(BenchClock::now() - t0));
    }

    // How many paints PaintNow actually made over the label rounds.
    uint64_t labelFrames = w.PaintCount() - framesBefore;

    // 3. Idle: nothing changes; count the loop's wake-ups and paints.
    uint64_t wake0 = loop.WakeupCount();
    uint64_t paint0 = w.PaintCount();
    auto t0 = BenchClock::now();
    // The predicate never returns true, so the loop runs for the whole span. Wake-ups are then
    // divided by the measured seconds rather than by the nominal 3.
    loop.RunUntil([] { return false; },
                  std::chrono::duration_cast<std::chrono::milliseconds>(kIdleSpan));
    double seconds = std::chrono::duration<double>(BenchClock::now() - t0).count();
    double wakeups = (loop.WakeupCount() - wake0) / seconds;
    // Counts the paints that happened while the bench changed nothing.
    uint64_t idlePaints = w.PaintCount() - paint0;

    Size client = w.GetClientSize();
    std::printf("window %dx%d, %d controls, driver %s, scale %.2f\n", client.cx, client.cy,
                controls, BackendDriver().c_str(), BackendScale());
    std::printf("full repaint: median %.3f ms, p95 %.3f ms (%d rounds)\n", Median(full),
                Percentile(full, 0.95), kRounds);
    std::printf(
        "one label changed: %d dirty rectangle(s), %d px of %d; median %.3f ms, p95 %.3f ms "
        "(%llu frames)\n",
        rects, area, client.cx * client.cy, Median(one), Percentile(one, 0.95),
        static_cast<unsigned long long>(labelFrames));
    std::printf("idle: %.2f wake-ups/s, %llu paints in %.1f s\n", wakeups,
                static_cast<unsigned long long>(idlePaints), seconds);
    std::printf("ui: full repaint %.3f ms, one label %.3f ms (%d px), idle wake-ups %.2f/s\n",
                Median(full), Median(one), area, wakeups);
    // The zero-timeout iterations after destruction handle the teardown events before the next
    // window is created.
    w.DestroyWindow();
    for (int i = 0; i < 3; ++i) loop.RunOnce(std::chrono::milliseconds(0));

    // 4. A parameter list of 300 rows and 11 columns scrolled by one page at a time: the
    //    time from the scroll to the last row painted.
    std::vector<double> page;
    {
        // Written to a temporary file and unlinked after creation, the same way as the first
        // layout.
        std::string list = MakeListLayout();
        char lpath[] = "/tmp/zmt-bench-list-XXXXXX.xml";
        int lfd = mkstemps(lpath, 4);
        if (lfd < 0) return 1;
        close(lfd);
        std::ofstream(lpath) << list;
        BenchWindow lw(lpath);
        bool created =
            lw.Create(nullptr, "BenchList", style::kPopup | style::kVisible, 0, {0, 0, 1000, 700});
        unlink(lpath);
        if (!created) return 1;
        for (int i = 0; i < 5; ++i) loop.RunOnce(std::chrono::milliseconds(0));
        auto* lst = dynamic_cast<ListUI*>(lw.Manager().FindControl("ParameterList"));
        // A row count other than 300 means the layout did not build as expected, so the scroll
        // figures would be meaningless.
        if (!lst || lst->GetCount() != kListRows) {
            std::fprintf(stderr, "bench-ui: the list was not built\n");
            return 1;
        }
        // The first paint happens outside the timing, so that the first round measures a scroll
        // and not the initial layout.
        lw.PaintNow();
        for (int i = 0; i < kRounds; ++i) {
            auto t0 = BenchClock::now();
            // Once the scroll position reaches the range, HomeUp returns to the top, so all 200
            // rounds scroll rather than stalling at the bottom.
            if (lst->GetScrollPos().cy >= lst->GetScrollRange().cy)
                lst->HomeUp();
            else
                lst->PageDown();
            // Pump runs the queued work of the scroll before the paint, so each sample spans from
            // the scroll to the last row painted.
            lw.Manager().Pump();
            lw.PaintNow();
            page.push_back(Ms(BenchClock::now() - t0));
        }
        lw.DestroyWindow();
        for (int i = 0; i < 3; ++i) loop.RunOnce(std::chrono::milliseconds(0));
    }

    // 5. The chart repainted with 4 x 250 and 4 x 100,000 points.
    std::vector<double> chartSmall, chartLarge, chartSmallCpu, chartLargeCpu;
    {
        char cpath[] = "/tmp/zmt-bench-chart-XXXXXX.xml";
        int cfd = mkstemps(cpath, 4);
        if (cfd < 0) return 1;
        close(cfd);
        std::ofstream(cpath) << "<Window size=\"900,560\"><VerticalLayout><Chart name=\"c\" "
                                "title=\"4 channels\" xlabel=\"X\" ylabel=\"Y\" "
                                "serieslabels=\"1;2;3;4\"/></VerticalLayout></Window>";
        BenchWindow cw(cpath);
        bool created =
            cw.Create(nullptr, "BenchChart", style::kPopup | style::kVisible, 0, {0, 0, 900, 560});
        unlink(cpath);
        if (!created) return 1;
        for (int i = 0; i < 5; ++i) loop.RunOnce(std::chrono::milliseconds(0));
        auto* chart = dynamic_cast<ChartUI*>(cw.Manager().FindControl("c"));
        if (!chart) return 1;
        // Fills all four series with `points` values each. The values are a sine of amplitude
        // 20000 around 32768, with a frequency scaled by the series index, plus j*7919%1000 (0 to
        // 999). At j=0 this gives 32768. For 100,000 points, j*7919 stays below INT_MAX.
        auto fill = [&](int points) {
            for (int s = 0; s < 4; ++s) {
                std::vector<double> y(static_cast<size_t>(points));
                for (int j = 0; j < points; ++j)
                    y[static_cast<size_t>(j)] =
                        32768 + 20000 * std::sin(j * (s + 1) * 0.01) + (j * 7919 % 1000);
                chart->SetSeriesValues(s, std::move(y));
            }
        };
        // Wall time, and the UI thread's own CPU time (what the paint costs whatever else
        // the machine runs).
        auto cpuNow = [] {
            // Thread CPU time in milliseconds: for example, 2 s and 500,000,000 ns give 2500 ms.
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
        };
        auto measure = [&](std::vector<double>& out, std::vector<double>& cpu) {
            // A single Pump before the rounds handles the work the new series queued, so that it
            // is not charged to the first round.
            cw.Manager().Pump();
            for (int i = 0; i < kRounds; ++i) {
                // Each round invalidates the chart, so that PaintNow redraws it rather than
                // skipping a clean window.
                chart->Invalidate();
                auto t0 = BenchClock::now();
                double c0 = cpuNow();
                cw.PaintNow();
                cpu.push_back(cpuNow() - c0);
                out.push_back(Ms(BenchClock::now() - t0));
            }
        };
        fill(250);
        measure(chartSmall, chartSmallCpu);
        // The large fill replaces each series' 250 values with 100,000.
        fill(100000);
        measure(chartLarge, chartLargeCpu);
        cw.DestroyWindow();
    }
    std::printf("list of %d rows x 11 columns, one page scrolled: median %.3f ms, p95 %.3f ms\n",
                kListRows, Median(page), Percentile(page, 0.95));
    std::printf(
        "chart repaint: 4 x 250 points median %.3f ms (p95 %.3f, cpu %.3f), 4 x 100000 points "
        "median %.3f ms (p95 %.3f, cpu %.3f)\n",
        Median(chartSmall), Percentile(chartSmall, 0.95), Median(chartSmallCpu), Median(chartLarge),
        Percentile(chartLarge, 0.95), Median(chartLargeCpu));
    return 0;
}
