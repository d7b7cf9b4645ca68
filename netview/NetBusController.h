#pragma once
// The bus view's area controller: what the area does apart from its controls. Putting
// devices of one catalog type on the bus (the new-project wizard and the project loader),
// the commands of the device menu and the bus area menu, and the stations the network
// service heard.

#include <cstdint>
#include <functional>
#include <string>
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

// Commands of the device menu (an item's position + 3).
inline constexpr int kDeviceMenuOpenParameters = 3;
inline constexpr int kDeviceMenuMonitor = 4;
inline constexpr int kDeviceMenuStopMonitoring = 5;
inline constexpr int kDeviceMenuRemove = 6;
inline constexpr int kDeviceMenuDeviceManager = 8;
// Commands of the bus area menu.
inline constexpr int kBusMenuMonitorAll = 3;
inline constexpr int kBusMenuStopMonitoringAll = 4;
inline constexpr int kBusMenuRemoveAll = 5;
inline constexpr int kBusMenuSearchBus = 6;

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

    // The device menu's command for `card`; the bus area menu's command.
    BusMenuAction DeviceMenuCommand(int command, ZMT_Inventer* card);
    BusMenuAction BusAreaMenuCommand(int command);
    // Removes every monitor group (children from 2 of the monitor area).
    void ClearMonitorArea();

  private:
    ProjectState& project_;
    NetBus* busView_ = nullptr;               // owned by the main window's control tree
    ui::ContainerUI* monitorArea_ = nullptr;  // owned by the main window's control tree
    std::string programFolder_;
    uint32_t lastHeard_ = 0;
};

}  // namespace zmt
