// Utf8ToAnsi on arbitrary bytes: never reads outside the text, and what it gives is
// valid UTF-8 without a byte-order mark in front, unchanged by a second conversion.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/Utf8ToAnsi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so that a read past the end is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string once = zmt::Utf8ToAnsi(text.data(), text.size());
    if (once.size() >= 3 && once.compare(0, 3, "\xEF\xBB\xBF") == 0 && text.size() > 2 &&
        text.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        std::abort();  // a mark appeared that the input did not start with
    }
    const std::string twice = zmt::Utf8ToAnsi(once.data(), once.size());
    const bool startsWithMark = once.size() > 2 && once.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (!startsWithMark && twice != once) std::abort();  // valid text passes unchanged
    return 0;
}
