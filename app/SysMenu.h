#pragma once
// The system menu of the main window, opened by a right click on its caption: the two
// language items (the active language marked) and the exit item.

#include "app/LanguageMenu.h"
#include "ui/sdl/Menu.h"

namespace zmt {

class SysMenu : public ui::MenuWnd {
  public:
    // `mainWindow` receives the language-switch message.
    explicit SysMenu(ui::WindowHandle mainWindow);
    int Receive(const ui::MenuCommand& cmd) override;

  protected:
    void OnCreate() override;

  private:
    ui::WindowHandle mainWindow_;
};

// Opens the system menu of `mainWindow` at `screenPt`.
void OpenSysMenu(ui::WindowHandle mainWindow, ui::Point screenPt);

}  // namespace zmt
