/*
 * Finds the monitor value a channel records by its number counted from 1, turns a raw sample word
 * into its unit by the type code, and picks milliseconds or seconds for the time axis from how
 * long the run lasts.
 */
#include "scope/ScopeScale.h"

namespace zmt {

const ScopeChannelChoice* ScopeStation::Value(int32_t number) const {
    if (number < 1 || static_cast<size_t>(number) > values.size()) return nullptr;
    return &values[static_cast<size_t>(number) - 1];
}

std::optional<double> ScaledSample(const std::string& code, uint16_t raw) {
    const double v = raw;
    if (code == "1" || code == "2" || code == "3" || code == "4" || code == "5") return v;
    if (code == "0.1") return v / 10.0;
    if (code == "0.01") return v / 100.0;
    if (code == "0.001") return v / 1000.0;
    if (code == "0.0001") return v / 10000.0;
    return std::nullopt;
}

std::optional<ScopeTimeAxis> TimeAxisFor(int32_t sampleRate, int samples) {
    if (sampleRate <= 0) return std::nullopt;
    // Example: rate 1000 with 250 samples spans 249 / 1000 = 0.249 s, so the step is 1 ms; rate
    // 100 spans 2.49 s, so the step is 0.01 s.
    const double seconds = static_cast<double>(samples > 1 ? samples - 1 : 0) / sampleRate;
    if (seconds < 2.0) return ScopeTimeAxis{1000.0 / sampleRate, true};
    return ScopeTimeAxis{1.0 / sampleRate, false};
}

}  // namespace zmt
