/*
 * Answers lookups by register address over one device database and makes deep copies of it.
 * FindParameter and ChoicesFor scan linearly on each call. The clone copies the plain tables as
 * they are, copies each parameter record into storage of its own, and keeps a map from old record
 * to new. Groups are then rebuilt from that map, and each copy's group link is moved last.
 */
#include "data/DeviceDatabase.h"

#include <unordered_map>

namespace zmt {

ParameterRecord* DeviceDatabase::FindParameter(int32_t registerAddress) const {
    for (const auto& p : parameters) {
        if (p->registerAddress == registerAddress) return p.get();
    }
    return nullptr;
}

std::vector<const SelectListRecord*> DeviceDatabase::ChoicesFor(int32_t registerAddress) const {
    // The pointers point into selectList, so they stay valid only while that vector is not resized
    // or replaced.
    std::vector<const SelectListRecord*> choices;
    for (const SelectListRecord& s : selectList) {
        if (s.registerAddress == registerAddress) choices.push_back(&s);
    }
    return choices;
}

std::unique_ptr<DeviceDatabase> CloneDeviceDatabase(const DeviceDatabase& from) {
    auto to = std::make_unique<DeviceDatabase>();
    to->alarmWords = from.alarmWords;
    to->monitorParams = from.monitorParams;
    to->operateWords = from.operateWords;
    to->stateWords = from.stateWords;
    to->selectList = from.selectList;
    to->selfDef = from.selfDef;
    to->stationAddress = from.stationAddress;
    to->identity = from.identity;
    // Records first, remembering where each one went; then the groups point at the copies.
    std::unordered_map<const ParameterRecord*, ParameterRecord*> copies;
    copies.reserve(from.parameters.size());
    to->parameters.reserve(from.parameters.size());
    for (const auto& p : from.parameters) {
        auto copy = std::make_unique<ParameterRecord>(*p);
        // The copied pointer still names a group of `from`; it is cleared here and reset by the
        // loop at the end.
        copy->group = nullptr;
        copies[p.get()] = copy.get();
        to->parameters.push_back(std::move(copy));
    }
    to->groups.reserve(from.groups.size());
    for (const auto& g : from.groups) {
        auto group = std::make_unique<ParameterGroup>();
        group->number = g->number;
        group->code = g->code;
        group->title = g->title;
        group->extra = g->extra;
        group->parameters.reserve(g->parameters.size());
        for (const ParameterRecord* p : g->parameters) {
            auto it = copies.find(p);
            // A member not found among `from.parameters` has no copy and is left out of the copied
            // group.
            if (it != copies.end()) group->parameters.push_back(it->second);
        }
        to->groups.push_back(std::move(group));
    }
    // Groups sit at the same index in both databases. A record whose group is `from.groups[2]`
    // gets `to->groups[2]`.
    for (const auto& p : from.parameters) {
        if (!p->group) continue;
        // The copy's group is the copy of the record's group (same position).
        for (size_t i = 0; i < from.groups.size(); ++i)
            if (from.groups[i].get() == p->group) copies[p.get()]->group = to->groups[i].get();
    }
    return to;
}

}  // namespace zmt
