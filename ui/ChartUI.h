#pragma once
// A chart of N series of points (x, y) with a title, axis labels, a legend of series labels
// and colours, a grid with tick labels at round numbers and axes scaled to the data. The
// user zooms with the wheel (around the pointer; Shift: x only, Ctrl: y only) or by
// dragging a rectangle, pans by dragging with the right button or with the arrow keys, and
// goes back to the whole data with a double click, Home or Escape. While the pointer is
// over the plot a cursor line shows the value of every series at that x. Long series are
// drawn decimated per pixel column, keeping each column's minimum and maximum so that no
// peak disappears.
//
// Painting is split in two: what changes only with the texts, the view and the size (the
// background, title, legend, grid, axes and tick labels) is painted as one cached picture
// (Painter::DrawCached, keyed by a signature of everything it shows), so a repaint for new
// data or a moving cursor draws only the series and the cursor over it.

#include <optional>
#include <string>
#include <vector>

#include "ui/ControlUI.h"

namespace zmt::ui {

struct ChartSeries {
    std::string label;
    Color color = 0xFF0000C6;
    std::vector<double> x;
    std::vector<double> y;
    bool sorted = true;  // x never decreases (binary search and decimation apply)
};

struct ChartRange {
    double min = 0;
    double max = 1;
    double Span() const { return max - min; }
    friend bool operator==(const ChartRange&, const ChartRange&) = default;
};

class ChartUI : public ControlUI {
    ZMT_UI_DECLARE_CLASS(ChartUI)

  public:
    static constexpr int kMaxSeries = 64;

    ChartUI();

    // --- texts ------------------------------------------------------------------------
    void SetTitle(std::string title);
    const std::string& GetTitle() const { return title_; }
    void SetXLabel(std::string label);
    const std::string& GetXLabel() const { return xLabel_; }
    void SetYLabel(std::string label);
    const std::string& GetYLabel() const { return yLabel_; }

    // --- series -----------------------------------------------------------------------
    // Makes `count` series (at most kMaxSeries); new ones get the default colours.
    void SetSeriesCount(int count);
    int GetSeriesCount() const { return static_cast<int>(series_.size()); }
    const ChartSeries* GetSeries(int index) const;
    void SetSeriesLabel(int index, std::string label);
    void SetSeriesColor(int index, Color color);
    // Points of series `index` (created when missing); x and y of equal length (the longer
    // one is cut). The view is scaled to the data again unless the user zoomed.
    void SetSeriesData(int index, std::vector<double> x, std::vector<double> y);
    // Values at x = 0, 1, 2, ...
    void SetSeriesValues(int index, std::vector<double> y);
    void ClearSeries();

    // --- view -------------------------------------------------------------------------
    // The ranges shown. Auto-scaled to all data (y with a margin, and within the fixed
    // ranges below when set) until the user zooms or pans.
    ChartRange GetXView() const { return xView_; }
    ChartRange GetYView() const { return yView_; }
    void SetView(ChartRange x, ChartRange y);
    bool IsZoomed() const { return zoomed_; }
    // Back to the whole data.
    void ResetView();
    // Fixed axis bounds for auto-scaling (nullopt: from the data).
    void SetFixedXRange(std::optional<ChartRange> range);
    void SetFixedYRange(std::optional<ChartRange> range);
    // Zooms by `factor` (> 1 zooms in) around the point `at` (client coordinates).
    void ZoomAt(Point at, double factor, bool zoomX = true, bool zoomY = true);
    // Moves the view by a number of pixels (positive: the content moves right / down).
    void PanPixels(double dx, double dy);

    // --- geometry and helpers (public for tests and the benchmark) ----------------------
    // The plotting area inside the control (axes, labels, title and legend around it).
    Rect PlotRect() const;
    PointF ToPixel(double x, double y) const;
    double XAt(double px) const;
    double YAt(double py) const;
    // The cursor's x in data units, while the pointer is over the plot.
    std::optional<double> GetCursorX() const;
    // The box beside the cursor with x and every series' value (client coordinates), while
    // the pointer is over the plot; its tooltip never covers it.
    std::optional<Rect> CursorBox() const;
    std::optional<Rect> ToolTipKeepClear() const override { return CursorBox(); }
    // Values of every series at data x (the nearest point), nullopt for a series without
    // points.
    std::vector<std::optional<double>> ValuesAt(double x) const;
    // Tick positions at round numbers (1, 2 or 5 times a power of ten) inside [min, max],
    // at most about `maxTicks`.
    static std::vector<double> NiceTicks(double min, double max, int maxTicks);
    static std::string FormatTick(double value, double step);
    // The polyline drawn for series `index` in the current view: every point when there
    // are few, else per pixel column the smallest and largest value.
    std::vector<PointF> DecimatedPoints(int index) const;
    // Series with more points than this many per pixel column of the plot are drawn as one
    // filled column per pixel (from the smallest to the largest value there, joined to the
    // column before), not as a line through every point.
    static constexpr int kColumnDrawingThreshold = 2;
    // The columns drawn for series `index` when it is drawn per pixel column; empty when it
    // is drawn as a line.
    std::vector<Rect> DecimatedColumns(int index) const;
    // Signature of what the cached picture shows (changes whenever it must be drawn anew).
    uint64_t StaticSignature() const;

    void SetPos(const Rect& rc, bool needInvalidate = true) override;
    void DoEvent(UiEvent& event) override;
    void DoPaint(Painter& painter, const Rect& dirty) override;

  private:
    ChartRange DataXRange() const;
    ChartRange DataYRange() const;
    void AutoScale();
    // Places the plot rectangle for the current texts, view and size.
    void Relayout();
    // The cached part: background, title, legend, plot background, grid, axes, labels.
    void PaintStatic(Painter& painter);
    void PaintAxes(Painter& painter, const Rect& plot);
    void PaintLegend(Painter& painter);
    // The series labels in rows that fit the width above the plot, top row first; each
    // row holds series indices in order.
    std::vector<std::vector<int>> LegendRows(Painter* painter) const;
    void PaintCursor(Painter& painter, const Rect& plot);
    // The cursor box's lines (x, then each series' value) and its place for them.
    std::vector<std::string> CursorLines(double x) const;
    Rect CursorBoxFor(Painter* painter, const std::vector<std::string>& lines,
                      const Rect& plot) const;
    Size TextSize(Painter* painter, std::string_view text, int font) const;

    std::string title_;
    std::string xLabel_;
    std::string yLabel_;
    std::vector<ChartSeries> series_;
    ChartRange xView_;
    ChartRange yView_{0, 1};
    std::optional<ChartRange> fixedX_;
    std::optional<ChartRange> fixedY_;
    bool zoomed_ = false;
    bool grid_ = true;
    bool showCursor_ = true;
    Color gridColor_ = 0xFFDDE3EA;
    Color axisColor_ = 0xFF4A5663;
    Color plotBkColor_ = 0xFFFFFFFF;
    Color cursorColor_ = 0xFF7A8795;
    int titleFont_ = kDefaultFontId;
    double lineWidth_ = 1.5;

    // Interaction state.
    std::optional<Point> pointer_;   // last pointer position over the plot
    std::optional<Point> bandFrom_;  // start of a rectangle drag (left button)
    std::optional<Point> panFrom_;   // last point of a pan drag (right button)
    Rect plot_;                      // the plot rectangle (Relayout)
    const uint64_t layerKey_;        // this chart's cached picture
};

}  // namespace zmt::ui
