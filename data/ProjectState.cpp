/*
 * Owns the project's devices and tracks the current one in two ways, as a raw pointer into the
 * list and as a stored station address. The methods here that delete devices null that pointer
 * first when it points at a device being deleted.
 */
#include "data/ProjectState.h"

namespace zmt {

ProjectState::ProjectState()
    : deviceCatalog_(std::make_unique<DeviceCatalog>()),
      wizardSelection_(std::make_unique<CatalogEntry>()) {}

ProjectState::~ProjectState() {
    currentDevice_ = nullptr;
    devices_.clear();
    deviceCatalog_.reset();
    wizardSelection_.reset();
}

// The address is stored even without a match: selecting 5 with no device at station 5 keeps the
// old current device while CurrentDeviceAddress() answers 5.
void ProjectState::SelectCurrentDevice(int address) {
    currentDeviceAddress_ = address;
    for (auto& d : devices_) {
        if (static_cast<int>(d->stationAddress) == address) {
            currentDevice_ = d.get();
            return;
        }
    }
}

void ProjectState::ClearDevices() {
    currentDevice_ = nullptr;
    devices_.clear();
}

bool ProjectState::RemoveDeviceAt(int address) {
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (static_cast<int>((*it)->stationAddress) != address) continue;
        if (currentDevice_ == it->get()) currentDevice_ = nullptr;
        devices_.erase(it);
        return true;
    }
    return false;
}

DeviceDatabase* ProjectState::GetCurrentDeviceDatabase() const {
    for (const auto& d : devices_) {
        if (static_cast<int>(d->stationAddress) == currentDeviceAddress_) return d->database.get();
    }
    return nullptr;
}

}  // namespace zmt
