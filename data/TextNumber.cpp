/*
 * Parses a leading decimal integer with saturation instead of overflow, and converts doubles to
 * int32 with clamping.
 */
#include "data/TextNumber.h"

#include <cmath>
#include <limits>

namespace zmt {

int32_t LeadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\f' || text[i] == '\v')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once value reaches 2^31 it stops growing, but the remaining digits are still consumed,
        // so a long digit run cannot overflow int64. "-99999999999" clamps to 2^31 and negates to
        // INT32_MIN.
        if (value < kLimit) value = value * 10 + (text[i] - '0');
    }
    if (value > kLimit) value = kLimit;
    if (negative) return static_cast<int32_t>(-value);
    return value >= kLimit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}

int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    // Out-of-range values are clamped before the cast, since converting a double outside int32's
    // range is undefined in C++.
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace zmt
