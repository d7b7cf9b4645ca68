#pragma once
// What a parameter's value looks like to the user beyond the value cell's own rules: the
// unit the database's limit texts carry ("50.00Hz" -> "Hz"), and the whole value text the
// program shows for a raw value (the choice's text, or the formatted number and its unit).

#include <cstdint>
#include <string>

#include "data/DeviceDatabase.h"

namespace zmt {

// The unit of a parameter of a decimal type: what follows the number in its default text
// (else its maximum or minimum text); empty when the texts carry none or the type is not
// decimal.
std::string ParameterUnit(const ParameterRecord& record);

// The value text of raw value `raw`: the text of the choice at that position when the
// database lists choices for the register (the number itself when there is no such
// choice), otherwise the value cell's text followed by a blank and the unit.
std::string ParameterValueText(const DeviceDatabase& database, const ParameterRecord& record,
                               int32_t raw);

}  // namespace zmt
