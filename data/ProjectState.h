#pragma once
// The project part of the application context: the devices of the open project with
// their lock, the current device, the device catalog, the new-project wizard's selection
// and the device the parameter area shows. Services that apply replies to the devices are
// handed this part by their owner.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/DeviceCatalog.h"
#include "data/ProjectDevice.h"

namespace zmt {

class ProjectState {
  public:
    ProjectState();
    ~ProjectState();
    ProjectState(const ProjectState&) = delete;
    ProjectState& operator=(const ProjectState&) = delete;

    // The device list; take DeviceListLock() while walking or changing it from a thread
    // other than the UI thread, and whenever devices or monitor groups are added.
    std::vector<std::unique_ptr<ProjectDevice>>& Devices() { return devices_; }
    std::recursive_mutex& DeviceListLock() { return deviceListMutex_; }

    // Stores the address, then makes the first device with that station address current;
    // without a match the current device stays as it was.
    void SelectCurrentDevice(int address);
    ProjectDevice* CurrentDevice() const { return currentDevice_; }
    // Deletes every device; the current device becomes none (its address stays).
    void ClearDevices();
    // Deletes the first device with that station address; false when there is none. When
    // it was the current device, the current device becomes none.
    bool RemoveDeviceAt(int address);
    int CurrentDeviceAddress() const { return currentDeviceAddress_; }
    // The database of the first device whose station address is the current address.
    DeviceDatabase* GetCurrentDeviceDatabase() const;

    DeviceCatalog& GetDeviceCatalog() { return *deviceCatalog_; }
    CatalogEntry& WizardSelection() { return *wizardSelection_; }

    // The device the parameter page shows: its station, type and database file. The page
    // is bound to it: a batch of its rows goes only to a station that holds a device of
    // that type and database. Address 0 and empty texts: no page is open.
    void SetParamAreaDevice(int address, const std::string& deviceType,
                            const std::string& database = {}) {
        paramAreaAddress_ = address;
        paramAreaDeviceType_ = deviceType;
        paramAreaDatabase_ = database;
    }
    void ClearParamAreaDevice() { SetParamAreaDevice(0, {}, {}); }
    int GetParamAreaAddress() const { return paramAreaAddress_; }
    const std::string& GetParamAreaDeviceType() const { return paramAreaDeviceType_; }
    const std::string& GetParamAreaDatabase() const { return paramAreaDatabase_; }

  private:
    std::recursive_mutex deviceListMutex_;  // protects devices_ and the monitor groups
    std::vector<std::unique_ptr<ProjectDevice>> devices_;
    std::unique_ptr<DeviceCatalog> deviceCatalog_;
    std::unique_ptr<CatalogEntry> wizardSelection_;
    ProjectDevice* currentDevice_ = nullptr;  // points into devices_ or is null
    int currentDeviceAddress_ = 0;
    std::string paramAreaDeviceType_;
    std::string paramAreaDatabase_;
    int paramAreaAddress_ = 0;
};

}  // namespace zmt
