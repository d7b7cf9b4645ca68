#pragma once
// Line statistics per station: what the link sent each station and how the station
// answered. The link thread counts (relaxed atomic increments, nothing that waits); any
// thread reads a snapshot. A snapshot read while the link counts may mix two moments by
// one count, which is all a display needs.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zmt {

struct StationStats {
    uint64_t requests = 0;      // requests served (a resend is not a new request)
    uint64_t answers = 0;       // replies taken, exceptions included
    uint64_t timeouts = 0;      // requests that ended without an answer
    uint64_t exceptions = 0;    // replies that were exceptions
    uint64_t crcErrors = 0;     // unanswered requests whose last bytes failed the CRC
    uint64_t wrongStation = 0;  // unanswered requests that heard another station instead
    uint64_t duplicates = 0;    // answers followed by a second answer (never taken)
    uint64_t lateAnswers = 0;   // answers that came after their request was given up or
                                // answered, and were not taken for another request
    // The median of the recent reply times in microseconds (0: no answer yet).
    uint32_t medianReplyUs = 0;
};

// One line per station, as the tooltip, the status bar and the command-line tool show it:
// "requests 12, answers 11, timeouts 1, exceptions 0, CRC errors 0, wrong station 0,
// median reply 2.1 ms, duplicate answers 0, late answers 0".
std::string FormatStationStats(const StationStats& s);

class LineStats {
  public:
    static constexpr uint32_t kStations = 256;
    // Reply times kept per station for the median.
    static constexpr uint32_t kSamples = 64;

    void Request(uint32_t station) { Bump(At(station).requests); }
    void Answer(uint32_t station, uint32_t replyUs, bool exception) {
        Slot& s = At(station);
        Bump(s.answers);
        if (exception) Bump(s.exceptions);
        const uint32_t i = s.next.fetch_add(1, std::memory_order_relaxed);
        s.samples[i % kSamples].store(replyUs, std::memory_order_relaxed);
    }
    void Timeout(uint32_t station) { Bump(At(station).timeouts); }
    void CrcError(uint32_t station) { Bump(At(station).crcErrors); }
    void WrongStation(uint32_t station) { Bump(At(station).wrongStation); }
    void Duplicate(uint32_t station) { Bump(At(station).duplicates); }
    void LateAnswer(uint32_t station) { Bump(At(station).lateAnswers); }

    StationStats Snapshot(uint32_t station) const {
        const Slot& s = slots_[station % kStations];
        StationStats out;
        out.requests = s.requests.load(std::memory_order_relaxed);
        out.answers = s.answers.load(std::memory_order_relaxed);
        out.timeouts = s.timeouts.load(std::memory_order_relaxed);
        out.exceptions = s.exceptions.load(std::memory_order_relaxed);
        out.crcErrors = s.crcErrors.load(std::memory_order_relaxed);
        out.wrongStation = s.wrongStation.load(std::memory_order_relaxed);
        out.duplicates = s.duplicates.load(std::memory_order_relaxed);
        out.lateAnswers = s.lateAnswers.load(std::memory_order_relaxed);
        const uint32_t n = std::min(s.next.load(std::memory_order_relaxed), kSamples);
        if (n > 0) {
            std::array<uint32_t, kSamples> t{};
            for (uint32_t i = 0; i < n; ++i) t[i] = s.samples[i].load(std::memory_order_relaxed);
            std::nth_element(t.begin(), t.begin() + n / 2, t.begin() + n);
            out.medianReplyUs = t[n / 2];
        }
        return out;
    }
    // Whether anything was sent to `station`.
    bool Asked(uint32_t station) const {
        return slots_[station % kStations].requests.load(std::memory_order_relaxed) > 0;
    }
    void Clear() {
        for (Slot& s : slots_) {
            for (auto* c : {&s.requests, &s.answers, &s.timeouts, &s.exceptions, &s.crcErrors,
                            &s.wrongStation, &s.duplicates, &s.lateAnswers})
                c->store(0, std::memory_order_relaxed);
            s.next.store(0, std::memory_order_relaxed);
        }
    }

  private:
    struct Slot {
        std::atomic<uint64_t> requests{0}, answers{0}, timeouts{0}, exceptions{0}, crcErrors{0},
            wrongStation{0}, duplicates{0}, lateAnswers{0};
        std::atomic<uint32_t> next{0};
        std::array<std::atomic<uint32_t>, kSamples> samples{};
    };
    static void Bump(std::atomic<uint64_t>& c) { c.fetch_add(1, std::memory_order_relaxed); }
    Slot& At(uint32_t station) { return slots_[station % kStations]; }

    std::array<Slot, kStations> slots_{};
};

inline std::string FormatStationStats(const StationStats& s) {
    char median[32];
    if (s.answers == 0)
        std::snprintf(median, sizeof median, "-");
    else
        std::snprintf(median, sizeof median, "%.1f ms", s.medianReplyUs / 1000.0);
    return "requests " + std::to_string(s.requests) + ", answers " + std::to_string(s.answers) +
           ", timeouts " + std::to_string(s.timeouts) + ", exceptions " +
           std::to_string(s.exceptions) + ", CRC errors " + std::to_string(s.crcErrors) +
           ", wrong station " + std::to_string(s.wrongStation) + ", median reply " + median;
}

}  // namespace zmt
