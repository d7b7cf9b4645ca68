/*
 * Turns a catalog entry and a list of station addresses into project devices with cards on the bus
 * view, and carries out the commands of the device menu and the bus area menu against the monitor
 * area. The device type's database is read once and cloned for each device. Monitor changes go
 * through MonitorNet when the monitor area is one; otherwise groups are removed directly as
 * children from kDiagramFixedChildren on. Commands that need the main window are not run here but
 * handed back as a BusMenuAction. The device list lock is held while devices are added and while
 * groups are cleared, removed or added for all devices.
 */
#include "netview/NetBusController.h"

#include <memory>
#include <mutex>

#include "data/DeviceDatabaseLoader.h"
#include "data/ProjectState.h"
#include "monitor/MonitorNet.h"
#include "netview/NetBus.h"

namespace zmt {

NetBusController::NetBusController(ProjectState& project) : project_(project) {}

bool NetBusController::CreateDevices(const CatalogEntry& entry, const std::vector<int>& addresses,
                                     std::string* error) {
    // An empty address list answers true at once, without reading the database or taking the lock.
    if (addresses.empty()) return true;
    // 1. The device type's database, read once.
    const std::string path = programFolder_.empty() ? DatabasePath(entry.Database)
                                                    : DatabasePath(programFolder_, entry.Database);
    ProjectDevice loaded;
    // An empty path means the entry's Database name gave no path. It is reported before any load
    // is tried.
    if (path.empty()) {
        if (error) *error = "\"" + entry.Database + "\" is not a device database file name";
        return false;
    }
    // Only 1 counts as a successful load. On any other answer nothing has been created, and
    // `error` is left as the loader filled it.
    if (LoadDeviceDatabase(path, &loaded, error) != 1) return false;
    // 2. One device per address, each with its own copy, then its card.
    ProjectState& ctx = project_;
    // The lock is taken only after the file is read, so loading does not hold the device list. It
    // covers both the appends and the card building, which AddDeviceCard requires of its caller.
    std::lock_guard<std::recursive_mutex> lock(ctx.DeviceListLock());
    for (int address : addresses) {
        auto device = std::make_unique<ProjectDevice>();
        device->entry = entry;
        // Each device gets its own clone, so setting one device's stationAddress does not touch
        // the others; addresses {1, 2} give two clones with stationAddress 1 and 2.
        device->database = CloneDeviceDatabase(*loaded.database);
        device->stationAddress = static_cast<uint32_t>(address);
        device->database->stationAddress = static_cast<uint32_t>(address);
        // The reference is taken before the move, because `device` is empty after push_back. The
        // object itself stays where it is on the heap.
        ProjectDevice& added = *device;
        ctx.Devices().push_back(std::move(device));
        // AddDeviceCard's answer is not checked; it answers 1 even when no card was built.
        if (busView_) busView_->AddDeviceCard(added, address);
    }
    return true;
}

void NetBusController::ClearMonitorArea() {
    if (!monitorArea_) return;
    std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
    // The monitor area takes its groups out of the monitor service's model too.
    if (auto* area = dynamic_cast<MonitorNet*>(monitorArea_)) {
        area->ClearMonitorArea();
        return;
    }
    // The first group index is removed until only the fixed children remain; a count of 5 with 2
    // fixed gives three removals.
    while (monitorArea_->GetCount() > kDiagramFixedChildren)
        monitorArea_->RemoveAt(kDiagramFixedChildren);
    monitorArea_->NeedUpdate();
}

void NetBusController::StopMonitoringCurrentDevice() {
    if (!monitorArea_) return;
    const int address = project_.CurrentDeviceAddress();
    std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
    if (auto* area = dynamic_cast<MonitorNet*>(monitorArea_)) {
        area->RemoveMonitorGroup(address);
        return;
    }
    // Only the first group whose register address matches is removed. The method returns right
    // after RemoveAt, so the shifted indices are never visited.
    for (int i = kDiagramFixedChildren; i < monitorArea_->GetCount(); ++i) {
        if (static_cast<int>(monitorArea_->GetItemAt(i)->GetRegisterAddr()) == address) {
            monitorArea_->RemoveAt(i);
            monitorArea_->NeedUpdate();
            return;
        }
    }
}

void NetBusController::MonitorCurrentDevice() {
    auto* area = dynamic_cast<MonitorNet*>(monitorArea_);
    const int address = project_.CurrentDeviceAddress();
    // Without a MonitorNet area nothing is added, and an address that already has a group gets no
    // second one.
    if (area && !area->IsMonitored(address)) area->AddMonitorGroup(1, address);
}

void NetBusController::MonitorAllDevices() {
    auto* area = dynamic_cast<MonitorNet*>(monitorArea_);
    if (!area) return;
    std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
    std::vector<int> addresses;
    for (const auto& d : project_.Devices())
        addresses.push_back(static_cast<int>(d->stationAddress));
    for (int address : addresses)
        if (!area->IsMonitored(address)) area->AddMonitorGroup(1, address);
}

BusMenuAction NetBusController::DeviceMenuCommand(std::string_view item, ZMT_Inventer* card) {
    // The two monitoring items run without a card. The other items need a card and only name an
    // action; without a card they give None.
    if (item == kDeviceMenuStopMonitoring) {
        StopMonitoringCurrentDevice();
    } else if (item == kDeviceMenuMonitor) {
        MonitorCurrentDevice();
    } else if (card) {
        // What needs the card is left to the main window.
        if (item == kDeviceMenuOpenParameters) return BusMenuAction::OpenParameters;
        if (item == kDeviceMenuRemove) return BusMenuAction::RemoveDevice;
        if (item == kDeviceMenuDeviceManager) return BusMenuAction::OpenDeviceManager;
    }
    return BusMenuAction::None;
}

// Monitor-all and stop-all run here and give None. Remove-all and search are handed back, and an
// unknown name gives None.
BusMenuAction NetBusController::BusAreaMenuCommand(std::string_view item) {
    if (item == kBusMenuMonitorAll)
        MonitorAllDevices();
    else if (item == kBusMenuStopMonitoringAll)
        ClearMonitorArea();
    else if (item == kBusMenuRemoveAll)
        return BusMenuAction::RemoveAllDevices;
    else if (item == kBusMenuSearchBus)
        return BusMenuAction::SearchBus;
    return BusMenuAction::None;
}

}  // namespace zmt
