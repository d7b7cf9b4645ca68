// The chart control: round tick numbers, scaling to the data, decimation that keeps every
// peak, zoom by wheel and rectangle, pan, reset, the cursor's values, and layout files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "tests/ui/UiTestUtil.h"
#include "ui/ChartUI.h"

namespace zmt::ui {
namespace {

using test::Window;

TEST(Chart, TicksFallOnRoundNumbers) {
    // Each case holds a range, the most ticks asked for, the expected ticks, and their expected
    // texts. An empty texts list means the formatting is not checked for that case.
    struct Case {
        double min, max;
        int maxTicks;
        std::vector<double> ticks;
        std::vector<std::string> texts;
    };
    // For 0..10, the expected ticks are six values at step 2 with both ends included. For
    // -0.31..0.72, the step is 0.2 and every tick lies inside the range. For 0..65535, the step is
    // 20000, and for 1000.25..1000.75 it is 0.1.
    const Case cases[] = {
        {0, 10, 5, {0, 2, 4, 6, 8, 10}, {"0", "2", "4", "6", "8", "10"}},
        {-0.31, 0.72, 6, {-0.2, 0, 0.2, 0.4, 0.6}, {"-0.2", "0.0", "0.2", "0.4", "0.6"}},
        {0, 65535, 4, {0, 20000, 40000, 60000}, {"0", "20000", "40000", "60000"}},
        {1000.25, 1000.75, 5, {1000.3, 1000.4, 1000.5, 1000.6, 1000.7}, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> t = ChartUI::NiceTicks(c.min, c.max, c.maxTicks);
        ASSERT_EQ(t.size(), c.ticks.size()) << c.min << ".." << c.max;
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_NEAR(t[i], c.ticks[i], 1e-9);
            if (!c.texts.empty()) {
                // FormatTick gets the step t[1] - t[0], so the decimals follow the step. With step
                // 0.2, zero prints as "0.0"; with step 2, it prints as "0".
                EXPECT_EQ(ChartUI::FormatTick(t[i], t[1] - t[0]), c.texts[i]);
            }
        }
    }
    // An empty range and a NaN bound both give no ticks.
    EXPECT_TRUE(ChartUI::NiceTicks(1, 1, 5).empty());
    EXPECT_TRUE(ChartUI::NiceTicks(0, NAN, 5).empty());
}

struct ChartWindow : Window {
    // A window of 800 by 500 holding one chart named "c". Any extra attributes are pasted into the
    // Chart element.
    ChartWindow(const std::string& attributes = "")
        : Window("<VerticalLayout><Chart name=\"c\" " + attributes + "/></VerticalLayout>",
                 {800, 500}) {}
    ChartUI* chart() { return Find<ChartUI>("c"); }
};

TEST(Chart, AxesScaleToTheDataFlatLinesAndFullRangeIncluded) {
    ChartWindow w;
    ChartUI* c = w.chart();
    // Four flat series of 250 zeros: x runs over the indices 0 to 249, and y is widened around 0
    // so the view has a span.
    for (int s = 0; s < 4; ++s) c->SetSeriesValues(s, std::vector<double>(250, 0.0));
    EXPECT_EQ(c->GetXView(), (ChartRange{0, 249}));
    EXPECT_LT(c->GetYView().min, 0);
    EXPECT_GT(c->GetYView().max, 0);
    // 65535 is drawn at 65535, inside the view.
    std::vector<double> high(250, 0.0);
    high[100] = 65535;
    c->SetSeriesValues(2, high);
    EXPECT_GE(c->GetYView().max, 65535);
    // Screen y grows downward, so a pixel y at or below the plot's top means the value 65535 is
    // drawn inside the plot and not clipped.
    PointF p = c->ToPixel(100, 65535);
    EXPECT_GE(p.y, c->PlotRect().top);
    // A fixed range wins over the data.
    c->SetFixedYRange(ChartRange{0, 70000});
    EXPECT_EQ(c->GetYView(), (ChartRange{0, 70000}));
}

TEST(Chart, DecimationKeepsEveryPeakWithAFewPointsPerColumn) {
    ChartWindow w;
    ChartUI* c = w.chart();
    // 100000 zeros with one spike up and one down, far more points than the plot has pixel
    // columns.
    std::vector<double> y(100000, 0.0);
    y[54321] = 1000;  // one spike up
    y[77777] = -500;  // one down
    c->SetSeriesValues(0, y);
    std::vector<PointF> pts = c->DecimatedPoints(0);
    int columns = c->PlotRect().Width();
    // At most four points per pixel column, plus four.
    EXPECT_LE(pts.size(), static_cast<size_t>(columns) * 4 + 4);
    double top = 1e9, bottom = -1e9;
    for (const PointF& p : pts) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // The smallest pixel y belongs to the highest value, so the spike of 1000 must survive
    // decimation to within half a pixel; likewise -500 at the bottom.
    EXPECT_NEAR(top, c->ToPixel(0, 1000).y, 0.5);
    EXPECT_NEAR(bottom, c->ToPixel(0, -500).y, 0.5);
    // Zoomed in far enough, every point in view is drawn as it is.
    c->SetView({54300, 54340}, {-10, 1010});
    pts = c->DecimatedPoints(0);
    EXPECT_EQ(pts.size(), 43u);  // 41 in view and one on each side
}

TEST(Chart, LongSeriesAreDrawnAsJoinedColumnsThatKeepEveryPeak) {
    ChartWindow w;
    ChartUI* c = w.chart();
    std::vector<double> y(100000);
    // A slow sine of amplitude 100 with two spikes far outside it.
    for (size_t i = 0; i < y.size(); ++i) y[i] = std::sin(i * 0.001) * 100;
    y[54321] = 1000;
    y[77777] = -500;
    c->SetSeriesValues(0, y);
    std::vector<Rect> cols = c->DecimatedColumns(0);
    const Rect plot = c->PlotRect();
    // Roughly one column per pixel of plot width: one fewer to two more.
    ASSERT_GE(cols.size(), static_cast<size_t>(plot.Width()) - 1);
    ASSERT_LE(cols.size(), static_cast<size_t>(plot.Width()) + 2);
    int top = 1 << 30, bottom = -(1 << 30);
    for (size_t i = 0; i < cols.size(); ++i) {
        top = std::min(top, cols[i].top);
        bottom = std::max(bottom, cols[i].bottom);
        // Each column touches the one before: the curve has no gaps.
        if (i > 0) {
            // Each column must overlap the one before in y, so even the jump to a spike is drawn
            // without a gap.
            EXPECT_LE(cols[i].top, cols[i - 1].bottom) << i;
            EXPECT_GE(cols[i].bottom, cols[i - 1].top) << i;
        }
    }
    EXPECT_NEAR(top, c->ToPixel(0, 1000).y, 2);
    EXPECT_NEAR(bottom, c->ToPixel(0, -500).y, 2);
    // A few points per column are drawn as a line.
    c->SetSeriesValues(1, std::vector<double>(250, 1.0));
    EXPECT_TRUE(c->DecimatedColumns(1).empty());
}

TEST(Chart, TheGridAndLabelsAreDrawnAgainOnlyWhenWhatTheyShowChanges) {
    ChartWindow w("title=\"T\"");
    ChartUI* c = w.chart();
    c->SetSeriesValues(0, {1, 2, 3});
    // The signature stands for what the grid and labels show. Equal values mean they need not be
    // drawn again.
    const uint64_t first = c->StaticSignature();
    // New values in the same view, and the pointer moving: the same picture.
    c->SetFixedYRange(ChartRange{0, 10});
    const uint64_t fixed = c->StaticSignature();
    EXPECT_NE(fixed, first);
    c->SetSeriesValues(0, {4, 5, 6});
    EXPECT_EQ(c->StaticSignature(), fixed);
    // Whatever the picture shows draws it anew.
    std::vector<std::function<void()>> changes = {
        [&] { c->SetTitle("U"); },
        [&] { c->SetSeriesLabel(0, "a"); },
        [&] { c->SetSeriesColor(0, 0xFF123456); },
        [&] {
            c->SetView({0, 1}, {0, 5});
        },
        [&] {
            c->SetPos({0, 0, 700, 400});
        },
    };
    // Each change is compared with the signature just before it, so every change must alter it on
    // its own.
    uint64_t before = c->StaticSignature();
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        EXPECT_NE(c->StaticSignature(), before) << i;
        before = c->StaticSignature();
    }
}

TEST(Chart, WheelRectangleDragPanAndResetChangeTheView) {
    ChartWindow w;
    ChartUI* c = w.chart();
    std::vector<double> y(1000);
    for (int i = 0; i < 1000; ++i) y[i] = std::sin(i / 50.0) * 100;
    c->SetSeriesValues(0, y);
    ChartRange all = c->GetXView();
    Rect plot = c->PlotRect();
    // A quarter of the way across and halfway down: off-centre, so zooming about the pointer
    // differs from zooming about the middle.
    Point at{plot.left + plot.Width() / 4, plot.top + plot.Height() / 2};

    // The wheel zooms around the pointer: the x under it stays.
    double before = c->XAt(at.x);
    // Two wheel steps, each dividing the span by 1.25, leave the span at all / 1.5625.
    w.pm.MouseWheel(at, 2);
    EXPECT_TRUE(c->IsZoomed());
    EXPECT_NEAR(c->GetXView().Span(), all.Span() / (1.25 * 1.25), 1e-6);
    EXPECT_NEAR(c->XAt(at.x), before, 1e-6);

    // Reset, then drag a rectangle.
    w.pm.DoubleClick(at);
    EXPECT_FALSE(c->IsZoomed());
    EXPECT_EQ(c->GetXView(), all);
    Point a{plot.left + 100, plot.top + 50}, b{plot.left + 300, plot.top + 150};
    // b is lower on screen, so it gives the smaller y; y0 is taken at b.y and y1 at a.y.
    double x0 = c->XAt(a.x), x1 = c->XAt(b.x), y0 = c->YAt(b.y), y1 = c->YAt(a.y);
    w.pm.MouseMove(a);
    w.pm.MouseDown(a);
    w.pm.MouseMove(b);
    w.pm.MouseUp(b);
    EXPECT_NEAR(c->GetXView().min, x0, 1e-9);
    EXPECT_NEAR(c->GetXView().max, x1, 1e-9);
    EXPECT_NEAR(c->GetYView().min, y0, 1e-9);
    EXPECT_NEAR(c->GetYView().max, y1, 1e-9);

    // Dragging with the right button moves the content with the pointer.
    ChartRange x = c->GetXView();
    // Data units per pixel. Moving the pointer right by 50 pixels moves the view's min down by 50
    // of these, so the content follows the pointer.
    double perPixel = x.Span() / plot.Width();
    w.pm.MouseDown(at, MouseButton::Right);
    w.pm.MouseMove({at.x + 50, at.y});
    w.pm.MouseUp({at.x + 50, at.y}, MouseButton::Right);
    EXPECT_NEAR(c->GetXView().min, x.min - 50 * perPixel, 1e-6);

    // Escape shows everything again; a tiny drag is no zoom.
    c->SetFocus();
    w.pm.Key(kKeyEscape);
    EXPECT_EQ(c->GetXView(), all);
    w.pm.MouseDown(a);
    // A drag of only 2 pixels each way must leave the view unzoomed.
    w.pm.MouseUp({a.x + 2, a.y + 2});
    EXPECT_FALSE(c->IsZoomed());
}

TEST(Chart, TheCursorShowsEverySeriesAtThePointer) {
    ChartWindow w;
    ChartUI* c = w.chart();
    c->SetSeriesValues(0, {10, 11, 12, 13, 14});
    c->SetSeriesValues(1, {0, -1, -2, -3, -4});
    // Series 2 is given no data, so it has no value at the cursor.
    c->SetSeriesData(2, {}, {});
    // The pointer goes over x = 3, where the series hold 13 and -3.
    PointF p = c->ToPixel(3, 0);
    w.pm.MouseMove({static_cast<int>(p.x), static_cast<int>(p.y)});
    ASSERT_TRUE(c->GetCursorX().has_value());
    auto values = c->ValuesAt(*c->GetCursorX());
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], 13);
    EXPECT_EQ(values[1], -3);
    EXPECT_FALSE(values[2].has_value());
    RecordingPainter painter;
    w.pm.Paint(painter, {0, 0, 800, 500});
    bool shown = false;
    // The painter records every call as text; the cursor's label must contain "x = 3".
    for (const std::string& call : painter.Calls())
        shown |= call.find("x = 3") != std::string::npos;
    EXPECT_TRUE(shown);
    w.pm.MouseLeaveWindow();
    EXPECT_FALSE(c->GetCursorX().has_value());
}

