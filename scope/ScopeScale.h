#pragma once
// What the sampling panel offers and how a run is shown in the drive's terms. A channel
// records monitor value n of the sampled drive's database (n counted from 1, the number
// sent in the channel registers); the panel lists those values by name, and the chart can
// show a channel's samples in the value's unit and scaling, over the time the sample rate
// gives, instead of the raw words over the sample index.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zmt {

// One monitor value a channel can record: its number (what is sent), its name in the
// program's language, its unit and the type code that scales it ("0.01": hundredths).
struct ScopeChannelChoice {
    int32_t number = 0;
    std::string name;
    std::string unit;
    std::string typeCode;
};

// A station of the project that can be sampled, with the monitor values of its type (in
// database order, so value n is values[n - 1]); none for a type without a database.
struct ScopeStation {
    uint32_t address = 0;
    std::string type;
    std::vector<ScopeChannelChoice> values;
    // The value a channel number records, or null (0, or a number past the list).
    const ScopeChannelChoice* Value(int32_t number) const;
};

// A sample in its value's unit: the raw word scaled by the type code ("0.1" divides by 10,
// "1" to "5" keep it); nullopt for a code that says no scaling (the raw word is shown).
std::optional<double> ScaledSample(const std::string& typeCode, uint16_t raw);

// The time axis of a run: sample j is at j * step in `unit`. Milliseconds when the whole
// run lasts under two seconds, else seconds. Nothing without a rate above zero.
struct ScopeTimeAxis {
    double step = 0;
    bool milliseconds = false;
};
std::optional<ScopeTimeAxis> TimeAxisFor(int32_t sampleRate, int samples);

}  // namespace zmt
