#include "data/CellFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "data/TextNumber.h"

namespace zmt {

namespace {

enum class Kind { Unlisted, Decimal, Hex, Digits5, HexDotDec, Fixed };

struct CodeInfo {
    Kind kind = Kind::Unlisted;
    int digits = 0;     // hexadecimal digits (Hex) or decimals after the point (Fixed)
    int32_t scale = 1;  // Fixed: 10, 100, 1000, 10000
};

CodeInfo Classify(std::string_view code) {
    if (code == "1") return {Kind::Decimal};
    if (code == "2") return {Kind::Hex, 2};
    if (code == "3") return {Kind::Hex, 3};
    if (code == "4") return {Kind::Hex, 4};
    if (code == "5") return {Kind::Digits5};
    if (code == "6") return {Kind::HexDotDec};
    if (code == "0.1") return {Kind::Fixed, 1, 10};
    if (code == "0.01") return {Kind::Fixed, 2, 100};
    if (code == "0.001") return {Kind::Fixed, 3, 1000};
    if (code == "0.0001") return {Kind::Fixed, 4, 10000};
    return {};
}

std::string Printf(const char* format, auto... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

const char* FixedFormat(int decimals) {
    switch (decimals) {
        case 1:
            return "%.1f";
        case 2:
            return "%.2f";
        case 3:
            return "%.3f";
        default:
            return "%.4f";
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Strips blanks from both ends.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Reads the whole text (blanks around it allowed) as a decimal number (sign, digits,
// point, digits, exponent) and answers it times 10^decimals, truncated toward zero and
// saturated to 32 bits; no value when the text is no such number. The digits are taken
// exactly, never through binary floating point, so "0.0007" scaled by 10000 is 7.
std::optional<int32_t> ScaledDecimal(std::string_view text, int decimals) {
    text = Trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;      // the significant digits, without leading zeros
    long integerDigits = 0;  // the position of the point relative to `digits`
    size_t mantissaDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            ++mantissaDigits;
            if (digits.empty() && text[i] == '0') {
                if (point) --integerDigits;  // a zero between the point and the first digit
                continue;
            }
            digits.push_back(text[i]);
            if (!point) ++integerDigits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;

    // The value is 0.<digits> × 10^(integerDigits + exponent); scaled, the first `whole`
    // digits form its integer part and the rest is cut off.
    const long whole = integerDigits + exponent + decimals;
    constexpr int64_t kSaturated = int64_t{1} << 32;
    int64_t value = 0;
    for (long k = 0; k < whole && value < kSaturated; ++k) {
        value = value * 10 + (k < static_cast<long>(digits.size()) ? digits[k] - '0' : 0);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Whole text is an optionally signed decimal integer.
bool IsInteger(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return false;
    }
    return true;
}

int32_t Pow10(int n) {
    int32_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The first `count` characters as hexadecimal digits, most significant first; a
// character past the end of the text counts as 0.
int32_t HexValue(std::string_view text, size_t count) {
    int32_t v = 0;
    for (size_t i = 0; i < count; ++i) v = v * 16 + HexDigitValue(i < text.size() ? text[i] : '\0');
    return v;
}

const char* HexFormat(int digits) {
    return digits == 2 ? "%02X" : digits == 3 ? "%03X" : "%04X";
}

// Register contents are 16 bits: a value is written as its low 16 bits, so only values
// that read back as themselves (unsigned, or negative in two's complement) can be written.
constexpr int32_t kLowestWritable = -32768;
constexpr int32_t kHighestWritable = 65535;

// Whether a raw value can be shown at all under the code: the digits of codes "2" to "6"
// hold only so much ("6" shows its low byte as two decimal digits, so 0 to 99).
bool CodeCanShow(const CodeInfo& info, int32_t v) {
    switch (info.kind) {
        case Kind::Hex:
            return v >= 0 && v < (1 << (4 * info.digits));
        case Kind::Digits5:
            return v >= 0 && v <= 99999;
        case Kind::HexDotDec:
            return v >= 0 && v <= 0xFFFF && (v & 0xFF) <= 99;
        default:
            return true;
    }
}

// The text a known code shows for a value that passed the range test.
std::string ShownText(const CodeInfo& info, int32_t v) {
    switch (info.kind) {
        case Kind::Hex:
            return Printf(HexFormat(info.digits), static_cast<unsigned>(v));
        case Kind::Digits5:
            return Printf("%05d", v);
        case Kind::HexDotDec:
            return Printf("%02X.%02d", static_cast<unsigned>(v >> 8), static_cast<int>(v & 0xFF));
        case Kind::Fixed: {
            // The quotient is taken to single precision before printing: 65535 under
            // "0.01" shows 655.35.
            const float q = static_cast<float>(static_cast<double>(v) / info.scale);
            return Printf(FixedFormat(info.digits), static_cast<double>(q));
        }
        default:
            return Printf("%d", v);
    }
}

// What typed text stands for under a code and its limits.
struct InputCheck {
    const char* message = nullptr;  // null: accepted
    int32_t value = 0;              // the raw value that will be written when accepted
};

InputCheck Reject(const char* message) {
    return {message, 0};
}

// The one test of typed text, shared by validation (which shows its verdict) and parsing
// (which refuses to write what it rejects): the value checked is the value written.
InputCheck CheckInput(std::string_view text, const CodeInfo& info, int32_t minimum,
                      int32_t maximum) {
    int32_t v = 0;
    switch (info.kind) {
        case Kind::Decimal: {
            const std::string_view number = Trimmed(text);
            if (!IsInteger(number)) return Reject(kTextInputError);
            v = LeadingInt(number);
            if (v < minimum) return Reject(kTextTooSmall);
            if (v > maximum) return Reject(kTextTooLarge);
            break;
        }
        case Kind::Hex: {
            const size_t n = static_cast<size_t>(info.digits);
            if (text.size() != n) return Reject(kTextNotFit);
            for (char c : text) {
                if (!IsHexDigit(c)) return Reject(kTextInputError);
            }
            v = HexValue(text, n);
            const int r = HexRangeCheck(v, maximum, minimum, info.digits);
            if (r == 1) return Reject(kTextTooLarge);
            if (r == -1) return Reject(kTextTooSmall);
            break;
        }
        case Kind::Digits5: {
            if (text.size() != 5) return Reject(kTextNotFit);
            for (char c : text) {
                if (!IsDigit(c)) return Reject(kTextInputError);
            }
            // Each decimal digit is a setting of its own with its own range.
            v = LeadingInt(text);
            for (int i = 0; i < 5; ++i) {
                const int32_t p = Pow10(i);
                if ((v / p) % 10 < (minimum / p) % 10) return Reject(kTextTooSmall);
                if ((v / p) % 10 > (maximum / p) % 10) return Reject(kTextTooLarge);
            }
            // Digits in range make the word in range only for limits of five digits.
            if (v > maximum) return Reject(kTextTooLarge);
            if (v < minimum) return Reject(kTextTooSmall);
            break;
        }
        case Kind::HexDotDec: {
            if (text.size() != 5) return Reject(kTextNotFit);
            if (text[2] != '.' || !IsHexDigit(text[0]) || !IsHexDigit(text[1]) ||
                !IsDigit(text[3]) || !IsDigit(text[4])) {
                return Reject(kTextInputError);
            }
            // The high part is hexadecimal, as it is shown and sent; the low part decimal.
            const int32_t hi = 16 * HexDigitValue(text[0]) + HexDigitValue(text[1]);
            const int32_t lo = 10 * HexDigitValue(text[3]) + HexDigitValue(text[4]);
            if (hi > (maximum >> 8) || lo > (maximum & 0xFF)) return Reject(kTextTooLarge);
            if (hi < (minimum >> 8)) return Reject(kTextTooSmall);
            // Each part in its range is not enough: the value written is the whole word.
            v = (hi << 8) | lo;
            if (v > maximum) return Reject(kTextTooLarge);
            if (v < minimum) return Reject(kTextTooSmall);
            break;
        }
        case Kind::Fixed: {
            const std::optional<int32_t> scaled = ScaledDecimal(text, info.digits);
            if (!scaled) return Reject(kTextInputError);
            v = *scaled;
            if (v < minimum) return Reject(kTextTooSmall);
            if (v > maximum) return Reject(kTextTooLarge);
            break;
        }
        default:
            return {};
    }
    // Limits beyond 16 bits must not let through a value that would be written as
    // another one.
    if (v < kLowestWritable) return Reject(kTextTooSmall);
    if (v > kHighestWritable) return Reject(kTextTooLarge);
    return {nullptr, v};
}

}  // namespace

bool IsKnownDataTypeCode(std::string_view code) {
    return Classify(code).kind != Kind::Unlisted;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

int HexRangeCheck(int32_t value, int32_t maximum, int32_t minimum, int digitCount) {
    for (int i = 0; i < digitCount; ++i) {
        const int32_t d = (4 * i < 32) ? (value >> (4 * i)) : (value < 0 ? -1 : 0);
        if (d > maximum) return 1;
        if (d < minimum) return -1;
    }
    return 0;
}

std::optional<std::string> FormatRawValue(int32_t v, std::string_view code, int32_t minimum,
                                          int32_t maximum) {
    const CodeInfo info = Classify(code);
    if (info.kind == Kind::Unlisted) return std::nullopt;
    if (info.kind == Kind::Decimal) return Printf("%d", v);
    if (v < minimum || v > maximum || !CodeCanShow(info, v)) {
        return std::string(kTextDatabaseError);
    }
    return ShownText(info, v);
}

void FormatCellValue(ValueCell* cell, const CellRow* row) {
    if (!cell || !row) return;
    const std::optional<std::string> code = row->TypeCode();
    if (!code) return;
    const std::optional<std::string> text =
        FormatRawValue(row->RawValue(), *code, row->Minimum(), row->Maximum());
    if (text) cell->SetText(*text);
}

void ValidateCellInput(ValueCell* cell, const std::string* code, int32_t minimum, int32_t maximum) {
    if (!cell || !code) return;
    const CodeInfo info = Classify(*code);
    if (info.kind == Kind::Unlisted) return;
    const InputCheck check = CheckInput(cell->GetText(), info, minimum, maximum);
    // An accepted input is shown as the value it will be written as, so leaving a cell
    // that shows a value never changes it.
    cell->SetText(check.message ? std::string(check.message) : ShownText(info, check.value));
}

int32_t ParseCellValue(const CellRow* row, bool* isValidInput) {
    bool valid = false;
    int32_t value = 0;
    const ValueCell* cell = row ? row->Cell() : nullptr;
    if (cell && cell->IsDropDown()) {
        value = cell->GetCurSel();
        valid = value >= 0;
    } else if (cell) {
        const std::string text = cell->GetText();
        const std::optional<std::string> code = row->TypeCode();
        const CodeInfo info = code ? Classify(*code) : CodeInfo{};
        switch (info.kind) {
            case Kind::Unlisted:
                valid = true;  // nothing defines the input; the row is written as 0
                break;
            case Kind::Decimal:
            case Kind::Digits5:
                value = LeadingInt(text);
                break;
            case Kind::Hex:
                value = HexValue(text, static_cast<size_t>(info.digits));
                break;
            case Kind::HexDotDec: {
                auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
                value = HexDigitValue(at(0)) * 4096 + HexDigitValue(at(1)) * 256 +
                        10 * HexDigitValue(at(3)) + HexDigitValue(at(4));
                break;
            }
            case Kind::Fixed:
                value = ScaledDecimal(text, info.digits).value_or(0);
                break;
        }
        if (info.kind != Kind::Unlisted) {
            // Only what validation would accept, within the row's limits, is valid input.
            const InputCheck check = CheckInput(text, info, row->Minimum(), row->Maximum());
            valid = check.message == nullptr;
            if (valid) value = check.value;
        }
    }
    if (isValidInput) *isValidInput = valid;
    return value;
}

}  // namespace zmt
