#include "app/MainFrameWnd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "app/AppContext.h"
#include "app/BusSearchWnd.h"
#include "app/BusViewAdapters.h"
#include "app/DeviceManagerWnd.h"
#include "app/LocalFileDialog.h"
#include "app/MessageBox.h"
#include "app/NetSettingWnd.h"
#include "app/NewProject.h"
#include "app/ParameterWindows.h"
#include "app/ProjectCommands.h"
#include "app/SysMenu.h"
#include "app/TrendWnd.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ProgramSettings.h"
#include "data/ProjectDevice.h"
#include "monitor/MonitorLayerThread.h"
#include "monitor/MonitorNet.h"
#include "param/ListOption.h"
#include "param/MoreDetail.h"
#include "param/ParameterLayerThread.h"
#include "ui/Controls.h"
#include "ui/ListUI.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/FileDialog.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt {

namespace {
// The pace of the notice road: a one-shot timer of the UI loop.
void RunOnceLater(std::chrono::milliseconds delay, std::function<void()> task) {
    auto id = std::make_shared<int>(0);
    *id = ui::MessageLoop::Instance().SetTimer(delay, [id, task = std::move(task)] {
        ui::MessageLoop::Instance().KillTimer(*id);
        task();
    });
}
}  // namespace

MainFrameWnd::MainFrameWnd()
    : ui::SkinWindow(ui::WindowKind::Main),
      controller_(paintManager_, *this),
      notices_(
          paintManager_, [this](const ChangeNotice& n) { controller_.ApplyNotice(n); },
          RunOnceLater),
      busMenus_(*this, controller_.Bus()) {}

