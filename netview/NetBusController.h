#pragma once
// The bus view's area controller: what the area does apart from its controls. Putting
// devices of one catalog type on the bus (the new-project wizard and the project loader),
// the commands of the device menu and the bus area menu, and the stations the network
// service heard.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ChangeNotice.h"
#include "data/DeviceCatalog.h"

namespace zmt {

class ProjectState;
class NetBus;
class ZMT_Inventer;
namespace ui {
class ContainerUI;
}

// The items of the device menu and of the bus area menu, by their names in the menus'
// layouts ("DeviceMenu.xml", "NetBusAreaMenu.xml"): a menu runs the command of the item it
// names, wherever the item stands in the menu.
inline constexpr std::string_view kDeviceMenuOpenParameters = "MenuOpenParameters";
inline constexpr std::string_view kDeviceMenuMonitor = "MenuMonitorDevice";
inline constexpr std::string_view kDeviceMenuStopMonitoring = "MenuStopMonitoring";
inline constexpr std::string_view kDeviceMenuRemove = "MenuRemoveDevice";
inline constexpr std::string_view kDeviceMenuDeviceManager = "MenuDeviceManager";
inline constexpr std::string_view kBusMenuMonitorAll = "MenuMonitorAll";
inline constexpr std::string_view kBusMenuStopMonitoringAll = "MenuStopMonitoringAll";
inline constexpr std::string_view kBusMenuRemoveAll = "MenuRemoveAllDevices";
inline constexpr std::string_view kBusMenuSearchBus = "MenuSearchBus";

inline constexpr const char* kDeviceMenuLayoutFile = "DeviceMenu.xml";
inline constexpr const char* kBusAreaMenuLayoutFile = "NetBusAreaMenu.xml";

// What a menu command leaves to the main window (posted, so it runs after the menu closed).
enum class BusMenuAction {
    None,
    OpenParameters,
    RemoveDevice,
    RemoveAllDevices,
    OpenDeviceManager,
    SearchBus
};

class NetBusController {
  public:
    // `project` holds the devices and outlives the controller. The views are set once the
    // layout is built.
    explicit NetBusController(ProjectState& project);

    void Apply(const StationHeardNotice& notice) { lastHeard_ = notice.station; }
    // The station heard last (0: none yet).
    uint32_t LastStationHeard() const { return lastHeard_; }

    void SetBusView(NetBus* view) { busView_ = view; }
    NetBus* BusView() const { return busView_; }
    void SetMonitorArea(ui::ContainerUI* area) { monitorArea_ = area; }

    // Creates one device of type `entry` per address, in order: the device database is read
    // once from the DataBase folder beside the program (or below SetProgramFolder's folder) and
    // copied for each device; each device joins the device list and gets its card, under
    // the device list lock. When the database cannot be read nothing is created and false
    // comes back with the file and the reason in `error`.
    bool CreateDevices(const CatalogEntry& entry, const std::vector<int>& addresses,
                       std::string* error = nullptr);
    void SetProgramFolder(std::string folder) { programFolder_ = std::move(folder); }
    // The folder set above (empty: the program's own).
    const std::string& ProgramFolderOverride() const { return programFolder_; }

    // Runs the device menu's item `item` (its name) for `card`; runs the bus area menu's
    // item. An item the menu does not have does nothing.
    BusMenuAction DeviceMenuCommand(std::string_view item, ZMT_Inventer* card);
    BusMenuAction BusAreaMenuCommand(std::string_view item);
    // Removes every monitor group (children from 2 of the monitor area).
    void ClearMonitorArea();

  private:
    // The current device's monitor group: added unless it has one; removed.
    void MonitorCurrentDevice();
    void StopMonitoringCurrentDevice();
    // A group for every device that has none, in bus order.
    void MonitorAllDevices();

    ProjectState& project_;
    NetBus* busView_ = nullptr;               // owned by the main window's control tree
    ui::ContainerUI* monitorArea_ = nullptr;  // owned by the main window's control tree
    std::string programFolder_;
    uint32_t lastHeard_ = 0;
};

}  // namespace zmt
