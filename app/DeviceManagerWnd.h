#pragma once
// The device manager window ("DeviceManager.xml"): a modal secondary window opened from a
// click inside a device card; its controls are handled by a DeviceManagerController.

#include <memory>

#include "netview/DeviceManagerController.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt {

inline constexpr const char* kDeviceManagerLayoutFile = "DeviceManager.xml";

class DeviceManagerWnd : public ui::SkinWindow {
  public:
    explicit DeviceManagerWnd(std::unique_ptr<ManagedDevice> device);
    std::string GetSkinFile() const override { return kDeviceManagerLayoutFile; }
    std::string_view GetWindowClassName() const override { return "UIDeviceManagerWnd"; }
    void Notify(ui::Notification& msg) override { controller_.Notify(msg); }

  private:
    DeviceManagerController controller_;
};

}  // namespace zmt
