#pragma once
// The communication settings window ("Net485Setting.xml"): a modal secondary window whose
// controls are handled by a NetSettingController. Message 4 asks before the card type
// changes.

#include <memory>

#include "netview/NetSettingController.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt {

inline constexpr const char* kNetSettingLayoutFile = "Net485Setting.xml";

class NetSettingWnd : public ui::SkinWindow {
  public:
    // `links` outlives the window.
    explicit NetSettingWnd(LinkContext& links);
    std::string GetSkinFile() const override { return kNetSettingLayoutFile; }
    std::string_view GetWindowClassName() const override { return "UINetSettingWnd"; }
    void Notify(ui::Notification& msg) override;

  private:
    std::unique_ptr<NetSettingController> controller_;
};

// The language folder name of the current skin folder ("EN", "CN").
std::string SkinLanguageName();

}  // namespace zmt
