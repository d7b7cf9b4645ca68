/*
 * Clamps the range to 1..247 and sends one single-register read per station through the exchange
 * function. Each reply from the station asked, normal or exception, is kept as an answer. Progress
 * is called after every station, and its false return stops the loop.
 */
#include "comm/BusSearch.h"

namespace zmt {

SearchResult BusSearch::Run(uint32_t first, uint32_t last, uint16_t reg, const Exchange& exchange,
                            const Progress& progress) {
    SearchResult result;
    if (first < kSearchFirstStation) first = kSearchFirstStation;
    if (last > kSearchLastStation) last = kSearchLastStation;
    if (first > last) return result;
    // Taken after clamping, so a range of 0..300 gives a total of 247.
    const uint32_t total = last - first + 1;
    for (uint32_t station = first; station <= last; ++station) {
        const CommFrame request = MakeReadRequest(station, reg, 1);
        const std::optional<CommFrame> reply = exchange(request);
        ++result.asked;
        const SearchAnswer* answered = nullptr;
        // Only an answer from the station asked counts; a timeout frame is silence.
        if (reply && reply->macAddress == station && reply->functionCode != kFuncNoAnswer) {
            SearchAnswer a;
            a.station = station;
            a.exception = reply->functionCode == kFuncReadException;
            // Only an exception reply's first data byte is kept as its code; a normal reply's
            // value is not stored.
            a.code = a.exception ? reply->data[0] : 0;
            result.answers.push_back(a);
            answered = &result.answers.back();
        }
        if (progress && !progress(result.asked, total, answered)) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}

}  // namespace zmt
