#pragma once
// One device of the open project: its catalog entry, its station address and its own
// copy of the device type's database.

#include <cstdint>
#include <memory>

#include "data/DeviceCatalog.h"
#include "data/DeviceDatabase.h"

namespace zmt {

struct ProjectDevice {
    CatalogEntry entry;  // copy of the device type's catalog entry
    std::unique_ptr<DeviceDatabase> database = std::make_unique<DeviceDatabase>();
    uint32_t stationAddress = 1;
};

}  // namespace zmt
