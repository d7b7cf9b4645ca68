#pragma once
// The trend of a monitor group: every value the monitor service delivers for a ticked
// value row, kept for the last five minutes, so that a trend shown at any moment starts
// with what was polled before it was opened. Recording is a push at the back and a trim
// at the front: the UI thread records each row update as it applies it, and a chart reads
// the samples when it refreshes, at its own pace, so polling never waits for drawing.
//
// Each value is drawn on its own scale: its samples in the window mapped onto 0-100 % of
// its own smallest to largest value, the series label telling that range in the value's
// own units.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zmt {

// The raw value of a register as a number under its type code (what a trend plots):
// decimal codes scaled, hexadecimal and digit codes as the plain number. nullopt for an
// unknown code or none.
std::optional<double> MonitorNumber(const std::optional<std::string>& typeCode, uint16_t raw);

class MonitorTrend {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kWindowSeconds = 300.0;

    struct Sample {
        double t = 0;  // seconds since the trend began
        double value = 0;
    };
    struct Series {
        std::string name;
        std::string text;  // the last text shown (the value's own formatting)
        int decimals = 0;  // digits after the point of that text
        std::deque<Sample> samples;
    };
    // One series as a chart draws it: x in seconds before `now` (-300..0), y in percent of
    // the series' own range in the window, and the label naming that range.
    struct ChartSeries {
        int row = 0;
        std::string label;
        double min = 0, max = 0;
        std::vector<double> x, y;
    };

    explicit MonitorTrend(Clock::time_point start = Clock::now()) : start_(start) {}

    // Names value row `row` (rows without a name are not plotted).
    void SetRowName(int row, std::string name);
    // A value of row `row` arrived at `at`; `text` is the text the row shows. Samples older
    // than the window are dropped.
    void Record(int row, double value, const std::string& text, Clock::time_point at);
    void Record(int row, double value, const std::string& text) {
        Record(row, value, text, Clock::now());
    }
    // Seconds since the trend began at `at`.
    double SecondsAt(Clock::time_point at) const;
    // Drops the samples older than the window ending at `now` (seconds since the start).
    void Trim(double now);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const Series* Row(int row) const;
    size_t SampleCount() const;

    // The series with samples in the window ending at `now`, in row order.
    std::vector<ChartSeries> ChartData(double now) const;
    // Every sample in the window ending at `now` as CSV: a header, then one line per
    // sample in time order: seconds before `now`, the value's name, the value.
    void WriteCsv(std::ostream& out, double now) const;

  private:
    Clock::time_point start_;
    std::vector<Series> rows_;  // indexed by value row
};

}  // namespace zmt
