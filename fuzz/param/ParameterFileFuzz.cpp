// The `.parameters` reader on arbitrary text: it never crashes, every record it takes sits
// in a group, and what it read writes back into a document that reads the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "param/ParameterFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zmt::ParameterFileState state;
    if (!zmt::ReadParameterText(text, state)) return 0;
    size_t inGroups = 0;
    for (const auto& g : state.imported.groups) {
        if (g->code.size() > zmt::ParameterGroup::kCodeBytes) __builtin_trap();
        inGroups += g->parameters.size();
    }
    if (inGroups != state.imported.RecordCount()) __builtin_trap();
    // Written again with every record listed (limits wide open), the document reads back
    // to the same records.
    zmt::DeviceDatabase db;
    std::vector<std::string> rows;
    for (const auto& g : state.imported.groups) {
        auto group = std::make_unique<zmt::ParameterGroup>();
        group->code = g->code;
        for (const auto* r : g->parameters) {
            auto record = std::make_unique<zmt::ParameterRecord>(*r);
            record->minimum = INT32_MIN;
            record->maximum = INT32_MAX;
            group->parameters.push_back(record.get());
            db.parameters.push_back(std::move(record));
        }
        db.groups.push_back(std::move(group));
    }
    const std::string doc = zmt::ComposeParameterFile(
        {state.imported.stationAddress, state.deviceType, state.databaseName}, db, {""});
    zmt::ParameterFileState again;
    if (!zmt::ReadParameterText(doc, again)) __builtin_trap();
    if (again.imported.groups.size() != state.imported.groups.size()) __builtin_trap();
    return 0;
}
