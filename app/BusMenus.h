#pragma once
// The popup menus of the bus view: the device menu of a card and the bus area menu. They
// hand the clicked item (by its name) to the bus view's controller; what changes the device
// arrangement is posted to the main window and runs after the menu has closed.

#include "monitor/MonitorNet.h"
#include "netview/NetBus.h"
#include "netview/NetBusController.h"
#include "ui/sdl/Menu.h"

namespace zmt {

class DeviceMenu : public ui::MenuWnd {
  public:
    DeviceMenu(ui::WindowHandle mainWindow, ZMT_Inventer* card, NetBusController& bus);
    int Receive(const ui::MenuCommand& cmd) override;

  private:
    ui::WindowHandle mainWindow_;
    ZMT_Inventer* card_;  // checked by the main window before it is used
    NetBusController& bus_;
};

class NetBusAreaMenu : public ui::MenuWnd {
  public:
    NetBusAreaMenu(ui::WindowHandle mainWindow, NetBusController& bus);
    int Receive(const ui::MenuCommand& cmd) override;

  private:
    ui::WindowHandle mainWindow_;
    NetBusController& bus_;
};

// The monitor area's menu: "MenuClearMonitorArea" removes every monitor group.
class MonitorAreaMenu : public ui::MenuWnd {
  public:
    MonitorAreaMenu(ui::WindowHandle mainWindow, MonitorNet& area);
    int Receive(const ui::MenuCommand& cmd) override;

  private:
    MonitorNet& area_;  // lives as long as the main window, which owns the menu
};

// Opens the bus view's menus for the main window (client points of its paint manager).
class BusViewMenuOpener : public BusViewMenus {
  public:
    BusViewMenuOpener(ui::WindowBase& mainWindow, NetBusController& bus)
        : mainWindow_(mainWindow), bus_(bus) {}
    void OpenDeviceMenu(ZMT_Inventer* card, ui::Point clientPt) override;
    void OpenBusAreaMenu(ui::Point clientPt) override;
    void OpenMonitorAreaMenu(MonitorNet& area, ui::Point clientPt);

  private:
    ui::Point ToScreen(ui::Point clientPt) const;
    ui::WindowBase& mainWindow_;
    NetBusController& bus_;
};

}  // namespace zmt