// The cursor box is what the chart's tooltip keeps clear: where it is painted, beside the
// pointer, and nothing once the pointer has left.
TEST(Chart, TheTooltipKeepsClearOfTheCursorBox) {
    ChartWindow w;
    ChartUI* c = w.chart();
    c->SetSeriesValues(0, {10, 11, 12, 13, 14});
    // Before the pointer has entered, there is nothing to keep clear.
    EXPECT_FALSE(c->ToolTipKeepClear().has_value());
    PointF p = c->ToPixel(1, 12);
    const Point at{static_cast<int>(p.x), static_cast<int>(p.y)};
    w.pm.MouseMove(at);
    const std::optional<Rect> box = c->CursorBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(c->ToolTipKeepClear(), box);
    // The box lies right of the pointer and spans its height.
    EXPECT_GT(box->left, at.x);
    EXPECT_LE(box->top, at.y);
    EXPECT_GE(box->bottom, at.y);
    RecordingPainter painter;
    w.pm.Paint(painter, {0, 0, 800, 500});
    // The painter records a rectangle as "rect l,t,r,b". Comparing with rfind at 0 tests that a
    // call begins with this text.
    const std::string drawn = "rect " + std::to_string(box->left) + "," + std::to_string(box->top) +
                              "," + std::to_string(box->right) + "," + std::to_string(box->bottom);
    bool found = false;
    for (const std::string& call : painter.Calls()) found |= call.rfind(drawn, 0) == 0;
    EXPECT_TRUE(found) << drawn;
    w.pm.MouseLeaveWindow();
    EXPECT_FALSE(c->ToolTipKeepClear().has_value());
}

