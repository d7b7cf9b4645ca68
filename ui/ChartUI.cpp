/*
 * Draws an interactive chart of up to kMaxSeries data series: setters store texts, colours and
 * points, AutoScale and Relayout derive the visible ranges and the plot rectangle, and DoPaint
 * draws from that state. The view (xView_, yView_) follows the data until a zoom or pan sets
 * zoomed_; after that, new data leaves the view alone until ResetView or ClearSeries. Painting has
 * two layers. The texts, axes and legend go through a cached layer keyed by layerKey_ and checked
 * by StaticSignature. The series, the zoom band and the cursor are drawn over it on every paint.
 * Mouse, wheel and key events turn into ZoomAt, PanPixels, SetView or ResetView, and a class table
 * maps markup properties onto the same setters.
 */
#include "ui/ChartUI.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "ui/Notify.h"
#include "ui/PaintManager.h"
#include "ui/UiThread.h"

namespace zmt::ui {
namespace {

// Colours given to newly created series by index, cycling when there are more series than entries,
// so series 9 takes the first colour again.
constexpr Color kDefaultColors[] = {0xFFC60000, 0xFF00A0C6, 0xFFC6A000, 0xFF00A000,
                                    0xFF7A3FC6, 0xFFC66A00, 0xFF3F6AC6, 0xFF6A6A6A};
// Each wheel notch scales the visible span by this factor: one notch forward shows 1/1.25 of the
// span, one notch back shows 1.25 times it.
constexpr double kWheelZoom = 1.25;
constexpr int kMinBand = 4;        // smallest rectangle (pixels) a drag zooms to
// ToPixel and the column code clamp to this, so a point far outside the view still gives a bounded
// coordinate for the painter.
constexpr double kMaxPixel = 4e6;  // pixel coordinates are kept within this
constexpr int kPlotRightMargin = 16;
// A legend entry: the label, then 34 pixels for the gap and the colour swatch before it.
constexpr int kLegendSwatchWidth = 34;
constexpr int kLegendLineGap = 2;  // between lines of a legend that wraps

bool Finite(double v) {
    return std::isfinite(v);
}

// A range that is never empty and never infinite.
ChartRange Sane(ChartRange r) {
    // A non-finite end gives {0,1}; reversed ends are swapped, so {3,1} becomes {1,3}. A
    // zero-width range is widened by at least 1 on each side: {5,5} becomes {4,6}, and {100,100}
    // becomes {95,105} because the pad is 5% of |min|.
    if (!Finite(r.min) || !Finite(r.max)) return {0, 1};
    if (r.max < r.min) std::swap(r.min, r.max);
    if (r.max - r.min < 1e-12 * std::max(1.0, std::fabs(r.min))) {
        double pad = std::max(1.0, std::fabs(r.min) * 0.05);
        return {r.min - pad, r.max + pad};
    }
    return r;
}

// Splits on commas and whitespace and skips empty tokens, so "1, 2,,3" gives {1,2,3} and "" gives
// an empty list. A token that strtod does not consume entirely ("1x") or that parses to a
// non-finite value ("inf") makes the whole text fail.
std::optional<std::vector<double>> ParseNumbers(std::string_view text) {
    std::vector<double> out;
    std::string token;
    auto flush = [&]() -> bool {
        if (token.empty()) return true;
        char* end = nullptr;
        double v = std::strtod(token.c_str(), &end);
        if (end != token.c_str() + token.size() || !Finite(v)) return false;
        out.push_back(v);
        token.clear();
        return true;
    };
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!flush()) return std::nullopt;
        } else {
            token.push_back(c);
        }
    }
    if (!flush()) return std::nullopt;
    return out;
}

// Always returns at least one part, keeping empty ones: "a;;b" gives "a","","b", "a;" gives
// "a","", and "" gives one empty part.
std::vector<std::string_view> SplitSemicolons(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t semi = text.find(';', start);
        parts.push_back(text.substr(start, semi == std::string_view::npos ? semi : semi - start));
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return parts;
}

// Needs exactly two numbers with the first strictly smaller, so "0,10" is accepted while "10,0",
// "5,5" and "1,2,3" are rejected.
std::optional<ChartRange> ParseRange(std::string_view text) {
    auto v = ParseNumbers(text);
    if (!v || v->size() != 2 || (*v)[0] >= (*v)[1]) return std::nullopt;
    return ChartRange{(*v)[0], (*v)[1]};
}

// Six significant digits, so 1234567 prints as "1.23457e+06" and 0.5 as "0.5".
std::string FormatNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// FNV-1a over the bytes of what the cached picture shows.
struct Signature {
    // Running hash state. Add on a plain value hashes its raw bytes; a string hashes its length
    // first, so "ab" then "c" differs from "a" then "bc".
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes(&v, sizeof v);
    }
    void Add(const std::string& s) {
        Add(s.size());
        Bytes(s.data(), s.size());
    }
};

// Hands out a distinct key per chart, starting at 1, so the painter's cached layers of two charts
// never collide; the atomic keeps keys distinct even when charts are built on different threads.
uint64_t NextLayerKey() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

}  // namespace

// Takes its own cache key at construction; the background starts as opaque white in the painter's
// colour format.
ChartUI::ChartUI() : layerKey_(NextLayerKey()) {
    SetBkColor(0xFFFFFFFF);
}

// --- texts and series --------------------------------------------------------------------

void ChartUI::SetTitle(std::string title) {
    // The title's height moves the top of the plot, so the layout is recomputed before the
    // repaint.
    ZMT_UI_ASSERT_CONTROL_THREAD();
    title_ = std::move(title);
    Relayout();
    Invalidate();
}
void ChartUI::SetXLabel(std::string label) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    xLabel_ = std::move(label);
    Relayout();
    Invalidate();
}
void ChartUI::SetYLabel(std::string label) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    yLabel_ = std::move(label);
    Relayout();
    Invalidate();
}

// The count is clamped to [0, kMaxSeries]. Only series created by growing get a default colour;
// existing ones keep theirs, and shrinking drops the tail with its data.
void ChartUI::SetSeriesCount(int count) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    count = std::clamp(count, 0, kMaxSeries);
    size_t old = series_.size();
    series_.resize(static_cast<size_t>(count));
    for (size_t i = old; i < series_.size(); ++i)
        series_[i].color = kDefaultColors[i % std::size(kDefaultColors)];
    // Only an unzoomed view follows the data; a zoomed one stays where the user put it.
    if (!zoomed_) AutoScale();
    Invalidate();
}

