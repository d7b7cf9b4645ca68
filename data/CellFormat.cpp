#include "data/CellFormat.h"

#include <charconv>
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

// Reads the leading decimal number of a text (blanks, sign, digits, point, digits,
// exponent); 0 when the text does not start with one. `complete` tells whether the
// number was all the text held.
double LeadingDecimal(std::string_view text, bool* complete) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t numberStart = i;
    size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) {
        if (complete) *complete = false;
        return 0.0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) ++j;
            i = j;
        }
    }
    double value = 0.0;
    std::from_chars(text.data() + numberStart, text.data() + i, value, std::chars_format::general);
    (void)start;
    if (complete) *complete = i == text.size();
    return negative ? -value : value;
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
    if (v < minimum || v > maximum) return std::string(kTextDatabaseError);
    switch (info.kind) {
        case Kind::Hex: {
            const char* format = info.digits == 2 ? "%02X" : info.digits == 3 ? "%03X" : "%04X";
            return Printf(format, static_cast<unsigned>(v));
        }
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
            return std::nullopt;
    }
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
    const std::string text = cell->GetText();

    switch (info.kind) {
        case Kind::Decimal: {
            const int32_t v = LeadingInt(text);
            if (v < minimum) {
                cell->SetText(kTextTooSmall);
            } else if (v > maximum) {
                cell->SetText(kTextTooLarge);
            } else {
                cell->SetText(Printf("%d", v));
            }
            return;
        }
        case Kind::Hex: {
            const size_t n = static_cast<size_t>(info.digits);
            if (text.size() != n) {
                cell->SetText(kTextNotFit);
                return;
            }
            const int32_t v = HexValue(text, n);
            const int r = HexRangeCheck(v, maximum, minimum, info.digits);
            if (r == 1) {
                cell->SetText(kTextTooLarge);
            } else if (r == -1) {
                cell->SetText(kTextTooSmall);
            } else {
                const char* format = n == 2 ? "%02X" : n == 3 ? "%03X" : "%04X";
                cell->SetText(Printf(format, static_cast<unsigned>(v)));
            }
            return;
        }
        case Kind::Digits5: {
            if (text.size() != 5) {
                cell->SetText(kTextNotFit);
                return;
            }
            // Each decimal digit is a setting of its own with its own range.
            const int32_t v = LeadingInt(text);
            for (int i = 0; i < 5; ++i) {
                const int32_t p = Pow10(i);
                if ((v / p) % 10 < (minimum / p) % 10) {
                    cell->SetText(kTextTooSmall);
                    return;
                }
                if ((v / p) % 10 > (maximum / p) % 10) {
                    cell->SetText(kTextTooLarge);
                    return;
                }
            }
            cell->SetText(Printf("%05d", v));
            return;
        }
        case Kind::HexDotDec: {
            if (text.size() != 5) {
                cell->SetText(kTextNotFit);
                return;
            }
            if (text[2] != '.') {
                cell->SetText(kTextInputError);
                return;
            }
            // The high part is hexadecimal, as it is shown and sent; the low part decimal.
            const int32_t hi = 16 * HexDigitValue(text[0]) + HexDigitValue(text[1]);
            const int32_t lo = 10 * HexDigitValue(text[3]) + HexDigitValue(text[4]);
            if (hi > (maximum >> 8) || lo > (maximum & 0xFF)) {
                cell->SetText(kTextTooLarge);
            } else if (hi < (minimum >> 8)) {
                cell->SetText(kTextTooSmall);
            }
            return;  // an accepted input stays as typed
        }
        case Kind::Fixed: {
            const float f = static_cast<float>(LeadingDecimal(text, nullptr));
            const int32_t scaled =
                TruncateToInt32(static_cast<double>(f * static_cast<float>(info.scale)));
            if (scaled < minimum) {
                cell->SetText(kTextTooSmall);
            } else if (scaled > maximum) {
                cell->SetText(kTextTooLarge);
            } else {
                const double t = std::trunc(static_cast<double>(f * 10000.0f));
                const float shown = static_cast<float>(t) / 10000.0f;
                cell->SetText(Printf(FixedFormat(info.digits), static_cast<double>(shown)));
            }
            return;
        }
        default:
            return;
    }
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
                valid = IsInteger(text) && (info.kind == Kind::Decimal || text.size() == 5);
                break;
            case Kind::Hex: {
                const size_t n = static_cast<size_t>(info.digits);
                value = HexValue(text, n);
                valid = text.size() == n;
                for (size_t i = 0; valid && i < n; ++i) valid = IsHexDigit(text[i]);
                break;
            }
            case Kind::HexDotDec: {
                auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
                value = HexDigitValue(at(0)) * 4096 + HexDigitValue(at(1)) * 256 +
                        10 * HexDigitValue(at(3)) + HexDigitValue(at(4));
                valid = text.size() == 5 && IsHexDigit(text[0]) && IsHexDigit(text[1]) &&
                        text[2] == '.' && IsDigit(text[3]) && IsDigit(text[4]);
                break;
            }
            case Kind::Fixed: {
                bool complete = false;
                const double d = LeadingDecimal(text, &complete);
                // Truncated toward zero, but the product is first nudged outwards by far
                // less than the smallest typed step: "0.29" * 100 is 28.999999999999996 in
                // binary and must be written as 29, the value the cell shows.
                const double scaled = d * info.scale;
                value = TruncateToInt32(scaled + scaled * 1e-12);
                valid = complete;
                break;
            }
        }
    }
    if (isValidInput) *isValidInput = valid;
    return value;
}

}  // namespace zmt
