#include "netview/NetBusController.h"

#include <memory>
#include <mutex>

#include "data/DeviceDatabaseLoader.h"
#include "data/ProjectState.h"
#include "netview/NetBus.h"

namespace zmt {

NetBusController::NetBusController(ProjectState& project) : project_(project) {}

bool NetBusController::CreateDevices(const CatalogEntry& entry, const std::vector<int>& addresses,
                                     std::string* error) {
    if (addresses.empty()) return true;
    // 1. The device type's database, read once.
    const std::string path = programFolder_.empty() ? DatabasePath(entry.Database)
                                                    : DatabasePath(programFolder_, entry.Database);
    ProjectDevice loaded;
    if (path.empty()) {
        if (error) *error = "\"" + entry.Database + "\" is not a device database file name";
        return false;
    }
    if (LoadDeviceDatabase(path, &loaded, error) != 1) return false;
    // 2. One device per address, each with its own copy, then its card.
    ProjectState& ctx = project_;
    std::lock_guard<std::recursive_mutex> lock(ctx.DeviceListLock());
    for (int address : addresses) {
        auto device = std::make_unique<ProjectDevice>();
        device->entry = entry;
        device->database = CloneDeviceDatabase(*loaded.database);
        device->stationAddress = static_cast<uint32_t>(address);
        device->database->stationAddress = static_cast<uint32_t>(address);
        ProjectDevice& added = *device;
        ctx.Devices().push_back(std::move(device));
        if (busView_) busView_->AddDeviceCard(added, address);
    }
    return true;
}

void NetBusController::ClearMonitorArea() {
    if (!monitorArea_) return;
    std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
    while (monitorArea_->GetCount() > kDiagramFixedChildren)
        monitorArea_->RemoveAt(kDiagramFixedChildren);
    monitorArea_->NeedUpdate();
}

BusMenuAction NetBusController::DeviceMenuCommand(int command, ZMT_Inventer* card) {
    switch (command) {
        case kDeviceMenuStopMonitoring: {
            // The current device's monitor group goes.
            if (!monitorArea_) return BusMenuAction::None;
            const int address = project_.CurrentDeviceAddress();
            std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
            for (int i = kDiagramFixedChildren; i < monitorArea_->GetCount(); ++i) {
                if (static_cast<int>(monitorArea_->GetItemAt(i)->GetRegisterAddr()) == address) {
                    monitorArea_->RemoveAt(i);
                    monitorArea_->NeedUpdate();
                    break;
                }
            }
            return BusMenuAction::None;
        }
        case kDeviceMenuRemove:
            return card ? BusMenuAction::RemoveDevice : BusMenuAction::None;
        default:
            // Opening the parameters, monitoring and the device manager come with their
            // areas; their items are disabled until then.
            return BusMenuAction::None;
    }
}

BusMenuAction NetBusController::BusAreaMenuCommand(int command) {
    switch (command) {
        case kBusMenuStopMonitoringAll:
            ClearMonitorArea();
            return BusMenuAction::None;
        case kBusMenuRemoveAll:
            return BusMenuAction::RemoveAllDevices;
        default:
            // Monitoring every device comes with the monitor area (its item is disabled).
            return BusMenuAction::None;
    }
}

}  // namespace zmt
