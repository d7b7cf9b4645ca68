#pragma once
// One oscilloscope run as the program keeps it: the settings it was taken with and the four
// channels of 250 samples, when it was taken, and where it came from. A run is written as
// CSV (the settings in "#" header lines, then the index and the four channels) both to
// export it and to save it; a saved file opens again later without a drive. The runs of a
// session are kept in a short history for comparison.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zmt {

inline constexpr int kScopeChannels = 4;
inline constexpr int kScopeBlocks = 25;
inline constexpr int kScopeBlockSamples = 10;
inline constexpr int kScopeSamples = kScopeBlocks * kScopeBlockSamples;  // per channel

// The settings of a run, as the sampling panel gives them. Their units are the drive's:
// the sample rate (samples per second per channel), the samples per channel, and the
// numbers of the monitor values each channel records (value n: the n-th monitor value of
// the drive's database, counted from 1). `station` is the drive that is sampled.
inline constexpr uint32_t kScopeDefaultStation = 1;
struct ScopeSettings {
    uint32_t station = kScopeDefaultStation;
    int32_t sampleBaudRate = 1000;
    int32_t sampleCounts = kScopeSamples;
    std::array<int32_t, kScopeChannels> channels{1, 2, 3, 4};
    friend bool operator==(const ScopeSettings&, const ScopeSettings&) = default;
};

using ScopeSamples = std::array<std::array<uint16_t, kScopeSamples>, kScopeChannels>;

struct ScopeRun {
    ScopeSettings settings;
    uint32_t station = 1;
    ScopeSamples samples{};
    std::chrono::system_clock::time_point recordedAt{};
    // The file the run was opened from; empty for a run sampled in this session.
    std::string source;
};

// The CSV text of a run.
std::string RunToCsv(const ScopeRun& run);
// A run read back from CSV text written by RunToCsv (header lines may be missing: the
// settings then keep their defaults). Exactly 250 rows of an index and four values
// 0..65535; anything else is refused with the line and the reason in `error`.
std::optional<ScopeRun> RunFromCsv(std::string_view text, std::string* error = nullptr);

// Writes the CSV through a temporary file renamed over `path`, so a failed save leaves the
// old file as it was.
bool SaveRunFile(const ScopeRun& run, const std::string& path, std::string* error = nullptr);
// Reads a run file (a regular file of at most kMaxRunFileBytes).
std::optional<ScopeRun> LoadRunFile(const std::string& path, std::string* error = nullptr);
inline constexpr std::size_t kMaxRunFileBytes = 4u << 20;

// "22:01:05" for a run of this session, the file's name for an opened one.
std::string RunCaption(const ScopeRun& run);

// The runs of a session, newest first, at most kKept of them.
class RunHistory {
  public:
    static constexpr std::size_t kKept = 5;
    void Add(std::shared_ptr<const ScopeRun> run);
    std::size_t Size() const { return runs_.size(); }
    // Run `index` (0: the newest), or null.
    std::shared_ptr<const ScopeRun> At(std::size_t index) const;

  private:
    std::deque<std::shared_ptr<const ScopeRun>> runs_;
};

}  // namespace zmt
