#pragma once
// The new-project wizard's window: "NewProject.xml", modal over the main window. Its
// controller (NewProjectController) does the work; the window creates the grouped list
// ("FriendList" elements) and shows the messages.

#include "app/NewProjectController.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt {

class NewProject : public ui::SkinWindow, public ui::ControlFactory, public NewProjectShell {
  public:
    explicit NewProject(NetBusController& bus);
    std::string GetSkinFile() const override { return kNewProjectLayoutFile; }
    std::string_view GetWindowClassName() const override { return "UINewProject"; }
    ui::ControlFactory* GetControlFactory() override { return this; }
    std::unique_ptr<ui::ControlUI> CreateControl(std::string_view elementName) override;
    void Notify(ui::Notification& msg) override;

    // --- NewProjectShell ---
    int ShowMessage(int textIndex, const std::string& detail = {}) override;
    void Close() override { ui::SkinWindow::Close(); }

    NewProjectController& Controller() { return controller_; }

  protected:
    void OnCreate() override;

  private:
    NewProjectController controller_;
};

// Opens the wizard modally over `owner` and returns when it has closed.
void RunNewProjectWizard(ui::WindowBase* owner, NetBusController& bus);

}  // namespace zmt