// Returns a pointer into series_, which stays valid only until the series count changes again.
const ChartSeries* ChartUI::GetSeries(int index) const {
    if (index < 0 || index >= GetSeriesCount()) return nullptr;
    return &series_[static_cast<size_t>(index)];
}

// Setting a label for an index beyond the current count first creates the series in between, each
// with its default colour and no data.
void ChartUI::SetSeriesLabel(int index, std::string label) {
    if (index < 0 || index >= kMaxSeries) return;
    if (index >= GetSeriesCount()) SetSeriesCount(index + 1);
    series_[static_cast<size_t>(index)].label = std::move(label);
    Relayout();
    Invalidate();
}

void ChartUI::SetSeriesColor(int index, Color color) {
    if (index < 0 || index >= kMaxSeries) return;
    if (index >= GetSeriesCount()) SetSeriesCount(index + 1);
    series_[static_cast<size_t>(index)].color = color;
    Invalidate();
}

// The longer of x and y is cut to the shorter, so each point has both coordinates. The sorted flag
// decides whether lookups and decimation may binary-search x, and the column drawing is used only
// for sorted series.
void ChartUI::SetSeriesData(int index, std::vector<double> x, std::vector<double> y) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (index < 0 || index >= kMaxSeries) return;
    if (index >= GetSeriesCount()) SetSeriesCount(index + 1);
    size_t n = std::min(x.size(), y.size());
    x.resize(n);
    y.resize(n);
    ChartSeries& s = series_[static_cast<size_t>(index)];
    s.sorted = std::is_sorted(x.begin(), x.end());
    s.x = std::move(x);
    s.y = std::move(y);
    if (!zoomed_) AutoScale();
    Invalidate();
}

// Plots y against its index: values {4,7,5} become the points (0,4), (1,7), (2,5). The x vector is
// built ascending, so the series is always marked sorted.
void ChartUI::SetSeriesValues(int index, std::vector<double> y) {
    std::vector<double> x(y.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i);
    SetSeriesData(index, std::move(x), std::move(y));
}

// Removes every series and also drops any zoom, so the next data is autoscaled.
void ChartUI::ClearSeries() {
    series_.clear();
    zoomed_ = false;
    AutoScale();
    Invalidate();
}

// --- view --------------------------------------------------------------------------------

ChartRange ChartUI::DataXRange() const {
    // Sorted series give their range from the first and last x without a scan. With no points at
    // all (lo stays above hi) the range is {0,1}. Unlike DataYRange, no margin is added, so the
    // line reaches both sides of the plot.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const ChartSeries& s : series_) {
        if (s.x.empty()) continue;
        if (s.sorted) {
            lo = std::min(lo, s.x.front());
            hi = std::max(hi, s.x.back());
        } else {
            auto [a, b] = std::minmax_element(s.x.begin(), s.x.end());
            lo = std::min(lo, *a);
            hi = std::max(hi, *b);
        }
    }
    if (lo > hi) return {0, 1};
    return Sane({lo, hi});
}

// Adds 5% of the span on each side so extremes do not touch the frame: y values from 0 to 10 give
// {-0.5, 10.5}. A flat series first goes through Sane and then gets the same margin.
ChartRange ChartUI::DataYRange() const {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const ChartSeries& s : series_) {
        if (s.y.empty()) continue;
        auto [a, b] = std::minmax_element(s.y.begin(), s.y.end());
        lo = std::min(lo, *a);
        hi = std::max(hi, *b);
    }
    if (lo > hi) return {0, 1};
    ChartRange r = Sane({lo, hi});
    double margin = r.Span() * 0.05;
    return {r.min - margin, r.max + margin};
}

// A fixed range set by the property table or by SetFixed*Range wins over the data on that axis.
// Relayout follows because the y tick labels, and therefore the left margin, depend on yView_.
void ChartUI::AutoScale() {
    xView_ = fixedX_ ? *fixedX_ : DataXRange();
    yView_ = fixedY_ ? *fixedY_ : DataYRange();
    Relayout();
}

// Both ranges go through Sane, so an inverted or zero-width request is repaired rather than
// rejected. Setting zoomed_ stops later data changes from autoscaling.
void ChartUI::SetView(ChartRange x, ChartRange y) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // The plot keeps its place while the user zooms and pans (the margins follow the data
    // again on the next reset or resize), so the point under the pointer stays put.
    xView_ = Sane(x);
    yView_ = Sane(y);
    zoomed_ = true;
    Invalidate();
}

// Clears the zoom and returns to the data (or fixed) ranges, with the margins laid out again.
void ChartUI::ResetView() {
    zoomed_ = false;
    AutoScale();
    Invalidate();
}

// The range is stored after Sane, and nullopt returns the axis to following the data. While
// zoomed, the new range takes effect only on the next reset.
void ChartUI::SetFixedXRange(std::optional<ChartRange> range) {
    fixedX_ = range ? std::optional<ChartRange>(Sane(*range)) : std::nullopt;
    if (!zoomed_) AutoScale();
    Invalidate();
}

void ChartUI::SetFixedYRange(std::optional<ChartRange> range) {
    fixedY_ = range ? std::optional<ChartRange>(Sane(*range)) : std::nullopt;
    if (!zoomed_) AutoScale();
    Invalidate();
}

// Keeps the value under `at` at the same place on screen. With x view [0,10], the pointer at x=2
// and factor 2, the new range is [2-2/2, 2+8/2] = [1,6], and 2 sits at 20% of the width before and
// after. A factor above 1 zooms in, and below 1 zooms out.
void ChartUI::ZoomAt(Point at, double factor, bool zoomX, bool zoomY) {
    if (!(factor > 0) || plot_.IsEmpty()) return;
    double x = XAt(at.x), y = YAt(at.y);
    ChartRange nx = xView_, ny = yView_;
    if (zoomX) nx = {x - (x - xView_.min) / factor, x + (xView_.max - x) / factor};
    if (zoomY) ny = {y - (y - yView_.min) / factor, y + (yView_.max - y) / factor};
    // Not beyond what a double can tell apart, nor wider than a billion times the data.
    auto tooSmall = [](ChartRange r) { return r.Span() < 1e-9 * std::max(1.0, std::fabs(r.min)); };
    auto tooLarge = [](ChartRange r) { return r.Span() > 1e15; };
    // If either axis would pass a limit, the whole step is dropped, so neither axis changes.
    if (tooSmall(nx) || tooSmall(ny) || tooLarge(nx) || tooLarge(ny)) return;
    SetView(nx, ny);
}

