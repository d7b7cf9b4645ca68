#pragma once
// The one place that defines the DataTypeCodes: how a raw register value becomes the
// text of a value cell, how typed text is checked and normalised, and how a cell's text
// becomes the raw value sent to the drive.
//
// Codes (exact byte strings): "1" decimal, "2"/"3"/"4" hexadecimal with 2/3/4 digits,
// "5" five decimal digits each with its own range, "6" "HH.DD" (high byte hexadecimal,
// low byte decimal), "0.1"/"0.01"/"0.001"/"0.0001" fixed-point decimals. Any other text
// is an unlisted code and leaves cells alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/ValueCell.h"

namespace zmt {

// Texts the rules write into a value cell (fixed, not from the resource database).
inline constexpr const char* kTextDatabaseError = "DataBase ERROR!";
inline constexpr const char* kTextTooSmall = "Value too small!";
inline constexpr const char* kTextTooLarge = "Value too large!";
inline constexpr const char* kTextNotFit = "Input not fit!";
inline constexpr const char* kTextInputError = "Input Error!";

// True for the codes listed above.
bool IsKnownDataTypeCode(std::string_view code);

// The display text of raw value `v` under `code`, or no value when the cell is to be
// left alone (unlisted code). Values outside the limits, and values the code's digits
// cannot hold ("2" above FF, "6" with a low byte above 99), give "DataBase ERROR!",
// except under "1". Under limits that the code's per-digit rules ("2" to "5") do not
// narrow further, every other text it gives passes ValidateCellInput unchanged and
// parses back to `v`.
std::optional<std::string> FormatRawValue(int32_t v, std::string_view code, int32_t minimum,
                                          int32_t maximum);

// Sets the cell's text from the row's raw value; nothing when the cell or the row is
// missing, the row has no code or the code is unlisted.
void FormatCellValue(ValueCell* cell, const CellRow* row);

// Replaces the cell's text by its normalised form (the display of the value it will be
// written as) or by a message; nothing for no code or an unlisted code. Text that is no
// number of the code's form ("ZZ" under "2", "abc" under "1") gives "Input Error!";
// values are checked against the limits and against the 16 bits of a register as they
// will be written, after truncation.
void ValidateCellInput(ValueCell* cell, const std::string* code, int32_t minimum, int32_t maximum);
inline void ValidateCellInput(ValueCell* cell, const std::string& code, int32_t minimum,
                              int32_t maximum) {
    ValidateCellInput(cell, &code, minimum, maximum);
}

// The raw value the row's cell stands for (its low 16 bits are sent). A drop-down list
// answers its selected position (−1 when none). `isValidInput` (when given) is set to
// false when the cell holds nothing ValidateCellInput would accept for the row's code
// and limits: a message such as "Value too large!", other text that is not of the
// code's form, a value outside the limits, or a drop-down list with nothing selected.
// Such a row must not be written. A row without a cell answers 0 and is not valid.
int32_t ParseCellValue(const CellRow* row, bool* isValidInput = nullptr);

// '0'..'9' → 0..9, 'A'..'F' and 'a'..'f' → 10..15, anything else 0.
int HexDigitValue(char c);

// 1 when the value or one of its right shifts by 4, 8, ... bits (digitCount steps) is
// above the maximum, −1 when one of them is below the minimum (checked in that order,
// step by step), else 0.
int HexRangeCheck(int32_t value, int32_t maximum, int32_t minimum, int digitCount);

}  // namespace zmt
