/*
 * Keeps, for each value row, a series of timed values over a rolling 300-second window, and turns
 * them into chart series or CSV lines. Record stamps each sample in seconds since the trend's
 * start, appends it and drops samples that fell out of the window. ChartData and WriteCsv both
 * take the window ending at `now` on that same clock and skip rows without a name. The decimals of
 * the row's last shown text set the precision of chart labels and CSV values.
 */
#include "monitor/MonitorTrend.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace zmt {

namespace {

// Digits after the point of a shown value ("12.34" → 2, "50" → 0).
int DecimalsOf(const std::string& text) {
    const size_t dot = text.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    // The precision is clamped to 0–6, and snprintf truncates rather than writing past the buffer.
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 6), v);
    return buf;
}

// A name as one CSV field: quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& s) {
    // Quotes inside the field are doubled, so a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// The codes "1" to "5" give the plain number, and decimal codes divide it: code "0.01" with raw
// 5000 gives 50.0.
std::optional<double> MonitorNumber(const std::optional<std::string>& typeCode, uint16_t raw) {
    if (!typeCode) return std::nullopt;
    const std::string& c = *typeCode;
    const double v = raw;
    if (c == "1" || c == "2" || c == "3" || c == "4" || c == "5") return v;
    if (c == "0.1") return v / 10.0;
    if (c == "0.01") return v / 100.0;
    if (c == "0.001") return v / 1000.0;
    if (c == "0.0001") return v / 10000.0;
    return std::nullopt;
}

void MonitorTrend::SetRowName(int row, std::string name) {
    if (row < 0) return;
    // Any rows skipped in between are created with an empty name and are left out of charts and
    // CSV until they are named.
    if (row >= RowCount()) rows_.resize(row + 1);
    rows_[row].name = std::move(name);
}

double MonitorTrend::SecondsAt(Clock::time_point at) const {
    return std::chrono::duration<double>(at - start_).count();
}

void MonitorTrend::Record(int row, double value, const std::string& text, Clock::time_point at) {
    if (row < 0) return;
    if (row >= RowCount()) rows_.resize(row + 1);
    Series& s = rows_[row];
    const double t = SecondsAt(at);
    s.text = text;
    s.decimals = DecimalsOf(text);
    // Replies come in time order; one that does not (a clock step) starts the row afresh.
    if (!s.samples.empty() && s.samples.back().t > t) s.samples.clear();
    s.samples.push_back({t, value});
    while (!s.samples.empty() && s.samples.front().t < t - kWindowSeconds) s.samples.pop_front();
}

void MonitorTrend::Trim(double now) {
    for (Series& s : rows_)
        while (!s.samples.empty() && s.samples.front().t < now - kWindowSeconds)
            s.samples.pop_front();
}

const MonitorTrend::Series* MonitorTrend::Row(int row) const {
    return row >= 0 && row < RowCount() ? &rows_[row] : nullptr;
}

size_t MonitorTrend::SampleCount() const {
    size_t n = 0;
    for (const Series& s : rows_) n += s.samples.size();
    return n;
}

std::vector<MonitorTrend::ChartSeries> MonitorTrend::ChartData(double now) const {
    std::vector<ChartSeries> out;
    const double from = now - kWindowSeconds;
    for (int row = 0; row < RowCount(); ++row) {
        const Series& s = rows_[row];
        if (s.name.empty()) continue;
        // Samples stay in ascending time because Record clears a row on an out-of-order time, so a
        // binary search finds the first sample at or after `from` and the first one after `now`.
        auto first = std::lower_bound(s.samples.begin(), s.samples.end(), from,
                                      [](const Sample& a, double t) { return a.t < t; });
        auto last = std::upper_bound(first, s.samples.end(), now,
                                     [](double t, const Sample& a) { return t < a.t; });
        // A row with no sample in the window is left out, so the output's row numbers may have
        // gaps.
        if (first == last) continue;
        ChartSeries c;
        c.row = row;
        c.min = first->value;
        c.max = first->value;
        for (auto it = first; it != last; ++it) {
            c.min = std::min(c.min, it->value);
            c.max = std::max(c.max, it->value);
        }
        // A value that stayed the same sits in the middle of its band.
        const double span = c.max - c.min;
        c.x.reserve(last - first);
        c.y.reserve(last - first);
        for (auto it = first; it != last; ++it) {
            c.x.push_back(it->t - now);
            // With min 40 and max 50, a value of 45 is drawn at 50 %.
            c.y.push_back(span > 0 ? (it->value - c.min) / span * 100.0 : 50.0);
        }
        c.label =
            s.name + " " + Fixed(c.min, s.decimals) + " \xE2\x80\xA6 " + Fixed(c.max, s.decimals);
        out.push_back(std::move(c));
    }
    return out;
}

void MonitorTrend::WriteCsv(std::ostream& out, double now) const {
    out << "seconds,name,value\n";
    // Merge the rows by time (stable in row order for equal times).
    std::multimap<double, std::pair<int, double>> lines;
    for (int row = 0; row < RowCount(); ++row) {
        const Series& s = rows_[row];
        if (s.name.empty()) continue;
        for (const Sample& sample : s.samples)
            if (sample.t >= now - kWindowSeconds && sample.t <= now)
                lines.emplace(sample.t, std::make_pair(row, sample.value));
    }
    // Equal times keep their insertion order in the multimap, and rows are inserted in ascending
    // order, so ties come out by row.
    for (const auto& [t, rv] : lines) {
        const Series& s = rows_[rv.first];
        // Times are written as negative seconds before `now`: a sample at 120.5 with now at 130
        // gives -9.500.
        out << Fixed(t - now, 3) << ',' << CsvField(s.name) << ',' << Fixed(rv.second, s.decimals)
            << '\n';
    }
}

}  // namespace zmt
