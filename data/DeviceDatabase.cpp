#include "data/DeviceDatabase.h"

namespace zmt {

ParameterRecord* DeviceDatabase::FindParameter(int32_t registerAddress) const {
    for (const auto& p : parameters) {
        if (p->registerAddress == registerAddress) return p.get();
    }
    return nullptr;
}

std::vector<const SelectListRecord*> DeviceDatabase::ChoicesFor(int32_t registerAddress) const {
    std::vector<const SelectListRecord*> choices;
    for (const SelectListRecord& s : selectList) {
        if (s.registerAddress == registerAddress) choices.push_back(&s);
    }
    return choices;
}

}  // namespace zmt
