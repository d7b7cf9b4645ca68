#pragma once
// Reading numbers out of texts the way the database and the value cells need it: the
// leading decimal integer of a text, saturated to 32 bits instead of overflowing.

#include <cstdint>
#include <string_view>

namespace zmt {

// Skips leading blanks, takes an optional sign and the decimal digits that follow; 0 when
// there are none. Values beyond the 32-bit range saturate.
int32_t LeadingInt(std::string_view text);

// Truncates toward zero and saturates to the 32-bit range (NaN gives 0).
int32_t TruncateToInt32(double value);

}  // namespace zmt
