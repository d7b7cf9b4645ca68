#pragma once
// The bus search: one read of a known register at every station of a range, with a short
// timeout, to find which stations answer. It runs on the caller's thread through an
// exchange function (one request in, its reply or timeout frame out), so the command-line
// tool and the program share it.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/CommFrame.h"

namespace zmt {

inline constexpr uint32_t kSearchFirstStation = 1;
inline constexpr uint32_t kSearchLastStation = 247;

struct SearchAnswer {
    uint32_t station = 0;
    bool exception = false;  // answered with an exception (its code in `code`)
    uint8_t code = 0;
    // The identification registers the station answered after it was found, each with the
    // value it gave (registers it refused or left unanswered are not listed).
    std::vector<std::pair<uint16_t, uint16_t>> identity;
};

struct SearchResult {
    std::vector<SearchAnswer> answers;
    uint32_t asked = 0;  // stations asked before the end or the cancel
    bool cancelled = false;
};

class BusSearch {
  public:
    // One request's reply or timeout frame; nothing when the runtime did not answer.
    using Exchange = std::function<std::optional<CommFrame>(const CommFrame& request)>;
    // After each station (the stations asked so far, of how many); false cancels.
    using Progress = std::function<bool(uint32_t asked, uint32_t total, const SearchAnswer*)>;

    // Reads `reg` at every station from `first` to `last` (1..247) in order.
    static SearchResult Run(uint32_t first, uint32_t last, uint16_t reg, const Exchange& exchange,
                            const Progress& progress = {});
};

}  // namespace zmt