TEST(Chart, ALegendWiderThanTheChartWrapsAboveThePlot) {
    ChartWindow w;
    ChartUI* c = w.chart();
    c->SetSeriesValues(0, {1, 2});
    c->SetSeriesLabel(0, "short");
    // The plot's top with a single short label, the base for the comparison below.
    const int oneLine = c->PlotRect().top;
    // Eight long labels need more than the 800 pixels: more lines, the plot lower, and
    // every label drawn whole inside the chart above the plot.
    for (int i = 0; i < 8; ++i) {
        c->SetSeriesValues(i, {1, 2});
        c->SetSeriesLabel(i, "Heat-sink temperature " + std::to_string(i) + " 20.0 ... 85.5");
    }
    // Pump runs the pending layout, so PlotRect reflects the longer legend.
    w.pm.Pump();
    EXPECT_GT(c->PlotRect().top, oneLine);
    RecordingPainter painter;
    w.pm.Paint(painter, {0, 0, 800, 500});
    int labels = 0;
    for (const std::string& call : painter.Calls()) {
        if (call.find("Heat-sink") == std::string::npos) continue;
        ++labels;
        int l = 0, t = 0, r = 0, b = 0;
        // Each recorded text call begins with its rectangle, read here as four numbers.
        ASSERT_EQ(std::sscanf(call.c_str(), "text %d,%d,%d,%d", &l, &t, &r, &b), 4) << call;
        EXPECT_GE(l, c->GetPos().left) << call;
        EXPECT_LE(r, c->GetPos().right) << call;
        EXPECT_LE(b, c->PlotRect().top) << call;
    }
    EXPECT_EQ(labels, 8);
}

