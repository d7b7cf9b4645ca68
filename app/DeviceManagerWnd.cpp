/*
 * Builds the device manager window; its controller gets the device plus callbacks that close this
 * window and show numbered messages.
 */
#include "app/DeviceManagerWnd.h"

#include "app/MessageBox.h"

namespace zmt {

DeviceManagerWnd::DeviceManagerWnd(std::unique_ptr<ManagedDevice> device)
    : ui::SkinWindow(ui::WindowKind::Secondary),
      controller_(
          paintManager_, std::move(device), [this] { Close(0); },
          [this](int text) { ShowMessageBox(text, this); }) {}

}  // namespace zmt
