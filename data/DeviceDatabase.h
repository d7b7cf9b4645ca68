#pragma once
// The in-memory model of one device type's database, owned by its ProjectDevice.
// (The full model and its loader live beside this header.)

#include <cstdint>

namespace zmt {

struct DeviceDatabase {
    uint32_t stationAddress = 0;  // bus address of the device this copy belongs to
};

}  // namespace zmt
