/*
 * Wires the wizard window to its NewProjectController: creation and notifications are forwarded,
 * and the controller's messages appear as message boxes over this window. The window's control
 * factory turns layout elements named FriendList into DeviceTreeList controls.
 */
#include "app/NewProject.h"

#include "app/DeviceTreeList.h"
#include "app/MessageBox.h"
#include "ui/sdl/Menu.h"

namespace zmt {

NewProject::NewProject(NetBusController& bus)
    : ui::SkinWindow(ui::WindowKind::Secondary), controller_(paintManager_, *this, bus) {}

std::unique_ptr<ui::ControlUI> NewProject::CreateControl(std::string_view elementName) {
    // The name match ignores case. Every other element gets null from this factory.
    if (!ui::EqualsNoCase(elementName, "FriendList")) return nullptr;
    auto list = std::make_unique<DeviceTreeList>();
    // A right click opens the demonstration menu, which has no commands.
    list->SetMenuOpener([this](ui::Point pt) {
        // The point the list reports is offset by the window's top-left corner before the menu
        // opens.
        const ui::Rect wr = GetWindowRect();
        ui::OpenMenu(GetHWND(), "menu1.xml", {wr.left + pt.x, wr.top + pt.y});
    });
    return list;
}

void NewProject::OnCreate() {
    controller_.OnCreate();
}

void NewProject::Notify(ui::Notification& msg) {
    controller_.Notify(msg);
}

int NewProject::ShowMessage(int textIndex, const std::string& detail) {
    return ShowMessageBox(textIndex, this, detail);
}

void RunNewProjectWizard(ui::WindowBase* owner, NetBusController& bus) {
    ui::RunSecondaryWindow(std::make_unique<NewProject>(bus), owner, "NewProject");
}

}  // namespace zmt
