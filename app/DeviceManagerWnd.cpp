#include "app/DeviceManagerWnd.h"

namespace zmt {

DeviceManagerWnd::DeviceManagerWnd(std::unique_ptr<ManagedDevice> device)
    : ui::SkinWindow(ui::WindowKind::Secondary),
      controller_(paintManager_, std::move(device), [this] { Close(0); }) {}

}  // namespace zmt
