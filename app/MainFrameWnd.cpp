#include "app/MainFrameWnd.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/AppContext.h"
#include "app/MessageBox.h"
#include "app/NetSettingWnd.h"
#include "app/NewProject.h"
#include "app/SysMenu.h"
#include "app/TrendWnd.h"
#include "comm/ZMT_485NetCard.h"
#include "comm/ZMT_CanlinkCard.h"
#include "comm/ZMT_USBCard.h"
#include "data/DeviceDatabaseLoader.h"
#include "monitor/MonitorLayerThread.h"
#include "monitor/MonitorNet.h"
#include "param/ListOption.h"
#include "param/MoreDetail.h"
#include "param/ParameterLayerThread.h"
#include "ui/ListUI.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt {

MainFrameWnd::MainFrameWnd()
    : ui::SkinWindow(ui::WindowKind::Main),
      controller_(paintManager_, *this),
      notices_(paintManager_, [this](const ChangeNotice& n) { controller_.ApplyNotice(n); }),
      busMenus_(*this, controller_.Bus()) {}

MainFrameWnd::~MainFrameWnd() {
    // The window goes first (it may still deliver notifications), the services after it.
    if (GetNativeWindow()) DestroyWindow();
    controller_.SetScanCards(nullptr);
    if (App().MainWindow() == this) App().SetMainWindow(nullptr);
    App().Links().Serial().SetNoticePoster(nullptr);
    App().Links().Can().SetNoticePoster(nullptr);
    App().Links().Usb().SetNoticePoster(nullptr);
    notices_.Close();
}

std::unique_ptr<ui::ControlUI> MainFrameWnd::CreateControl(std::string_view elementName) {
    return controller_.CreateControl(elementName);
}

void MainFrameWnd::OnCreate() {
    // The layout is attached and the window receives its notifications; now the chrome
    // buttons and link captions, then the bus: queues, exchange thread, the services.
    controller_.OnLayoutAttached();
    if (NetBus* view = controller_.Bus().BusView()) view->SetMenus(&busMenus_);
    controller_.SetScanCards(&scanCards_);
    if (MonitorNet* area = controller_.MonitorAreaCommands().Area())
        area->SetMenuOpener(
            [this, area](ui::Point pt) { busMenus_.OpenMonitorAreaMenu(*area, pt); });
    // A group's trend button opens the trend of that group.
    controller_.MonitorAreaCommands().SetTrendCommand([this](ui::ControlUI* sender) {
        ui::ControlUI* bar = sender->GetParent();
        auto* group = dynamic_cast<InventerMonitorGroup*>(bar ? bar->GetParent() : nullptr);
        if (group) OpenTrendWindow(group->trend, group->macAddress, this);
    });
    busStarted_ = services_.Start(App(), &notices_, &controller_.ShownPage());
    if (ParameterLayerThread* parameter = services_.Parameter()) {
        controller_.ParameterArea().SetGenerationSource(
            [parameter] { return parameter->ListGeneration(); });
    }
    // The monitor area and the monitor service share the service's model; the service
    // watches for refusals of the commands the area sends.
    if (MonitorLayerThread* monitor = services_.Monitor()) {
        if (MonitorNet* area = controller_.MonitorAreaCommands().Area())
            area->SetModel(monitor->SharedModel());
        controller_.SetCommandSentHook(
            [monitor](uint32_t station, uint16_t reg) { monitor->NoteCommandSent(station, reg); });
    }
    // What the links have for the user comes the same road.
    App().Links().Serial().SetNoticePoster(&notices_);
    App().Links().Can().SetNoticePoster(&notices_);
    App().Links().Usb().SetNoticePoster(&notices_);
    // The parameter page: its commands, rows and the parameter service's replies.
    ParameterArea::Environment env;
    env.bus = &App().Bus();
    env.project = &App().Project();
    env.links = &App().Links();
    env.text = [](int number) { return App().MessageText(number); };
    env.language = [] { return App().GetLanguage(); };
    env.showMessage = [this](int text) { ShowMessage(text); };
    parameters_ =
        std::make_unique<ParameterArea>(paintManager_, std::move(env), services_.Parameter());
    parameters_->SetDetailOpener([this](ListOption* row) { OpenParameterDetail(row); });
    // Block reads are on unless the setting turns them off.
    if (ParameterLayerThread* parameter = services_.Parameter()) {
        const char* blocks = std::getenv("ZMT_BLOCK_READS");
        if (blocks && (std::string(blocks) == "off" || std::string(blocks) == "0"))
            parameter->SetBlockReads(false);
        // Only RS-485 reads several registers in one request.
        parameter->SetMediumReadsBlocks([] { return App().GetCommCardType() == kCardRs485; });
    }
    AttachParameterArea(controller_, *parameters_);
}

void MainFrameWnd::OpenParameterDetail(ListOption* row) {
    auto* list = dynamic_cast<ui::ListUI*>(paintManager_.FindControl("ParameterList"));
    if (!row || !list) return;
    // 1. The device the list shows; none: nothing happens.
    std::string file;
    {
        std::lock_guard<std::recursive_mutex> lock(App().DeviceListLock());
        for (auto& device : App().Devices()) {
            if (device->database && device->database->stationAddress == list->GetRegisterAddr()) {
                file = device->entry.Database;
                break;
            }
        }
    }
    if (file.empty()) return;
    // 2.-4. Its file, read again (in the program folder as the UI library knows it): every
    //       row with the register address opens a window, one after the other. A file that
    //       cannot be read is told, with the reason.
    const std::string& folder = ui::PaintManager::GetInstancePath();
    const std::string path = folder.empty() ? DatabasePath(file) : DatabasePath(folder, file);
    std::vector<ParameterDetail> details;
    std::string error;
    if (path.empty()) error = file + ": not a database file name";
    if (!error.empty() || !ReadParameterDetails(path, static_cast<int32_t>(row->GetRegisterAddr()),
                                                details, &error)) {
        ShowText(error, "DataBase");
        return;
    }
    for (const ParameterDetail& detail : details)
        App().SetMessageBoxResult(ShowMoreDetail(detail, this));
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
    // The numbered text, then why, on a line of its own; an answer given in advance
    // (automation) closes it as it closes every numbered message.
    ShowMessageBox(textIndex, this, detail);
}

void MainFrameWnd::OpenNetSettings() {
    ui::RunSecondaryWindow(std::make_unique<NetSettingWnd>(App().Links()), GetHWND(),
                           "NetSettingWnd");
}

void MainFrameWnd::OpenNewProject() {
    RunNewProjectWizard(this, controller_.Bus());
}

void MainFrameWnd::OpenDeviceManager(ui::ControlUI*) {
    // The device manager window comes with the network area.
}

bool MainFrameWnd::IsRs485Open() const {
    const ZMT_485NetCard* card = App().Rs485Card();
    return card && card->IsOpen();
}

bool MainFrameWnd::IsCanOpen() const {
    const ZMT_CanlinkCard* card = App().CanCard();
    return card && card->IsOpen();
}

bool MainFrameWnd::IsUsbOpen() const {
    const ZMT_USBCard* card = App().UsbCard();
    return card && card->IsOpen();
}

}  // namespace zmt
