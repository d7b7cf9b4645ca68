/*
 * Popup menus of the bus view and the monitor area, and the opener that builds them at a click
 * point. Each menu acts only on item commands from its own window. The device and bus-area menus
 * ask the NetBusController what the item means and post the resulting action to the main window;
 * the monitor menu hands the item to its area. Every Receive then passes the command on to the
 * base menu.
 */
#include "app/BusMenus.h"

#include "app/MainFrameController.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt {

DeviceMenu::DeviceMenu(ui::WindowHandle mainWindow, ZMT_Inventer* card, NetBusController& bus)
    : ui::MenuWnd(mainWindow), mainWindow_(mainWindow), card_(card), bus_(bus) {}

int DeviceMenu::Receive(const ui::MenuCommand& cmd) {
    // Only the menu that sent the command acts on it.
    if (cmd.window == GetHWND() && cmd.command >= ui::kMenuFirstItemCommand) {
        // What opens a window or removes a card runs after the menu has closed.
        switch (bus_.DeviceMenuCommand(cmd.item, card_)) {
            case BusMenuAction::RemoveDevice:
                // The card pointer travels in the message's pointer-sized argument; the main
                // window checks it before use.
                ui::PostMessage(mainWindow_, UM_REMOVE_DEVICE, 0,
                                reinterpret_cast<intptr_t>(card_));
                break;
            case BusMenuAction::OpenParameters:
                // By station: the card may be gone by the time the message runs.
                ui::PostMessage(mainWindow_, UM_OPEN_PARAMETERS, 0, card_->MacAddress());
                break;
            case BusMenuAction::OpenDeviceManager:
                ui::PostMessage(mainWindow_, UM_OPEN_DEVICE_MANAGER, 0,
                                reinterpret_cast<intptr_t>(card_));
                break;
            default:
                break;
        }
    }
    return ui::MenuWnd::Receive(cmd);
}

NetBusAreaMenu::NetBusAreaMenu(ui::WindowHandle mainWindow, NetBusController& bus)
    : ui::MenuWnd(mainWindow), mainWindow_(mainWindow), bus_(bus) {}

int NetBusAreaMenu::Receive(const ui::MenuCommand& cmd) {
    if (cmd.window == GetHWND() && cmd.command >= ui::kMenuFirstItemCommand) {
        const BusMenuAction action = bus_.BusAreaMenuCommand(cmd.item);
        // Any other action needs nothing from the main window here.
        if (action == BusMenuAction::RemoveAllDevices)
            ui::PostMessage(mainWindow_, UM_REMOVE_ALL_DEVICES);
        else if (action == BusMenuAction::SearchBus)
            ui::PostMessage(mainWindow_, UM_SEARCH_BUS);
    }
    return ui::MenuWnd::Receive(cmd);
}

MonitorAreaMenu::MonitorAreaMenu(ui::WindowHandle mainWindow, MonitorNet& area)
    : ui::MenuWnd(mainWindow), area_(area) {}

int MonitorAreaMenu::Receive(const ui::MenuCommand& cmd) {
    if (cmd.window == GetHWND() && cmd.command >= ui::kMenuFirstItemCommand)
        area_.MenuCommand(cmd.item);
    return ui::MenuWnd::Receive(cmd);
}

// Menus open at screen points, so the client point is offset by the main window's top-left corner:
// a click at (40, 10) in a window at (100, 200) gives (140, 210).
ui::Point BusViewMenuOpener::ToScreen(ui::Point clientPt) const {
    const ui::Rect wr = mainWindow_.GetWindowRect();
    return {wr.left + clientPt.x, wr.top + clientPt.y};
}

void BusViewMenuOpener::OpenDeviceMenu(ZMT_Inventer* card, ui::Point clientPt) {
    ui::WindowHandle main = mainWindow_.GetHWND();
    // The unique_ptr is handed to AdoptWindow, which returns the pointer used to load the device
    // menu layout and show it at the screen point.
    auto* menu = ui::AdoptWindow(std::make_unique<DeviceMenu>(main, card, bus_));
    menu->Init(nullptr, kDeviceMenuLayoutFile, "xml", ToScreen(clientPt));
}

void BusViewMenuOpener::OpenBusAreaMenu(ui::Point clientPt) {
    ui::WindowHandle main = mainWindow_.GetHWND();
    auto* menu = ui::AdoptWindow(std::make_unique<NetBusAreaMenu>(main, bus_));
    menu->Init(nullptr, kBusAreaMenuLayoutFile, "xml", ToScreen(clientPt));
}

}  // namespace zmt

namespace zmt {

void BusViewMenuOpener::OpenMonitorAreaMenu(MonitorNet& area, ui::Point clientPt) {
    ui::WindowHandle main = mainWindow_.GetHWND();
    auto* menu = ui::AdoptWindow(std::make_unique<MonitorAreaMenu>(main, area));
    menu->Init(nullptr, kMonitorAreaMenuFile, "xml", ToScreen(clientPt));
}

}  // namespace zmt
