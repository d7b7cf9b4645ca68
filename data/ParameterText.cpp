/*
 * Turns a parameter's raw register value into the text the user sees. When the database lists
 * choices for the register, the raw value picks a choice by position. Otherwise the number is
 * formatted by the value cell's rules, and a unit taken from the record's default, maximum or
 * minimum text is added after it.
 */
#include "data/ParameterText.h"

#include <cctype>

#include "data/CellFormat.h"
#include "data/Utf8ToAnsi.h"

namespace zmt {

namespace {

// Decimal types: "1" and the fixed-point ones ("0.1", "0.01", ...).
bool IsDecimalType(const std::string& code) {
    // This is a prefix test, so "0.01" counts as decimal while "10" and "2" do not.
    return code == "1" || code.rfind("0.", 0) == 0;
}

// What follows the leading number of `text`; empty when it does not start with one.
std::string UnitAfterNumber(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const size_t digits = i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
        ++i;
    // A sign with no digit after it, or text that starts with a letter, gives no unit. For
    // example, "+Hz" gives an empty unit, while "-50.00 Hz" gives "Hz".
    if (i == digits) return {};
    while (i < text.size() && text[i] == ' ') ++i;
    return text.substr(i);
}

}  // namespace

std::string ParameterUnit(const ParameterRecord& record) {
    if (!IsDecimalType(record.dataTypeCode)) return {};
    // The first of these texts that carries a unit wins, so a unit in the default text hides any
    // unit in the limit texts.
    for (const std::string* text :
         {&record.defaultText, &record.maximumText, &record.minimumText}) {
        std::string unit = UnitAfterNumber(*text);
        if (!unit.empty()) return unit;
    }
    return {};
}

std::string ParameterValueText(const DeviceDatabase& database, const ParameterRecord& record,
                               int32_t raw) {
    const auto choices = database.ChoicesFor(record.registerAddress);
    if (!choices.empty()) {
        // The raw value is an index into the choices. With 3 choices, raw 5 or raw -1 shows as the
        // plain number.
        if (raw >= 0 && static_cast<size_t>(raw) < choices.size())
            return Utf8ToAnsi(choices[static_cast<size_t>(raw)]->text);
        return std::to_string(raw);
    }
    const std::string value =
        FormatRawValue(raw, record.dataTypeCode, record.minimum, record.maximum)
            .value_or(std::to_string(raw));
    const std::string unit = ParameterUnit(record);
    // The database-error text is shown alone, never with a unit after it.
    if (unit.empty() || value == kTextDatabaseError) return value;
    return value + " " + Utf8ToAnsi(unit);
}

}  // namespace zmt