// Moves the view so the content follows the pointer. With a span of 10 over 100 px, dragging 20 px
// right moves x to [-2,8]. A positive dy (downward, since pixel y grows down) raises the y range,
// so the data moves down with the pointer.
void ChartUI::PanPixels(double dx, double dy) {
    if (plot_.IsEmpty()) return;
    double sx = xView_.Span() / std::max(1, plot_.Width());
    double sy = yView_.Span() / std::max(1, plot_.Height());
    SetView({xView_.min - dx * sx, xView_.max - dx * sx},
            {yView_.min + dy * sy, yView_.max + dy * sy});
}

// --- geometry ----------------------------------------------------------------------------

Size ChartUI::TextSize(Painter* painter, std::string_view text, int font) const {
    // Measures with the painter when one is given, then with the manager. Without either it
    // estimates 6 px per byte and 15 px height, so "-000000" counts as 42 px.
    if (painter) return painter->MeasureText(text, font, 0, kTextSingleLine);
    if (manager_) return manager_->MeasureText(text, font, 0, kTextSingleLine);
    return {static_cast<int>(text.size()) * 6, 15};
}

// Derives plot_ from pos_ and the texts. The top holds 6 px, the title and the legend lines; the
// left holds the widest y tick label; the bottom holds the x tick labels and the x label. The
// margins are measured without a painter, so they need the manager for true text sizes.
void ChartUI::Relayout() {
    const Rect& r = pos_;
    int line = TextSize(nullptr, "Ay", GetFont()).cy;
    int top = r.top + 6;
    if (!title_.empty()) top += TextSize(nullptr, title_, titleFont_).cy + 4;
    // The legend and the y label: as many lines as the labels need at this width.
    const int legendLines = std::max<int>(1, static_cast<int>(LegendRows(nullptr).size()));
    bool legend = false;
    for (const ChartSeries& s : series_) legend |= !s.label.empty();
    // At least one legend line is reserved when only the y label is set, because the y label is
    // drawn on the line just above the plot.
    if (legend || !yLabel_.empty()) top += legendLines * (line + kLegendLineGap) + 6;
    // The y tick labels decide the left margin.
    int labelWidth = 0;
    std::vector<double> ticks = NiceTicks(yView_.min, yView_.max, 8);
    double step = ticks.size() > 1 ? ticks[1] - ticks[0] : yView_.Span();
    for (double t : ticks)
        labelWidth = std::max(labelWidth, TextSize(nullptr, FormatTick(t, step), GetFont()).cx);
    // Room for at least seven digits, so that zooming rarely needs more.
    labelWidth = std::max(labelWidth, TextSize(nullptr, "-000000", GetFont()).cx);
    // The labels are right-aligned within this margin: 8 px from the control's edge, then the
    // label, then a 6 px gap before the axis.
    int left = r.left + 8 + labelWidth + 6;
    // From the bottom up: 6 px, one line plus 4 for the x tick labels, and another line plus 2
    // when there is an x label.
    int bottom = r.bottom - 6 - (line + 4) - (xLabel_.empty() ? 0 : line + 2);
    int right = r.right - kPlotRightMargin;
    // On a control too small for its margins, the plot collapses to an empty rectangle instead of
    // an inverted one; IsEmpty then stops zooming, panning and series drawing.
    plot_ = {left, top, std::max(left, right), std::max(top, bottom)};
}

Rect ChartUI::PlotRect() const {
    return plot_;
}

// Linear map from data to pixels, with y flipped. With x view [0,10] on a plot from left 50 and
// 200 px wide, x=2.5 maps to 50 + 0.25*200 = 100.
PointF ChartUI::ToPixel(double x, double y) const {
    double px = plot_.left + (x - xView_.min) / xView_.Span() * plot_.Width();
    double py = plot_.bottom - (y - yView_.min) / yView_.Span() * plot_.Height();
    return {std::clamp(px, -kMaxPixel, kMaxPixel), std::clamp(py, -kMaxPixel, kMaxPixel)};
}

// Inverse of ToPixel's x. The width is taken as at least 1 so an empty plot does not divide by
// zero.
double ChartUI::XAt(double px) const {
    return xView_.min + (px - plot_.left) / std::max(1, plot_.Width()) * xView_.Span();
}

double ChartUI::YAt(double py) const {
    return yView_.min + (plot_.bottom - py) / std::max(1, plot_.Height()) * yView_.Span();
}

// A value only while the pointer is inside the plot; MouseLeave clears pointer_.
std::optional<double> ChartUI::GetCursorX() const {
    if (!pointer_ || !plot_.Contains(*pointer_)) return std::nullopt;
    return XAt(pointer_->x);
}

// One entry per series, in series order: the y of the point whose x is nearest, however far away
// it is. nullopt only for a series with no points.
std::vector<std::optional<double>> ChartUI::ValuesAt(double x) const {
    std::vector<std::optional<double>> out;
    for (const ChartSeries& s : series_) {
        if (s.x.empty()) {
            out.push_back(std::nullopt);
            continue;
        }
        size_t best = 0;
        if (s.sorted) {
            auto it = std::lower_bound(s.x.begin(), s.x.end(), x);
            size_t i = static_cast<size_t>(it - s.x.begin());
            if (i >= s.x.size()) i = s.x.size() - 1;
            // For ties the earlier point wins. With x {0,1,2} and a query of 1.5, lower_bound
            // lands on 2, both neighbours are 0.5 away, so index 1 is taken. A query past the end
            // takes the last point.
            if (i > 0 && std::fabs(s.x[i - 1] - x) <= std::fabs(s.x[i] - x)) --i;
            best = i;
        } else {
            for (size_t i = 1; i < s.x.size(); ++i)
                if (std::fabs(s.x[i] - x) < std::fabs(s.x[best] - x)) best = i;
        }
        out.push_back(s.y[best]);
    }
    return out;
}