MainFrameWnd::~MainFrameWnd() {
    // The window goes first (it may still deliver notifications), the services after it.
    if (GetNativeWindow()) DestroyWindow();
    controller_.Connection().SetScanCards(nullptr);
    if (App().MainWindow() == this) App().SetMainWindow(nullptr);
    for (int i = 0; i < kMediaCount; ++i) App().Links().LinkAt(i).SetNoticePoster(nullptr);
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
    if (MonitorNet* area = controller_.MonitorAreaCommands().Area())
        area->SetMenuOpener(
            [this, area](ui::Point pt) { busMenus_.OpenMonitorAreaMenu(*area, pt); });
    // A group's trend button opens the trend of that group.
    controller_.MonitorAreaCommands().SetTrendCommand([this](InventerMonitorGroup& group) {
        OpenTrendWindow(group.trend, group.macAddress, this);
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
        controller_.SetPageShownHook([this, monitor] {
            monitor->Wake();
            // The oscilloscope lists the project's stations as they are now.
            if (scope_ && controller_.ShownPage() == kPageScope) scope_->RefreshStations();
        });
    }
    // What the links have for the user comes the same road.
    for (int i = 0; i < kMediaCount; ++i) App().Links().LinkAt(i).SetNoticePoster(&notices_);
    // The parameter page: its commands, rows and the parameter service's replies.
    ParameterArea::Environment env;
    env.bus = &App().Bus();
    env.project = &App().Project();
    env.links = &App().Links();
    env.text = [](int number) { return App().MessageText(number); };
    env.language = [] { return App().GetLanguage(); };
    env.showMessage = [this](int text) { ShowMessage(text); };
    env.showMessageDetail = [this](int text, const std::string& detail) {
        ShowMessageBox(text, this, detail);
    };
    env.notices = &notices_;
    env.chooseFile = [this](FileChoice choice) {
        return ChooseParameterFile(this, choice, App().GetLanguage());
    };
    env.openCopyWindow = [this] {
        RunParamCopyWindow(this, *parameters_,
                           dynamic_cast<ui::ListUI*>(paintManager_.FindControl("ParameterList")));
    };
    env.openImportWindow = [this] {
        RunParameterImportWindow(this, parameters_->ImportEnvironment());
    };
    parameters_ =
        std::make_unique<ParameterArea>(paintManager_, std::move(env), services_.Parameter());
    parameters_->SetDetailOpener([this](ListOption* row) { OpenParameterDetail(row); });
    // Block reads are on unless the settings file or ZMT_BLOCK_READS turns them off.
    if (ParameterLayerThread* parameter = services_.Parameter()) {
        std::vector<std::string> problems;
        const ProgramSettings settings = LoadProgramSettings(problems);
        for (const std::string& p : problems) std::fprintf(stderr, "zmt-studio: %s\n", p.c_str());
        parameter->SetBlockReads(settings.blockReads);
        // Whether the chosen medium reads several registers in one request.
        parameter->SetMediumReadsBlocks([] { return App().Links().ActiveMedium().readsBlocks; });
        if (MonitorLayerThread* monitor = services_.Monitor())
            monitor->SetBlockReads(settings.blockReads);
    }
    AttachParameterArea(controller_, *parameters_);
    CreateScopePage();
}

void MainFrameWnd::CreateScopePage() {
    // The oscilloscope page: its commands, and the notices of the runs the monitor service
    // steps.
    ScopePage::Environment env;
    env.sampler = &App().Sampler();
    env.linkOpen = [this] { return IsLinkOpen(App().Links().Active()); };
    env.notOpenText = [] { return App().Links().ActiveMedium().notOpenText; };
    // A request is sent again only once the link has given up on it: its reply timeout for
    // every send, the silence it keeps between them, and some room.
    env.resendAfter = [] {
        const int timeout = std::max(1, App().Links().GetCommTimeout());
        const int resends = std::max(0, App().Links().GetCommResendCount());
        const int guard = std::max(timeout, 150);
        return std::chrono::milliseconds(timeout * (resends + 1) + guard * resends + 100);
    };
    env.showMessage = [this](int text) { ShowMessage(text); };
    env.showText = [this](const std::string& text) { ShowText(text, "Oscilloscope"); };
    env.language = [] { return App().GetLanguage(); };
    env.text = [](int number) { return App().MessageText(number); };
    // The project's stations, each with its type's monitor values (what a channel records).
    env.stations = [] {
        std::vector<ScopeStation> stations;
        std::lock_guard<std::recursive_mutex> lock(App().Project().DeviceListLock());
        for (auto& device : App().Project().Devices()) {
            if (!device || !device->database) continue;
            ScopeStation st;
            st.address = device->stationAddress;
            st.type = device->entry.type;
            int32_t number = 0;
            for (const MonitorParamRecord& m : device->database->monitorParams)
                st.values.push_back({++number, m.name, m.unit, m.dataTypeCode});
            stations.push_back(std::move(st));
        }
        std::sort(
            stations.begin(), stations.end(),
            [](const ScopeStation& a, const ScopeStation& b) { return a.address < b.address; });
        return stations;
    };
    env.pickFile = [this](bool save, ScopePage::FileKind kind) {
        const bool chinese = App().GetLanguage() == kLanguageChinese;
        ui::FileDialogOptions o = LocalFileDialog(App().GetLanguage());
        o.mode = save ? ui::FileDialogMode::Save : ui::FileDialogMode::Open;
        const bool png = kind == ScopePage::FileKind::Png;
        o.filter = png ? "*.png" : "*.csv";
        o.defaultExtension = png ? "png" : "csv";
        o.defaultName = png ? "waveforms.png" : "waveforms.csv";
        o.title = chinese ? (save ? (png ? "导出 PNG" : "保存波形") : "打开波形")
                          : (save ? (png ? "Export PNG" : "Save run") : "Open run");
        return ui::ShowFileDialog(GetHWND(), o);
    };
    env.savePng = [this](ui::ChartUI& chart, const std::string& path, std::string* error) {
        return ui::SaveControlPng(chart, &paintManager_, path, error);
    };
    scope_ = std::make_unique<ScopePage>(paintManager_, std::move(env));
    for (const ScopePage::NamedCommand& c : ScopePage::Commands()) {
        const std::string type = c.type;
        controller_.SetCommand(c.name, type, [this, type](ui::ControlUI* sender) {
            if (scope_) scope_->Handle(type, sender);
        });
    }
    controller_.SamplingArea().SetNoticeSink([this](const SamplingNotice& notice) {
        if (scope_) scope_->Apply(notice);
    });
}

void MainFrameWnd::OpenParameterDetail(ListOption* row) {
    auto* list = dynamic_cast<ui::ListUI*>(paintManager_.FindControl("ParameterList"));
    if (!row || !list) return;
    // 1. The device the list shows; none: nothing happens.
    std::string file;
    {
        std::lock_guard<std::recursive_mutex> lock(App().Project().DeviceListLock());
        for (auto& device : App().Project().Devices()) {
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
    for (const ParameterDetail& detail : details) ShowMoreDetail(detail, this);
}

void MainFrameWnd::OpenDeviceParameters(uint32_t station) {
    if (!parameters_ || !parameters_->OpenStation(station)) return;
    // The page comes to the front with its tab button.
    controller_.SwitchTab(kPageParameters);
    if (auto* tab = dynamic_cast<ui::OptionUI*>(paintManager_.FindControl("paramterArea")))
        tab->Selected(true, false);
}

void MainFrameWnd::Notify(ui::Notification& msg) {
    // The caption's maximise and restore buttons zoom the window as the caption's double
    // click does; the controller leaves them to the window.
    if (msg.type == ui::notify::kClick && msg.sender &&
        (msg.sender->GetName() == "maxbtn" || msg.sender->GetName() == "restorebtn"))
        ui::SkinWindow::Notify(msg);
    controller_.Notify(msg);
}

intptr_t MainFrameWnd::HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    if (controller_.HandleOwnMessage(id, wParam, lParam)) return 0;
    if (id == UM_OPEN_PARAMETERS) {
        OpenDeviceParameters(static_cast<uint32_t>(lParam));
        return 0;
    }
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

int MainFrameWnd::ShowMessage(int textIndex) {
    return ShowMessageBox(textIndex, this);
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

std::optional<std::string> MainFrameWnd::AskProjectPath(ProjectDialog dialog) {
    ui::FileDialogOptions options = LocalFileDialog(App().GetLanguage());
    const bool save = dialog == ProjectDialog::Save;
    const bool chinese = App().GetLanguage() == kLanguageChinese;
    options.mode = save ? ui::FileDialogMode::Save : ui::FileDialogMode::Open;
    options.title = std::string(chinese ? (save ? "保存项目" : "打开项目")
                                        : (save ? "Save project" : "Open project")) +
                    " - " + kProjectDialogTitle;
    options.filter = kProjectFileFilter;
    // No default extension: the writer appends ".ZMTProj" only when the name lacks it.
    return ui::ShowFileDialog(GetHWND(), options);
}

void MainFrameWnd::OpenDeviceManager(ui::ControlUI* control) {
    // The card stays on the bus view while the window is open: the window is modal and
    // removing a card needs the main window.
    ZMT_Inventer* card = AsDeviceCard(control);
    if (!card) return;
    auto device = std::make_unique<CardManagedDevice>(
        *card, App().Project(), [this](int from, int to) { controller_.StationMoved(from, to); });
    ui::RunSecondaryWindow(std::make_unique<DeviceManagerWnd>(std::move(device)), GetHWND(),
                           "DeviceManagerWnd");
    if (ui::ContainerUI* view = BusView()) view->NeedUpdate();
}

void MainFrameWnd::OpenBusSearch() {
    BusSearchEnv env;
    // 1. The device types of the catalog, inverters first.
    for (const auto& group : App().Project().GetDeviceCatalog())
        for (const auto& entry : group->entries) {
            CatalogEntry e = *entry;
            e.kind = group->name;
            env.types.push_back(std::move(e));
        }
    // 2. Each type's first state word and its identification, from its database: each
    //    file is read once while the window is open, however often the search starts.
    auto loaded = std::make_shared<std::map<std::string, std::shared_ptr<DeviceDatabase>>>();
    const auto typeDatabase = [loaded](const CatalogEntry& type) {
        auto [it, fresh] = loaded->try_emplace(type.Database);
        if (!fresh) return it->second;
        const std::string& folder = ui::PaintManager::GetInstancePath();
        const std::string path =
            folder.empty() ? DatabasePath(type.Database) : DatabasePath(folder, type.Database);
        ProjectDevice probe;
        if (!path.empty() && LoadDeviceDatabase(path, &probe, nullptr) == 1)
            it->second = std::move(probe.database);
        return it->second;
    };
    env.probeRegister = [typeDatabase](const CatalogEntry& type) -> std::optional<uint16_t> {
        const auto db = typeDatabase(type);
        if (!db || db->stateWords.empty()) return std::nullopt;
        return static_cast<uint16_t>(db->stateWords.front().registerAddress);
    };
    env.identity = [typeDatabase](const CatalogEntry& type) -> std::optional<DeviceIdentity> {
        const auto db = typeDatabase(type);
        return db ? db->identity : std::nullopt;
    };
    // 3. Devices through the wizard's creation, numbered like the wizard's.
    env.addDevices = [this](const CatalogEntry& type, const std::vector<int>& stations,
                            std::string* error) {
        if (!controller_.Bus().CreateDevices(type, stations, error)) return false;
        controller_.RenumberDeviceCards();
        if (ui::ContainerUI* view = BusView()) view->NeedUpdate();
        return true;
    };
    env.inProject = [](uint32_t station) {
        std::lock_guard<std::recursive_mutex> lock(App().Project().DeviceListLock());
        for (const auto& d : App().Project().Devices())
            if (d->stationAddress == station) return true;
        return false;
    };
    // 4. Over the link of the current card type, when it is open.
    env.makeSearch = []() -> std::unique_ptr<BackgroundSearch> {
        LinkThread* link = App().Links().ActiveLinkThread();
        if (!link) return nullptr;
        return std::make_unique<BackgroundSearch>(App().Bus(), link);
    };
    env.searching = [this](bool running) { controller_.Connection().SetSearching(running); };
    env.chinese = App().GetLanguage() == kLanguageChinese;
    ui::RunSecondaryWindow(std::make_unique<BusSearchWnd>(std::move(env)), GetHWND(),
                           "BusSearchWnd");
}

}  // namespace zmt
