/*
 * Converts an oscilloscope run to and from CSV text and files, names runs for display, and keeps
 * the session's short history. RunToCsv writes "#" setting lines, the column titles and one row
 * per sample index. RunFromCsv reads that form back, skipping unknown "#" names and refusing any
 * malformed line with its number. SaveRunFile and LoadRunFile wrap the two with the file helpers,
 * and LoadRunFile records the path so that RunCaption shows the file's name.
 */
#include "scope/ScopeRun.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "core/FileAccess.h"

namespace zmt {
namespace {

// The first line of every written run. RunFromCsv sees it as a "#" line whose name is none of the
// known ones, so it is skipped.
constexpr std::string_view kMagic = "# ZMT Drive Studio oscilloscope run";

// A trailing '\r' is also dropped, so files with CRLF line ends read the same as LF ones.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Always returns at least one field: an empty line gives one empty field, and "a,,b" gives "a", ""
// and "b". So f[0] in RunFromCsv always exists.
std::vector<std::string_view> SplitCommas(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t comma = line.find(',', start);
        out.push_back(
            Trim(line.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

// Only a whole-string decimal integer within [lo, hi] passes: from_chars refuses a leading '+' or
// space, and trailing text such as "12x" fails the end check. For example, "70000" with hi 65535
// gives nothing.
std::optional<long long> ParseInt(std::string_view s, long long lo, long long hi) {
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

// Writes UTC through gmtime_r, so the saved time does not depend on the time zone. ParseIsoTime
// reverses it with timegm.
std::string IsoTime(std::chrono::system_clock::time_point t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::optional<std::chrono::system_clock::time_point> ParseIsoTime(std::string_view s) {
    std::tm tm{};
    std::string text(s);
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
    if (!end || *end) return std::nullopt;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// A line of 0 gives the reason without a "line n: " prefix. The result is always false, so callers
// can return it directly or follow it with a comma and nullopt.
bool Fail(std::string* error, int line, const std::string& why) {
    if (error) *error = (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + why;
    return false;
}

}  // namespace

std::string RunToCsv(const ScopeRun& run) {
    std::string out;
    out.reserve(64 * 1024);
    out += kMagic;
    out += '\n';
    // A default (epoch) time point stands for "no recording time": the line is left out, and a
    // reader then keeps the default.
    if (run.recordedAt != std::chrono::system_clock::time_point{})
        out += "# recorded," + IsoTime(run.recordedAt) + '\n';
    out += "# station," + std::to_string(run.station) + '\n';
    out += "# sample rate," + std::to_string(run.settings.sampleBaudRate) + '\n';
    out += "# sample count," + std::to_string(run.settings.sampleCounts) + '\n';
    out += "# channels";
    for (int32_t c : run.settings.channels) out += ',' + std::to_string(c);
    out += "\nindex,channel 1,channel 2,channel 3,channel 4\n";
    // Rows always run 0 to 249 with the channels in order, which is exactly what RunFromCsv
    // demands.
    for (int j = 0; j < kScopeSamples; ++j) {
        out += std::to_string(j);
        for (int s = 0; s < kScopeChannels; ++s) {
            out += ',';
            out += std::to_string(run.samples[static_cast<size_t>(s)][static_cast<size_t>(j)]);
        }
        out += '\n';
    }
    return out;
}

std::optional<ScopeRun> RunFromCsv(std::string_view text, std::string* error) {
    ScopeRun run;
    int rows = 0;
    int lineNo = 0;
    bool header = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = Trim(
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lineNo;
        if (line.empty()) continue;
        if (line.front() == '#') {
            // Settings: "# name,value[,value...]"; unknown names are skipped.
            std::vector<std::string_view> f = SplitCommas(Trim(line.substr(1)));
            const std::string_view name = f[0];
            auto number = [&](size_t i, long long lo, long long hi) -> std::optional<long long> {
                if (i >= f.size()) return std::nullopt;
                return ParseInt(f[i], lo, hi);
            };
            if (name == "station") {
                auto v = number(1, 0, 255);
                // Exactly one value is allowed, so "# station,3,4" is refused. The station is
                // copied into the settings as well, so that both agree.
                if (!v || f.size() != 2) return Fail(error, lineNo, "bad station"), std::nullopt;
                run.station = static_cast<uint32_t>(*v);
                run.settings.station = run.station;
            } else if (name == "sample rate") {
                // The rate and the count are checked only against the int32 range, not against
                // what a drive accepts.
                auto v = number(1, INT32_MIN, INT32_MAX);
                if (!v || f.size() != 2)
                    return Fail(error, lineNo, "bad sample rate"), std::nullopt;
                run.settings.sampleBaudRate = static_cast<int32_t>(*v);
            } else if (name == "sample count") {
                auto v = number(1, INT32_MIN, INT32_MAX);
                if (!v || f.size() != 2)
                    return Fail(error, lineNo, "bad sample count"), std::nullopt;
                run.settings.sampleCounts = static_cast<int32_t>(*v);
            } else if (name == "channels") {
                // The field count is checked before parsing, so three or five numbers fail here.
                if (f.size() != 1 + kScopeChannels)
                    return Fail(error, lineNo, "four channel numbers expected"), std::nullopt;
                for (size_t k = 0; k < kScopeChannels; ++k) {
                    auto v = number(k + 1, 0, 255);
                    if (!v) return Fail(error, lineNo, "bad channel number"), std::nullopt;
                    run.settings.channels[k] = static_cast<int32_t>(*v);
                }
            } else if (name == "recorded") {
                // The ISO time contains no comma, so splitting leaves it whole in f[1].
                auto t = f.size() == 2 ? ParseIsoTime(f[1]) : std::nullopt;
                if (!t) return Fail(error, lineNo, "bad time"), std::nullopt;
                run.recordedAt = *t;
            }
            continue;
        }
        // The first line that is neither empty nor "#" must start with "index". "#" lines after it
        // are still read, because they are tested first.
        if (!header) {
            // The column titles come first.
            if (line.rfind("index", 0) != 0)
                return Fail(error, lineNo, "the column titles are missing"), std::nullopt;
            header = true;
            continue;
        }
        std::vector<std::string_view> f = SplitCommas(line);
        if (f.size() != 1 + kScopeChannels)
            return Fail(error, lineNo, "an index and four values expected"), std::nullopt;
        // Each index must equal the count of rows so far. After rows 0 to 3, a row "5,..." fails
        // with "index 4 expected", and the bound of 249 stops a 251st row.
        auto index = ParseInt(f[0], 0, kScopeSamples - 1);
        if (!index || *index != rows)
            return Fail(error, lineNo, "index " + std::to_string(rows) + " expected"), std::nullopt;
        for (size_t s = 0; s < kScopeChannels; ++s) {
            auto v = ParseInt(f[s + 1], 0, 65535);
            if (!v) return Fail(error, lineNo, "a value of 0 to 65535 expected"), std::nullopt;
            run.samples[s][static_cast<size_t>(rows)] = static_cast<uint16_t>(*v);
        }
        ++rows;
    }
    // Short files and files without titles end here. Empty text gives "250 samples expected, 0
    // found".
    if (rows != kScopeSamples) {
        Fail(error, 0,
             std::to_string(kScopeSamples) + " samples expected, " + std::to_string(rows) +
                 " found");
        return std::nullopt;
    }
    return run;
}

bool SaveRunFile(const ScopeRun& run, const std::string& path, std::string* error) {
    std::string why;
    if (!WriteFileAtomically(path, RunToCsv(run), &why)) return Fail(error, 0, why);
    return true;
}

std::optional<ScopeRun> LoadRunFile(const std::string& path, std::string* error) {
    std::string text, why;
    if (ReadFileBounded(path, kMaxRunFileBytes, text, &why) != FileRead::Ok) {
        Fail(error, 0, why.empty() ? path + ": cannot be read" : why);
        return std::nullopt;
    }
    std::string parseError;
    auto run = RunFromCsv(text, &parseError);
    if (!run) {
        // The parse error already carries its "line n: " prefix; the path goes in front of it.
        Fail(error, 0, path + ": " + parseError);
        return std::nullopt;
    }
    // The source is set only here, so RunCaption shows the file's name only for runs that were
    // opened from a file.
    run->source = path;
    return run;
}

std::string RunCaption(const ScopeRun& run) {
    if (!run.source.empty()) {
        // Only '/' counts as a separator; a path without one is returned whole.
        size_t slash = run.source.find_last_of('/');
        return slash == std::string::npos ? run.source : run.source.substr(slash + 1);
    }
    // A sampled run is captioned with its local clock time. A run without a recording time shows
    // the epoch in local time.
    std::time_t tt = std::chrono::system_clock::to_time_t(run.recordedAt);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    return buf;
}

void RunHistory::Add(std::shared_ptr<const ScopeRun> run) {
    if (!run) return;
    // The newest run goes to the front and the oldest is dropped from the back: a sixth Add
    // removes the first run added.
    runs_.push_front(std::move(run));
    while (runs_.size() > kKept) runs_.pop_back();
}

// An index out of range gives null rather than throwing.
std::shared_ptr<const ScopeRun> RunHistory::At(std::size_t index) const {
    return index < runs_.size() ? runs_[index] : nullptr;
}

}  // namespace zmt