// Picks a step of 1, 2, 5 or 10 times a power of ten, the first that is at least span/maxTicks.
// For [0,7] with 8 ticks: raw 0.875, mag 0.1, the step becomes 1, and the ticks are 0 through 7.
// The result is empty for a bad range or fewer than 2 ticks.
std::vector<double> ChartUI::NiceTicks(double min, double max, int maxTicks) {
    std::vector<double> ticks;
    if (!Finite(min) || !Finite(max) || max <= min || maxTicks < 2) return ticks;
    double raw = (max - min) / maxTicks;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = mag;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * mag;
        if (step >= raw) break;
    }
    double first = std::ceil(min / step) * step;
    // The loop count is capped so rounding can never produce an unbounded tick list.
    for (int i = 0; i <= maxTicks * 2 + 2; ++i) {
        double t = first + i * step;
        // The tolerance keeps a last tick equal to max even when repeated addition lands a hair
        // above it.
        if (t > max + step * 1e-9) break;
        if (std::fabs(t) < step * 1e-9) t = 0;  // no "-0" or 1e-17
        ticks.push_back(t);
    }
    return ticks;
}

// Shows as many decimals as the step needs: a step of 0.02 gives ceil(1.699) = 2 decimals, and a
// step of 0.1 gives 1 (the -1e-9 stops log10 rounding from making it 2). Values from 1e9 upward,
// and non-zero values below 1e-6, switch to three significant digits.
std::string ChartUI::FormatTick(double value, double step) {
    int decimals = 0;
    if (step > 0 && step < 1)
        decimals = std::min(12, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    char buf[64];
    if (std::fabs(value) >= 1e9 || (std::fabs(value) > 0 && std::fabs(value) < 1e-6))
        std::snprintf(buf, sizeof buf, "%.3g", value);
    else
        std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// Returns the polyline for series `index` in pixels. Unsorted series, and sorted ones with at most
// 4 points per pixel column in view, yield every point. Denser sorted series are reduced to one
// vertical stroke per column.
std::vector<PointF> ChartUI::DecimatedPoints(int index) const {
    std::vector<PointF> out;
    const ChartSeries* s = GetSeries(index);
    if (!s || s->x.empty() || plot_.IsEmpty()) return out;
    size_t first = 0, last = s->x.size();
    if (s->sorted) {
        // The points in view, plus one on each side so the line runs to the edges.
        first = static_cast<size_t>(std::lower_bound(s->x.begin(), s->x.end(), xView_.min) -
                                    s->x.begin());
        last = static_cast<size_t>(std::upper_bound(s->x.begin(), s->x.end(), xView_.max) -
                                   s->x.begin());
        if (first > 0) --first;
        if (last < s->x.size()) ++last;
    }
    size_t count = last - first;
    const int columns = std::max(1, plot_.Width());
    // An unsorted series cannot be cut to the view or grouped by column, so all of its points are
    // returned.
    if (!s->sorted || count <= static_cast<size_t>(columns) * 4) {
        out.reserve(count);
        for (size_t i = first; i < last; ++i) out.push_back(ToPixel(s->x[i], s->y[i]));
        return out;
    }
    // Per pixel column: the smallest and the largest value, so that no peak disappears.
    out.reserve(static_cast<size_t>(columns) * 2 + 4);
    const double scale = plot_.Width() / xView_.Span();
    size_t i = first;
    while (i < last) {
        // The column index is pixels from the view's left edge: with 10 px per unit and xView_.min
        // 0, x=2.37 falls in column 23. Points are consecutive in x, so each inner loop takes one
        // column's run.
        long long column = static_cast<long long>(std::floor((s->x[i] - xView_.min) * scale));
        size_t start = i, lo = i, hi = i;
        while (i < last &&
               static_cast<long long>(std::floor((s->x[i] - xView_.min) * scale)) == column) {
            if (s->y[i] < s->y[lo]) lo = i;
            if (s->y[i] > s->y[hi]) hi = i;
            ++i;
        }
        double px = ToPixel(s->x[start], 0).x;
        double yMin = ToPixel(0, s->y[lo]).y, yMax = ToPixel(0, s->y[hi]).y;
        // One vertical stroke per column, from the end nearer the previous point, so the
        // line never runs back over itself (cheap to stroke, and every peak stays).
        double from = yMin, to = yMax;
        if (!out.empty() && std::fabs(out.back().y - yMax) < std::fabs(out.back().y - yMin))
            std::swap(from, to);
        out.push_back({px, from});
        if (to != from) out.push_back({px, to});
    }
    return out;
}

// --- events ------------------------------------------------------------------------------

void ChartUI::SetPos(const Rect& rc, bool needInvalidate) {
    // A new size changes the plot rectangle, so the layout must follow every move or resize.
    ControlUI::SetPos(rc, needInvalidate);
    Relayout();
}

void ChartUI::DoEvent(UiEvent& event) {
    switch (event.type) {
        case EventType::MouseMove:
            // While the right button is held, each move pans by the distance since the last move,
            // and panFrom_ is then advanced to the current point.
            if (panFrom_) {
                PanPixels(event.pt.x - panFrom_->x, event.pt.y - panFrom_->y);
                panFrom_ = event.pt;
            }
            pointer_ = event.pt;
            Invalidate();
            return;
        case EventType::MouseLeave:
            pointer_.reset();
            Invalidate();
            return;
        case EventType::ButtonDown:
            // A band zoom starts only inside the plot, but any click takes the focus so the keys
            // below reach the chart.
            if (plot_.Contains(event.pt)) bandFrom_ = event.pt;
            SetFocus();
            return;
        case EventType::ButtonUp:
            if (bandFrom_) {
                Point a = *bandFrom_;
                bandFrom_.reset();
                Point b{std::clamp(event.pt.x, plot_.left, plot_.right),
                        std::clamp(event.pt.y, plot_.top, plot_.bottom)};
                // Releases smaller than kMinBand on either axis are treated as clicks and leave
                // the view unchanged. The end point is clamped first, so a drag out of the plot
                // zooms only to its edge.
                if (std::abs(b.x - a.x) >= kMinBand && std::abs(b.y - a.y) >= kMinBand) {
                    double x0 = XAt(std::min(a.x, b.x)), x1 = XAt(std::max(a.x, b.x));
                    // Pixel y grows downward, so the lower edge of the band (larger y) gives the
                    // smaller data value.
                    double y0 = YAt(std::max(a.y, b.y)), y1 = YAt(std::min(a.y, b.y));
                    SetView({x0, x1}, {y0, y1});
                }
                Invalidate();
            }
            return;
        case EventType::RightButtonDown:
            if (plot_.Contains(event.pt)) panFrom_ = event.pt;
            return;
        case EventType::RightButtonUp:
            panFrom_.reset();
            return;
        case EventType::DoubleClick:
            bandFrom_.reset();
            ResetView();
            return;
        case EventType::ScrollWheel: {
            if (event.wheelDelta == 0) return;
            // The delta is clamped to ±10 notches, so one event changes the span by at most
            // 1.25^10 (about 9.3 times). Shift limits the zoom to x and Control limits it to y.
            double factor = std::pow(kWheelZoom, std::clamp(event.wheelDelta, -10, 10));
            bool onlyX = (event.modifiers & kModShift) != 0;
            bool onlyY = (event.modifiers & kModControl) != 0;
            // Wheel events outside the plot zoom about the plot's centre.
            Point at = plot_.Contains(event.pt)
                           ? event.pt
                           : Point{(plot_.left + plot_.right) / 2, (plot_.top + plot_.bottom) / 2};
            ZoomAt(at, factor, !onlyY, !onlyX);
            return;
        }
        case EventType::KeyDown: {
            // Arrow keys pan by a tenth of the plot per press. Left passes a positive dx, which
            // moves the view toward smaller x, the same as dragging right.
            int stepX = std::max(1, plot_.Width() / 10), stepY = std::max(1, plot_.Height() / 10);
            switch (event.key) {
                case kKeyLeft:
                    PanPixels(stepX, 0);
                    return;
                case kKeyRight:
                    PanPixels(-stepX, 0);
                    return;
                case kKeyUp:
                    PanPixels(0, stepY);
                    return;
                case kKeyDown:
                    PanPixels(0, -stepY);
                    return;
                case kKeyHome:
                case kKeyEscape:
                    ResetView();
                    return;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
    // Only events not fully handled above (and keys not listed) reach the base control.
    ControlUI::DoEvent(event);
}

// --- painting ----------------------------------------------------------------------------

uint64_t ChartUI::StaticSignature() const {
    // Covers everything PaintStatic draws: position, plot, view, texts, legend labels and colours,
    // grid and colours, background and the resolved fonts. A change to any of them changes the
    // hash and makes DrawCached redraw the layer. Series points are left out because they are
    // painted over the cache on every paint.
    Signature sig;
    sig.Add(pos_.left), sig.Add(pos_.top), sig.Add(pos_.right), sig.Add(pos_.bottom);
    sig.Add(plot_.left), sig.Add(plot_.top), sig.Add(plot_.right), sig.Add(plot_.bottom);
    sig.Add(xView_.min), sig.Add(xView_.max), sig.Add(yView_.min), sig.Add(yView_.max);
    sig.Add(title_), sig.Add(xLabel_), sig.Add(yLabel_);
    for (const ChartSeries& s : series_) sig.Add(s.label), sig.Add(s.color);
    sig.Add(grid_), sig.Add(gridColor_), sig.Add(axisColor_), sig.Add(plotBkColor_);
    sig.Add(GetBkColor()), sig.Add(GetTextColor()), sig.Add(GetBkImage().file);
    for (int font : {GetFont(), titleFont_}) {
        sig.Add(font);
        if (manager_) {
            const FontInfo& f = manager_->ResolveFont(font);
            sig.Add(f.name), sig.Add(f.size), sig.Add(f.bold), sig.Add(f.italic);
        }
    }
    return sig.h;
}

// Returns filled rectangles, one per pixel column, for a dense sorted series, or an empty list
// when DoPaint should draw the polyline instead. Each column spans the min and max of its points
// and is stretched to meet the previous column's last value, so the rectangles join like a line.
std::vector<Rect> ChartUI::DecimatedColumns(int index) const {
    std::vector<Rect> out;
    const ChartSeries* s = GetSeries(index);
    if (!s || !s->sorted || s->x.empty() || plot_.IsEmpty()) return out;
    // The points in view, plus one on each side so the columns run to the edges.
    size_t first =
        static_cast<size_t>(std::lower_bound(s->x.begin(), s->x.end(), xView_.min) - s->x.begin());
    size_t last =
        static_cast<size_t>(std::upper_bound(s->x.begin(), s->x.end(), xView_.max) - s->x.begin());
    if (first > 0) --first;
    if (last < s->x.size()) ++last;
    const int columns = std::max(1, plot_.Width());
    // At or below kColumnDrawingThreshold points per column, nothing is returned and the caller
    // falls back to DecimatedPoints.
    if (last - first <= static_cast<size_t>(columns) * kColumnDrawingThreshold) return out;

    // 1. Per pixel column, the smallest and largest value and the last point's value.
    const double scale = plot_.Width() / xView_.Span();
    const double yScale = plot_.Height() / yView_.Span();
    const int width = std::max(1, static_cast<int>(std::lround(lineWidth_)));
    out.reserve(static_cast<size_t>(columns) + 4);
    auto yPixel = [&](double y) {
        return std::clamp(plot_.bottom - (y - yView_.min) * yScale, -kMaxPixel, kMaxPixel);
    };
    double prevLast = 0;
    bool havePrev = false;
    size_t i = first;
    while (i < last) {
        const double colF = std::floor((s->x[i] - xView_.min) * scale);
        // The column is clamped before the cast so that a point far outside the view cannot
        // overflow long long.
        const long long column = static_cast<long long>(std::clamp(colF, -1e9, 1e9));
        double lo = s->y[i], hi = s->y[i];
        // The data x where the next pixel column begins; every following point before it belongs
        // to this column.
        const double nextEdge = xView_.min + static_cast<double>(column + 1) / scale;
        ++i;
        while (i < last && s->x[i] < nextEdge) {
            lo = std::min(lo, s->y[i]);
            hi = std::max(hi, s->y[i]);
            ++i;
        }
        const double lastY = yPixel(s->y[i - 1]);
        // 2. The column from its highest to its lowest pixel, joined to the column before.
        double top = yPixel(hi), bottom = yPixel(lo);
        // Stretching to the previous column's last pixel y closes the vertical gap a steep step
        // would otherwise leave between adjacent rectangles.
        if (havePrev) {
            top = std::min(top, prevLast);
            bottom = std::max(bottom, prevLast);
        }
        prevLast = lastY;
        havePrev = true;
        // Columns off either side are pinned just outside the plot, where the clip hides them,
        // instead of landing at extreme coordinates.
        const int x = plot_.left + static_cast<int>(std::clamp<long long>(column, -2, columns + 1));
        // The rectangle is lineWidth_ wide around the column: with a width of 3, half is 1, so it
        // covers x-1 to x+2. Vertically it is padded by half the line width and rounded outward.
        const int half = (width - 1) / 2;
        out.push_back({x - half, static_cast<int>(std::floor(top - lineWidth_ / 2)),
                       x - half + width, static_cast<int>(std::ceil(bottom + lineWidth_ / 2))});
    }
    return out;
}

void ChartUI::DoPaint(Painter& painter, const Rect& dirty) {
    // Nothing is drawn when the dirty area misses the control.
    if (!pos_.Intersects(dirty)) return;
    const Rect plot = plot_;
    // 1. The picture that changes only with the texts, the view and the size.
    painter.DrawCached(layerKey_, StaticSignature(), pos_, [this](Painter& p) { PaintStatic(p); });
    // 2. The series over it, then the zoom band, the frame and the cursor.
    if (!plot.IsEmpty()) {
        // Series and band are clipped to the plot so lines outside the view do not draw over the
        // axes; the frame and cursor come after PopClip.
        painter.PushClip(plot);
        for (int i = 0; i < GetSeriesCount(); ++i) {
            const Color color = series_[static_cast<size_t>(i)].color;
            std::vector<Rect> columns = DecimatedColumns(i);
            // A series uses either the column rectangles or the polyline, never both.
            if (!columns.empty()) {
                painter.FillRects(columns.data(), columns.size(), color);
                continue;
            }
            std::vector<PointF> pts = DecimatedPoints(i);
            // A single visible point gets a half-pixel twin so the polyline has a segment to
            // stroke and the point shows.
            if (pts.size() == 1) pts.push_back({pts[0].x + 0.5, pts[0].y});
            painter.DrawPolyline(pts.data(), pts.size(), lineWidth_, color);
        }
        // The band is drawn from the press point to the current pointer, and only while both are
        // known.
        if (bandFrom_ && pointer_) {
            Rect band{std::min(bandFrom_->x, pointer_->x), std::min(bandFrom_->y, pointer_->y),
                      std::max(bandFrom_->x, pointer_->x) + 1,
                      std::max(bandFrom_->y, pointer_->y) + 1};
            painter.FillRect(band, 0x301E88E5);
            painter.DrawRect(band, 1, 0xFF1E88E5);
        }
        painter.PopClip();
        painter.DrawRect(plot, 1, axisColor_);
        // The cursor is hidden while a band is being dragged.
        if (showCursor_ && !bandFrom_) PaintCursor(painter, plot);
    }
    PaintBorder(painter);
}

void ChartUI::PaintStatic(Painter& painter) {
    // Drawn into the cached layer in back-to-front order: background, image, title, legend, then
    // plot fill and axes.
    PaintBkColor(painter);
    PaintBkImage(painter);
    const Rect plot = plot_;
    if (!title_.empty()) {
        Size t = TextSize(&painter, title_, titleFont_);
        painter.DrawText({pos_.left, pos_.top + 6, pos_.right, pos_.top + 6 + t.cy}, title_,
                         titleFont_, axisColor_, kTextCenter | kTextTop | kTextSingleLine);
    }
    PaintLegend(painter);
    if (!plot.IsEmpty()) {
        // The plot fill is skipped when the colour's top byte is zero, letting the chart
        // background show through.
        if ((plotBkColor_ >> 24) != 0) painter.FillRect(plot, plotBkColor_);
        PaintAxes(painter, plot);
    }
}

void ChartUI::PaintAxes(Painter& painter, const Rect& plot) {
    const int font = GetFont();
    // A text colour whose top byte is zero falls back to the axis colour.
    const Color text = (GetTextColor() >> 24) ? GetTextColor() : axisColor_;
    // Roughly one x tick per 90 px and one y tick per 50 px, never fewer than 2 requested.
    std::vector<double> xt = NiceTicks(xView_.min, xView_.max, std::max(2, plot.Width() / 90));
    std::vector<double> yt = NiceTicks(yView_.min, yView_.max, std::max(2, plot.Height() / 50));
    double xs = xt.size() > 1 ? xt[1] - xt[0] : xView_.Span();
    double ys = yt.size() > 1 ? yt[1] - yt[0] : yView_.Span();
    int line = TextSize(&painter, "Ay", font).cy;
    for (double t : xt) {
        // Rounding and adding half a pixel puts the 1-px grid line on a pixel centre so it is
        // drawn sharp.
        double px = std::round(ToPixel(t, 0).x) + 0.5;
        if (grid_) {
            PointF g[2] = {{px, static_cast<double>(plot.top)},
                           {px, static_cast<double>(plot.bottom)}};
            painter.DrawPolyline(g, 2, 1, gridColor_, 3);
        }
        int x = static_cast<int>(px);
        painter.DrawLine({x, plot.bottom}, {x, plot.bottom + 4}, 1, axisColor_);
        painter.DrawText({x - 60, plot.bottom + 5, x + 60, plot.bottom + 5 + line},
                         FormatTick(t, xs), font, text, kTextCenter | kTextTop | kTextSingleLine);
    }
    for (double t : yt) {
        double py = std::round(ToPixel(0, t).y) + 0.5;
        if (grid_) {
            PointF g[2] = {{static_cast<double>(plot.left), py},
                           {static_cast<double>(plot.right), py}};
            painter.DrawPolyline(g, 2, 1, gridColor_, 3);
        }
        int y = static_cast<int>(py);
        painter.DrawLine({plot.left - 4, y}, {plot.left, y}, 1, axisColor_);
        // Y tick labels are right-aligned into the margin between the control's left edge and 6 px
        // before the axis, centred on the tick.
        painter.DrawText({pos_.left + 2, y - line / 2 - 1, plot.left - 6, y + line / 2 + 2},
                         FormatTick(t, ys), font, text,
                         kTextRight | kTextVCenter | kTextSingleLine);
    }
    if (!xLabel_.empty())
        painter.DrawText({plot.left, plot.bottom + 6 + line, plot.right, pos_.bottom - 2}, xLabel_,
                         font, text, kTextCenter | kTextTop | kTextSingleLine);
}

// Wraps the labelled series into rows by greedy filling, returning series indices per row;
// unlabelled series are skipped. With 300 px of room and three entries of 120 px, the rows are
// [0,1] and [2]. Relayout calls it without a painter and PaintLegend with one, so the two agree
// only when both measure text alike.
std::vector<std::vector<int>> ChartUI::LegendRows(Painter* painter) const {
    const int font = GetFont();
    // Right-aligned with the plot, clear of the y label on the left.
    int room = (pos_.right - kPlotRightMargin) - (pos_.left + 8);
    if (!yLabel_.empty()) room -= TextSize(painter, yLabel_, font).cx + 12;
    std::vector<std::vector<int>> rows;
    int used = 0;
    for (int i = 0; i < GetSeriesCount(); ++i) {
        const ChartSeries& s = series_[static_cast<size_t>(i)];
        if (s.label.empty()) continue;
        const int w = TextSize(painter, s.label, font).cx + kLegendSwatchWidth;
        // A new row starts only when the current one is non-empty, so a label wider than the room
        // gets a row of its own instead of an empty row before it.
        if (rows.empty() || (used + w > room && !rows.back().empty())) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += w;
    }
    return rows;
}

void ChartUI::PaintLegend(Painter& painter) {
    const int font = GetFont();
    const Color text = (GetTextColor() >> 24) ? GetTextColor() : axisColor_;
    int line = TextSize(&painter, "Ay", font).cy;
    // The bottom legend line sits one line plus 4 px above the plot; the y label is drawn on that
    // line at the left.
    int y = plot_.top - line - 4;
    if (!yLabel_.empty())
        painter.DrawText({pos_.left + 8, y, plot_.left + 200, y + line}, yLabel_, font, text,
                         kTextLeft | kTextVCenter | kTextSingleLine);
    // Series labels with their colour, right-aligned above the plot, in as many lines as
    // they need; the last line sits just above the plot.
    const auto rows = LegendRows(&painter);
    // Moves up by all but one row, so the rows fill downward and the last one ends just above the
    // plot.
    y -= static_cast<int>(rows.size() > 0 ? rows.size() - 1 : 0) * (line + kLegendLineGap);
    for (const auto& row : rows) {
        int x = plot_.right;
        for (auto it = row.rbegin(); it != row.rend(); ++it) {
            const ChartSeries& s = series_[static_cast<size_t>(*it)];
            int w = TextSize(&painter, s.label, font).cx;
            x -= w;
            painter.DrawText({x, y, x + w, y + line}, s.label, font, text,
                             kTextLeft | kTextVCenter | kTextSingleLine);
            // Behind each label: a 22 px step back with a 16 px colour line inside it, then a 12
            // px gap, making the 34 px of kLegendSwatchWidth that LegendRows counts.
            x -= 22;
            PointF swatch[2] = {{x + 2.0, y + line / 2.0}, {x + 18.0, y + line / 2.0}};
            painter.DrawPolyline(swatch, 2, 3, s.color);
            x -= 12;
        }
        y += line + kLegendLineGap;
    }
}

std::vector<std::string> ChartUI::CursorLines(double x) const {
    // The first line is the cursor x; then one line per series in order, named by its label or by
    // a 1-based "#n", with "—" for a series without points.
    std::vector<std::string> lines{"x = " + FormatNumber(x)};
    std::vector<std::optional<double>> values = ValuesAt(x);
    for (size_t i = 0; i < values.size(); ++i) {
        std::string name =
            series_[i].label.empty() ? "#" + std::to_string(i + 1) : series_[i].label;
        lines.push_back(name + ": " + (values[i] ? FormatNumber(*values[i]) : std::string("—")));
    }
    return lines;
}

// Needs pointer_ set. The box sits 12 px right of the pointer, or 12 px left when it would cross
// the plot's right edge, and is centred vertically on the pointer but kept 2 px inside the plot; a
// box taller than the plot sticks to its top.
Rect ChartUI::CursorBoxFor(Painter* painter, const std::vector<std::string>& lines,
                           const Rect& plot) const {
    const int font = GetFont();
    const int line = TextSize(painter, "Ay", font).cy;
    int width = 0;
    for (const std::string& s : lines) width = std::max(width, TextSize(painter, s, font).cx);
    const int boxW = width + 24, boxH = static_cast<int>(lines.size()) * line + 8;
    int left = pointer_->x + 12;
    if (left + boxW > plot.right) left = pointer_->x - 12 - boxW;
    const int top = std::clamp(pointer_->y - boxH / 2, plot.top + 2,
                               std::max(plot.top + 2, plot.bottom - boxH - 2));
    return {left, top, left + boxW, top + boxH};
}

// The same box PaintCursor draws, measured without a painter; nullopt when the cursor is off or
// the pointer is outside the plot.
std::optional<Rect> ChartUI::CursorBox() const {
    std::optional<double> cx = GetCursorX();
    if (!showCursor_ || !cx || !pointer_) return std::nullopt;
    return CursorBoxFor(nullptr, CursorLines(*cx), PlotRect());
}

// Draws a vertical line at the pointer and a box of values. Each series row gets a colour chip
// and, where its value maps inside the plot, a dot on the line at the cursor x.
void ChartUI::PaintCursor(Painter& painter, const Rect& plot) {
    std::optional<double> cx = GetCursorX();
    if (!cx) return;
    const int font = GetFont();
    double px = pointer_->x + 0.5;
    PointF l[2] = {{px, static_cast<double>(plot.top)}, {px, static_cast<double>(plot.bottom)}};
    painter.DrawPolyline(l, 2, 1, cursorColor_);
    // The box with x and every series' value, beside the pointer (left of it near the
    // right edge).
    std::vector<std::string> lines = CursorLines(*cx);
    std::vector<std::optional<double>> values = ValuesAt(*cx);
    const int line = TextSize(&painter, "Ay", font).cy;
    const Rect box = CursorBoxFor(&painter, lines, plot);
    const int left = box.left, top = box.top;
    painter.FillRect(box, 0xF0FFFFFF);
    painter.DrawRect(box, 1, cursorColor_);
    for (size_t i = 0; i < lines.size(); ++i) {
        int y = top + 4 + static_cast<int>(i) * line;
        // Row 0 is the x line, so row i shows series i-1, matching the order of CursorLines and
        // ValuesAt.
        if (i > 0) {
            Color c = series_[i - 1].color;
            painter.FillRect({left + 6, y + line / 2 - 2, left + 14, y + line / 2 + 2}, c);
            if (values[i - 1]) {
                // The dot is placed at the cursor x with the nearest point's y value, not at that
                // point's own x.
                PointF p = ToPixel(*cx, *values[i - 1]);
                if (plot.Contains(Point{static_cast<int>(p.x), static_cast<int>(p.y)}))
                    painter.FillRoundRect({static_cast<int>(p.x) - 3, static_cast<int>(p.y) - 3,
                                           static_cast<int>(p.x) + 4, static_cast<int>(p.y) + 4},
                                          {7, 7}, c);
            }
        }
        painter.DrawText({left + 18, y, box.right - 4, y + line}, lines[i], font, 0xFF1F2A36,
                         kTextLeft | kTextVCenter | kTextSingleLine);
    }
}

// --- property table ----------------------------------------------------------------------

ZMT_UI_DEFINE_CLASS(ChartUI) {
    using C = ChartUI;
    // Builds a property setter for one colour member; unparsable text is refused and leaves the
    // colour unchanged.
    auto colorOf = [](Color C::*member) {
        return [member](C& c, std::string_view v) {
            auto col = ParseColor(v);
            if (!col) return false;
            c.*member = *col;
            c.Invalidate();
            return true;
        };
    };
    // Empty text or "auto" returns the axis to following the data; anything else must be "min,max"
    // with min < max, or it is refused.
    auto range = [](bool x) {
        return [x](C& c, std::string_view v) {
            if (v.empty() || v == "auto") {
                x ? c.SetFixedXRange(std::nullopt) : c.SetFixedYRange(std::nullopt);
                return true;
            }
            auto r = ParseRange(v);
            if (!r) return false;
            x ? c.SetFixedXRange(r) : c.SetFixedYRange(r);
            return true;
        };
    };
    ClassInfo i = ClassInfo::Make<C, ControlUI>("Chart", "ChartUI");
    i.Interface<C>("Chart")
        .Text<C>("title", &C::SetTitle, &C::GetTitle)
        .Text<C>("xlabel", &C::SetXLabel, &C::GetXLabel)
        .Text<C>("ylabel", &C::SetYLabel, &C::GetYLabel)
        .Custom<C>("serieslabels", PropType::Other,
                   [](C& c, std::string_view v) {
                       // Part k becomes series k's label, growing the series count as needed; an
                       // empty part, as in "a;;b", leaves series 1 with an empty label.
                       auto parts = SplitSemicolons(v);
                       if (parts.size() > static_cast<size_t>(kMaxSeries)) return false;
                       for (size_t k = 0; k < parts.size(); ++k)
                           c.SetSeriesLabel(static_cast<int>(k), std::string(parts[k]));
                       return true;
                   })
        .Custom<C>("seriescolors", PropType::Other,
                   [](C& c, std::string_view v) {
                       // Every part is parsed before any colour is applied, so one bad colour
                       // refuses the whole value and changes nothing.
                       auto parts = SplitSemicolons(v);
                       if (parts.size() > static_cast<size_t>(kMaxSeries)) return false;
                       std::vector<Color> colors;
                       for (std::string_view p : parts) {
                           auto col = ParseColor(p);
                           if (!col) return false;
                           colors.push_back(*col);
                       }
                       for (size_t k = 0; k < colors.size(); ++k)
                           c.SetSeriesColor(static_cast<int>(k), colors[k]);
                       return true;
                   })
        .Custom<C>("seriesvalues", PropType::Other,
                   [](C& c, std::string_view v) {
                       // All parts are parsed first, so a bad number anywhere refuses the value
                       // and leaves every series as it was. Each part becomes the values of series
                       // k, with x taken as the index.
                       auto parts = SplitSemicolons(v);
                       if (parts.size() > static_cast<size_t>(kMaxSeries)) return false;
                       std::vector<std::vector<double>> all;
                       for (std::string_view p : parts) {
                           auto nums = ParseNumbers(p);
                           if (!nums) return false;
                           all.push_back(std::move(*nums));
                       }
                       for (size_t k = 0; k < all.size(); ++k)
                           c.SetSeriesValues(static_cast<int>(k), std::move(all[k]));
                       return true;
                   })
        .Custom<C>("xrange", PropType::Other, range(true))
        .Custom<C>("yrange", PropType::Other, range(false))
        .Custom<C>("grid", PropType::Bool,
                   [](C& c, std::string_view v) {
                       auto b = ParseBool(v);
                       if (!b) return false;
                       c.grid_ = *b;
                       c.Invalidate();
                       return true;
                   })
        .Custom<C>("cursor", PropType::Bool,
                   [](C& c, std::string_view v) {
                       auto b = ParseBool(v);
                       if (!b) return false;
                       c.showCursor_ = *b;
                       return true;
                   })
        .Custom<C>("gridcolor", PropType::Color, colorOf(&C::gridColor_))
        .Custom<C>("axiscolor", PropType::Color, colorOf(&C::axisColor_))
        .Custom<C>("plotbkcolor", PropType::Color, colorOf(&C::plotBkColor_))
        .Custom<C>("cursorcolor", PropType::Color, colorOf(&C::cursorColor_))
        .Custom<C>("titlefont", PropType::Int,
                   [](C& c, std::string_view v) {
                       // The title font index is clamped to [-1, kMaxLayoutValue]. Relayout
                       // follows because the title's height moves the plot.
                       auto n = ParseClampedInt(v, -1, kMaxLayoutValue);
                       if (!n) return false;
                       c.titleFont_ = *n;
                       c.Relayout();
                       return true;
                   })
        .Custom<C>("linewidth", PropType::Int,
                   [](C& c, std::string_view v) {
                       // The line width is clamped to 1..10 px and is used by both the polylines
                       // and the column rectangles.
                       auto n = ParseClampedInt(v, 1, 10);
                       if (!n) return false;
                       c.lineWidth_ = *n;
                       c.Invalidate();
                       return true;
                   })
        .State<C>("series", PropType::Int, [](C& c) { return std::to_string(c.GetSeriesCount()); })
        .State<C>("view", PropType::Text, [](C& c) {
            // Reports the current view as "xmin,xmax,ymin,ymax", each with six significant digits.
            return FormatNumber(c.xView_.min) + "," + FormatNumber(c.xView_.max) + "," +
                   FormatNumber(c.yView_.min) + "," + FormatNumber(c.yView_.max);
        });
    return i;
}

}  // namespace zmt::ui
