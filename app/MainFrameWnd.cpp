#include "app/MainFrameWnd.h"

#include "app/MessageBox.h"
#include "app/SysMenu.h"
#include "comm/ZMT_485NetCard.h"
#include "core/AppContext.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt {

MainFrameWnd::MainFrameWnd()
    : ui::SkinWindow(ui::WindowKind::Main), controller_(paintManager_, *this) {}

MainFrameWnd::~MainFrameWnd() {
    // The window goes first (it may still deliver notifications), the services after it.
    if (GetNativeWindow()) DestroyWindow();
    if (App().MainWindow() == this) App().SetMainWindow(nullptr);
}

std::unique_ptr<ui::ControlUI> MainFrameWnd::CreateControl(std::string_view elementName) {
    return controller_.CreateControl(elementName);
}

void MainFrameWnd::OnCreate() {
    // The layout is attached and the window receives its notifications; now the chrome
    // buttons and link captions, then the bus: queues, exchange thread, the services.
    controller_.OnLayoutAttached();
    busStarted_ = services_.Start(App(), &paintManager_, &controller_.ShownPage());
}

void MainFrameWnd::Notify(ui::Notification& msg) {
    controller_.Notify(msg);
}

intptr_t MainFrameWnd::HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    if (controller_.HandleOwnMessage(id, wParam, lParam)) return 0;
    if (id == ui::msg::kNcRButtonDown) {
        OpenSysMenu(GetHWND(), ui::msg::UnpackPoint(lParam));
    }
    return ui::SkinWindow::HandleMessage(id, wParam, lParam);
}

void MainFrameWnd::PostQuit(int code) {
    ui::PostQuitMessage(code);
}

void MainFrameWnd::Minimize() {
    SendMessage(ui::msg::kSysCommand, ui::msg::kScMinimize);
}

void MainFrameWnd::ShowMessage(int textIndex) {
    ShowMessageBox(textIndex, this);
}

void MainFrameWnd::OpenDeviceManager(ui::ControlUI*) {
    // The device manager window comes with the network area.
}

bool MainFrameWnd::IsRs485Open() const {
    const ZMT_485NetCard* card = App().Rs485Card();
    return card && card->IsOpen();
}

// The CAN and USB links do not exist yet, so they are never open.
bool MainFrameWnd::IsCanOpen() const {
    return false;
}
bool MainFrameWnd::IsUsbOpen() const {
    return false;
}

}  // namespace zmt
