// Oscilloscope run files on arbitrary text: reading never crashes, and a run that reads
// writes back as text that reads as the same run.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scope/ScopeRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto run = zmt::RunFromCsv(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!run) return 0;
    auto again = zmt::RunFromCsv(zmt::RunToCsv(*run), &error);
    if (!again || again->samples != run->samples || !(again->settings == run->settings) ||
        again->station != run->station)
        std::abort();
    return 0;
}
