#include "app/MainFrameWnd.h"

#include <cstdio>

#include "app/AppContext.h"
#include "app/MessageBox.h"
#include "app/NetSettingWnd.h"
#include "app/SysMenu.h"
#include "comm/ZMT_485NetCard.h"
#include "param/ParameterLayerThread.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt {

MainFrameWnd::MainFrameWnd()
    : ui::SkinWindow(ui::WindowKind::Main),
      controller_(paintManager_, *this),
      notices_(paintManager_, [this](const ChangeNotice& n) { controller_.ApplyNotice(n); }) {}

MainFrameWnd::~MainFrameWnd() {
    // The window goes first (it may still deliver notifications), the services after it.
    if (GetNativeWindow()) DestroyWindow();
    if (App().MainWindow() == this) App().SetMainWindow(nullptr);
    App().Links().Serial().SetNoticePoster(nullptr);
    notices_.Close();
}

std::unique_ptr<ui::ControlUI> MainFrameWnd::CreateControl(std::string_view elementName) {
    return controller_.CreateControl(elementName);
}

void MainFrameWnd::OnCreate() {
    // The layout is attached and the window receives its notifications; now the chrome
    // buttons and link captions, then the bus: queues, exchange thread, the services.
    controller_.OnLayoutAttached();
    busStarted_ = services_.Start(App(), &notices_, &controller_.ShownPage());
    if (ParameterLayerThread* parameter = services_.Parameter()) {
        controller_.ParameterArea().SetGenerationSource(
            [parameter] { return parameter->ListGeneration(); });
    }
    // What the links have for the user comes the same road.
    App().Links().Serial().SetNoticePoster(&notices_);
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

namespace {
// The box of the numbered messages with `code` and a text of the caller's.
void ShowBox(MainFrameWnd* owner, int code, const std::string& text, const std::string& caption) {
    auto* box = ui::AdoptWindow(std::make_unique<MessageBoxWnd>());
    if (!box->Create(
            owner, "MessageBox", ui::kSecondaryWindowStyle & ~ui::style::kVisible, 0,
            {0, 0, ui::kSecondaryWindowInitialSize.cx, ui::kSecondaryWindowInitialSize.cy})) {
        std::fprintf(stderr, "zmt-studio: %s: %s\n", caption.c_str(), text.c_str());
        ui::detail::DiscardAdopted(box);
        return;
    }
    box->CenterWindow();
    box->SetMessage(code, text);
    box->ShowModal();
}
}  // namespace

void MainFrameWnd::ShowText(const std::string& text, const std::string& caption) {
    ShowBox(this, 0, text, caption);
}

void MainFrameWnd::ShowMessageWithDetail(int textIndex, const std::string& detail) {
    if (detail.empty()) {
        ShowMessageBox(textIndex, this);
        return;
    }
    // The numbered text, then why, on a line of its own.
    ShowBox(this, textIndex, App().MessageText(textIndex) + "\n" + detail,
            "message " + std::to_string(textIndex));
}

void MainFrameWnd::OpenNetSettings() {
    ui::RunSecondaryWindow(std::make_unique<NetSettingWnd>(App().Links()), GetHWND(),
                           "NetSettingWnd");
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
