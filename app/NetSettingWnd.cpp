/*
 * Builds the communication settings window. The constructor gathers hooks for questions, plain
 * messages and closing, then hands them, with the skin folder path trimmed of trailing slashes, to
 * a NetSettingController. Every notification the window gets goes on to that controller.
 */
#include "app/NetSettingWnd.h"

#include "app/AppContext.h"
#include "app/MessageBox.h"
#include "ui/sdl/LoopInternal.h"

namespace zmt {

std::string SkinLanguageName() {
    std::string path = ui::PaintManager::GetResourcePath();
    while (!path.empty() && path.back() == '/') path.pop_back();
    // Trailing slashes go first so that the last component is the folder itself. For example,
    // "skin/EN/" becomes "skin/EN" and gives "EN". A path with no slash is returned whole, and an
    // empty path gives an empty name.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

NetSettingWnd::NetSettingWnd(LinkContext& links) : ui::SkinWindow(ui::WindowKind::Secondary) {
    NetSettingController::Hooks hooks;
    hooks.chinese = App().GetLanguage() == kLanguageChinese;
    hooks.ask = [this](int n) { return ShowMessageBox(n, this); };
    hooks.tell = [this](const std::string& text) {
        auto* box = ui::AdoptWindow(std::make_unique<MessageBoxWnd>());
        // The box is created hidden, then centred, then shown modally. If Create fails, the
        // adopted window is discarded and no message appears.
        if (!box->Create(
                this, "MessageBox", ui::kSecondaryWindowStyle & ~ui::style::kVisible, 0,
                {0, 0, ui::kSecondaryWindowInitialSize.cx, ui::kSecondaryWindowInitialSize.cy})) {
            ui::detail::DiscardAdopted(box);
            return;
        }
        box->CenterWindow();
        box->SetMessage(0, text);
        box->ShowModal();
    };
    hooks.close = [this] { Close(0); };
    std::string skin = ui::PaintManager::GetResourcePath();
    while (!skin.empty() && skin.back() == '/') skin.pop_back();
    controller_ = std::make_unique<NetSettingController>(
        paintManager_, links, std::move(hooks), UserCommConfigFolder(SkinLanguageName()), skin);
}

void NetSettingWnd::Notify(ui::Notification& msg) {
    controller_->Notify(msg);
}

}  // namespace zmt
