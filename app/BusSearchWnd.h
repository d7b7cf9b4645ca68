#pragma once
// The bus search window ("BusSearch.xml"): a modal secondary window opened from the bus
// area menu; its controls are handled by a BusSearchController.

#include "app/BusSearchController.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt {

class BusSearchWnd : public ui::SkinWindow {
  public:
    explicit BusSearchWnd(BusSearchEnv env);
    std::string GetSkinFile() const override { return kBusSearchLayoutFile; }
    std::string_view GetWindowClassName() const override { return "UIBusSearchWnd"; }
    void Notify(ui::Notification& msg) override { controller_.Notify(msg); }
    BusSearchController& Controller() { return controller_; }

  private:
    BusSearchController controller_;
};

}  // namespace zmt
