#include "app/SysMenu.h"

#include "app/AppContext.h"
#include "app/MainFrameController.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt {

SysMenu::SysMenu(ui::WindowHandle mainWindow) : ui::MenuWnd(mainWindow), mainWindow_(mainWindow) {}

void SysMenu::OnCreate() {
    ui::MenuWnd::OnCreate();
    MarkActiveLanguage(Manager(), App().GetLanguage());
}

int SysMenu::Receive(const ui::MenuCommand& cmd) {
    // Only the menu that sent the command acts on it.
    if (cmd.window == GetHWND() && cmd.command >= ui::kMenuFirstItemCommand) {
        switch (SysMenuCommand(App(), cmd.item)) {
            case SysMenuAction::SwitchLanguage:
                // Posted: the switch runs after the menu has closed.
                ui::PostMessage(mainWindow_, UM_SWITCH_LANGUAGE);
                break;
            case SysMenuAction::Quit:
                ui::PostQuitMessage(0);
                break;
            case SysMenuAction::None:
                break;
        }
    }
    return ui::MenuWnd::Receive(cmd);
}

void OpenSysMenu(ui::WindowHandle mainWindow, ui::Point screenPt) {
    // The message loop owns the menu; it goes away when the menu closes.
    SysMenu* menu = ui::AdoptWindow(std::make_unique<SysMenu>(mainWindow));
    menu->Init(nullptr, kSysMenuLayoutFile, "xml", screenPt);
}

}  // namespace zmt
