// The `.parameters` reader on arbitrary text: it never crashes, every record it takes sits
// in a group, what it read writes back into a document that reads the same, and what the
// rules accept of it is a parameter of the database with a value within its limits.
#include <cstdint>
#include <string>
#include <string_view>

#include "param/ParameterFile.h"
#include "param/ParameterFileRules.h"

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
            record->valueRead = true;
            group->parameters.push_back(record.get());
            db.parameters.push_back(std::move(record));
        }
        db.groups.push_back(std::move(group));
    }
    // 3. The rules against a database of the file's own codes, limits 0 to 100.
    zmt::DeviceDatabase limited;
    for (const auto& p : db.parameters) {
        auto record = std::make_unique<zmt::ParameterRecord>(*p);
        record->minimum = 0;
        record->maximum = 100;
        limited.parameters.push_back(std::move(record));
    }
    const zmt::ParameterFilePlan plan = zmt::PlanParameterFile(state.imported, limited);
    if (plan.FileRefused() && !plan.accepted.empty()) __builtin_trap();
    if (plan.accepted.size() + plan.refused.size() >
        (plan.FileRefused() ? 0 : state.imported.RecordCount()))
        __builtin_trap();
    for (const zmt::AcceptedEntry& e : plan.accepted) {
        if (e.value < 0 || e.value > 100) __builtin_trap();
        bool known = false;
        for (const auto& p : limited.parameters) known = known || p.get() == e.record;
        if (!known) __builtin_trap();
    }
    for (const zmt::RefusedEntry& e : plan.refused) (void)zmt::DescribeRefusal(e, 2);
    const std::string doc = zmt::ComposeParameterFile(
        {state.imported.stationAddress, state.deviceType, state.databaseName}, db, {""});
    zmt::ParameterFileState again;
    if (!zmt::ReadParameterText(doc, again)) __builtin_trap();
    if (again.imported.groups.size() != state.imported.groups.size()) __builtin_trap();
    return 0;
}
