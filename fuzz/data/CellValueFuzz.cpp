// Value cells on arbitrary typed text, codes and limits: validation and parsing never
// crash, and what validation accepts parses as valid input within the limits and shows
// as the text it left.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/CellFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kCodes[] = {"1",   "2",    "3",     "4",      "5", "6",
                                         "0.1", "0.01", "0.001", "0.0001", "7", ""};
    if (size < 9) return 0;
    const std::string code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    int32_t minimum, maximum;
    std::memcpy(&minimum, data + 1, 4);
    std::memcpy(&maximum, data + 5, 4);
    const std::string typed(reinterpret_cast<const char*>(data + 9), size - 9);

    zmt::PlainValueCell cell(typed);
    zmt::ValidateCellInput(&cell, code, minimum, maximum);
    zmt::PlainCellRow row;
    row.code = code;
    row.minimum = minimum;
    row.maximum = maximum;
    row.cell = &cell;
    bool valid = false;
    row.raw = zmt::ParseCellValue(&row, &valid);
    const std::string shown = cell.GetText();
    const bool message = shown == zmt::kTextTooSmall || shown == zmt::kTextTooLarge ||
                         shown == zmt::kTextNotFit || shown == zmt::kTextInputError;
    if (zmt::IsKnownDataTypeCode(code) && !message) {
        // Accepted text is valid input, within the limits, and shows as itself.
        if (!valid || row.raw < minimum || row.raw > maximum) std::abort();
        if (zmt::FormatRawValue(row.raw, code, minimum, maximum) != shown) std::abort();
    }
    zmt::FormatCellValue(&cell, &row);
    return 0;
}