TEST(Chart, LayoutFilesSetTextsSeriesAndRanges) {
    ChartWindow w(
        "title=\"4 channels\" xlabel=\"X\" ylabel=\"Y\" serieslabels=\"ch1;ch2\" "
        "seriescolors=\"#FF0000C6;#FFC6C600\" seriesvalues=\"1 2 3;4,5,6,7\" yrange=\"0,10\"");
    EXPECT_TRUE(w.builder.Messages().empty());
    ChartUI* c = w.chart();
    EXPECT_EQ(c->GetTitle(), "4 channels");
    ASSERT_EQ(c->GetSeriesCount(), 2);
    EXPECT_EQ(c->GetSeries(1)->label, "ch2");
    EXPECT_EQ(c->GetSeries(1)->color, 0xFFC6C600u);
    EXPECT_EQ(c->GetSeries(1)->y, (std::vector<double>{4, 5, 6, 7}));
    EXPECT_EQ(c->GetYView(), (ChartRange{0, 10}));
    // The view reads back as "xmin,xmax,ymin,ymax". x runs 0 to 3 because the longest series has
    // four values, and y is the fixed range 0 to 10.
    EXPECT_EQ(c->GetAttribute("view"), "0,3,0,10");

    // Three bad attributes, each giving its own message, and no series is created from the bad
    // values.
    ChartWindow bad("seriesvalues=\"1 2 x\" yrange=\"5,1\" seriescolors=\"red\"");
    EXPECT_EQ(bad.builder.Messages().size(), 3u);
    EXPECT_EQ(bad.chart()->GetSeriesCount(), 0);
}

}  // namespace
}  // namespace zmt::ui
