#include "app/MainFrameController.h"

#include <cstdio>
#include <mutex>

#include "app/AppContext.h"
#include "app/BusViewAdapters.h"
#include "app/LanguageSwitch.h"
#include "app/MainControls.h"
#include "app/ProjectCommands.h"
#include "comm/SerialPortThread.h"
#include "data/ResourceTexts.h"
#include "monitor/MonitorNet.h"
#include "netview/DeviceCards.h"
#include "netview/NetBus.h"
#include "netview/ZMT_485NetCard.h"
#include "netview/ZMT_CanlinkCard.h"
#include "netview/ZMT_USBCard.h"
#include "param/ParameterArea.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"

namespace zmt {

namespace {

// Pages selected by the tab options.
struct TabPage {
    const char* option;
    int page;
};
constexpr TabPage kTabPages[] = {
    {"hallswitch", kPageBusView},
    {"paramterArea", kPageParameters},
    {"MonitorArea", kPageMonitor},
    {"ShowWaveArea", kPageScope},
};

// The font switch: a default font larger than this switches to skin font 1, else 0.
constexpr int kFontSwitchSize = 17;
constexpr int kLargeSkinFont = 0;
constexpr int kNormalSkinFont = 1;

std::string CommandKey(std::string_view type, std::string_view name) {
    std::string key(type);
    key += ':';
    key += name;
    return key;
}

}  // namespace

MainFrameController::MainFrameController(ui::PaintManager& manager, MainFrameShell& shell,
                                         AppContext* context)
    : manager_(manager),
      shell_(shell),
      context_(context),
      bus_(context ? context->Project() : App().Project()),
      projects_(std::make_unique<ProjectCommands>(*this, Context())),
      language_(std::make_unique<LanguageSwitch>(*this, Context())) {
    InstallOwnCommands();
}

MainFrameController::~MainFrameController() = default;

AppContext& MainFrameController::Context() const {
    return context_ ? *context_ : App();
}

// --- control factory ----------------------------------------------------------------------

std::unique_ptr<ui::ControlUI> MainFrameController::CreateControl(std::string_view elementName) {
    if (ui::EqualsNoCase(elementName, "NetBus")) {
        auto view = std::make_unique<NetBus>(Context().Project());
        netBus_ = view.get();
        bus_.SetBusView(view.get());
        return view;
    }
    if (ui::EqualsNoCase(elementName, "MonitorNet")) {
        auto area = std::make_unique<MonitorNet>(Context().Project());
        monitorNet_ = area.get();
        monitorArea_.SetArea(area.get());
        return area;
    }
    if (ui::EqualsNoCase(elementName, "SampleSetting")) {
        return std::make_unique<SampleSettingPanel>();
    }
    return nullptr;
}

// --- creation -------------------------------------------------------------------------------

void MainFrameController::OnLayoutAttached() {
    closeBtn_ = Find("closebtn");
    maxBtn_ = Find("maxbtn");
    restoreBtn_ = Find("restorebtn");
    minBtn_ = Find("minbtn");
    if (ui::ControlUI* c = Find("ConnectDevice"))
        c->SetText(Context().MessageText(kTextConnectCaption));
    if (MonitorNet* area = monitorArea_.Area()) {
        area->SetTexts(
            {Context().MessageText(kTextAlarmCaption), Context().MessageText(kTextWriteButton)});
    }
    if (ui::ControlUI* c = Find("DisConnectDevice"))
        c->SetText(Context().MessageText(kTextDisconnectCaption));
    bus_.SetMonitorArea(monitorNet_);
    if (auto* view = dynamic_cast<NetBus*>(netBus_)) {
        view->SetMonitorArea(monitorNet_);
        // The online scan runs while the bus view is the page shown and no oscilloscope run
        // samples: a run has the line to itself (probes would slow it, and their answers
        // would not count while it goes), so the scan stands still and the cards keep what
        // they showed until the run ends.
        if (!scanCards_) {
            ownScanCards_ = std::make_unique<BusViewScanCards>(*view);
            scanCards_ = ownScanCards_.get();
        }
        view->SetScanTick([this, view] {
            if (!scan_ || !scanCards_ || shownPage_.load() != kPageBusView || searching_ ||
                Context().GetWorkMode() == ModeSampling)
                return;
            scan_->Tick(*scanCards_);
            // With the online bars, the line statistics of the cards and the current device.
            if (scan_->Phase() == kScanPhaseProbe) ShowLineStatistics(*view);
        });
    }
    if (auto* tabs = dynamic_cast<ui::TabLayoutUI*>(Find("switch"))) {
        shownPage_ = tabs->GetCurSel();
    }
}

// --- commands -------------------------------------------------------------------------------

void MainFrameController::SetCommand(const std::string& name, std::string_view type,
                                     Command command) {
    commands_[CommandKey(type, name)] = std::move(command);
}

void MainFrameController::InstallOwnCommands() {
    const Command nothing = [](ui::ControlUI*) {};
    SetCommand("closebtn", ui::notify::kClick, [this](ui::ControlUI*) { Exit(); });
    SetCommand("ExitApp", ui::notify::kClick, [this](ui::ControlUI*) { Exit(); });
    SetCommand("minbtn", ui::notify::kClick, [this](ui::ControlUI*) { shell_.Minimize(); });
    SetCommand("maxbtn", ui::notify::kClick, nothing);
    SetCommand("restorebtn", ui::notify::kClick, nothing);
    SetCommand("quitbtn", ui::notify::kClick, [this](ui::ControlUI*) { shell_.PostQuit(0); });
    SetCommand("fontswitch", ui::notify::kClick, [this](ui::ControlUI*) { SwitchFont(); });
    SetCommand("NewProject", ui::notify::kClick,
               [this](ui::ControlUI*) { projects_->NewProject(); });
    SetCommand("SaveProject", ui::notify::kClick,
               [this](ui::ControlUI*) { projects_->SaveProject(); });
    SetCommand("LoadProject", ui::notify::kClick,
               [this](ui::ControlUI*) { projects_->LoadProject(); });
    monitorArea_.SetRunControlCommand([this](InventerMonitorGroup& group, int record) {
        SendRunCommand(group, record, RunControl());
    });
    monitorArea_.SetSettingRowWriteCommand(
        [this](InventerMonitorGroup& group, MonitorListElement& row) {
            WriteSettingRow(group, row, RunControl());
        });
    SetCommand("485NetCard", ui::notify::kClick, [this](ui::ControlUI*) { OpenNetSettings(); });
    SetCommand("ConnectDevice", ui::notify::kClick, [this](ui::ControlUI*) { ConnectDevice(); });
    SetCommand("DisConnectDevice", ui::notify::kClick,
               [this](ui::ControlUI*) { DisconnectDevice(); });
    for (const TabPage& tab : kTabPages) {
        const int page = tab.page;
        SetCommand(tab.option, ui::notify::kSelectChanged,
                   [this, page](ui::ControlUI*) { SwitchTab(page); });
    }
}

void MainFrameController::RunNamedCommand(ui::ControlUI* sender, std::string_view type) {
    auto it = commands_.find(CommandKey(type, sender->GetName()));
    if (it != commands_.end() && it->second) it->second(sender);
}

RunControlEnv MainFrameController::RunControl() {
    AppContext& ctx = Context();
    RunControlEnv env;
    env.project = &ctx.Project();
    env.priorityQueue = ctx.Bus().PriorityRequestQueue();
    env.linkClosedText = [this, &ctx] {
        switch (ctx.Links().GetCommCardType()) {
            case kCardRs485:
                return ctx.Links().Serial().IsOpen() ? 0 : kTextSerialNotOpen;
            case kCardCan:
                return shell_.IsCanOpen() ? 0 : kTextCanOrUsbNotOpen;
            default:
                return shell_.IsUsbOpen() ? 0 : kTextCanOrUsbNotOpen;
        }
    };
    env.cancelLinkQueue = [&ctx] {
        LinkThread* link = ctx.Links().ActiveLinkThread();
        if (!link) return false;
        link->CancelQueued(kNoAnswerCancelled);
        return true;
    };
    env.showMessage = [this](int text) { shell_.ShowMessage(text); };
    env.commandSent = [this](uint32_t station, uint16_t reg) {
        if (commandSent_) commandSent_(station, reg);
    };
    env.language = [&ctx] { return ctx.GetLanguage(); };
    env.tell = [this](const std::string& text) {
        if (ui::ControlUI* status = Find("StatusText")) status->SetText(text);
    };
    return env;
}

void MainFrameController::Notify(ui::Notification& msg) {
    ui::ControlUI* sender = msg.sender;
    if (msg.type == ui::notify::kWindowInit) {
        // No link is open yet.
        if (ui::ControlUI* c = Find("DisConnectDevice")) c->SetEnabled(false);
        ShowCardType();
        return;
    }
    if (!sender) return;
    if (msg.type == ui::notify::kClick) {
        OnClick(sender);
        // The settings, a project or the wizard may have chosen another card type.
        ShowCardType();
    } else if (msg.type == ui::notify::kSelectChanged) {
        if (sender->GetInterface("CheckBox") && !sender->GetParent()) return;
        RunNamedCommand(sender, ui::notify::kSelectChanged);
    } else if (msg.type == ui::notify::kItemSelect) {
        RunNamedCommand(sender, ui::notify::kItemSelect);
    } else if (msg.type == ui::notify::kKillFocus) {
        // A setting row's edit field is checked where it is; other edits (parameter rows)
        // go to the parameter area's handler.
        if (dynamic_cast<MonitorListElement*>(sender->GetParent())) {
            ValidateSettingRow(sender);
            return;
        }
        if (killFocusCommand_) killFocusCommand_(sender);
    } else if (msg.type == ui::notify::kTextChanged) {
        RunNamedCommand(sender, ui::notify::kTextChanged);
    }
    // "itemactivate", "itemclick", "return" and the rest are not the main window's.
}

void MainFrameController::OnClick(ui::ControlUI* sender) {
    // The checks run in this order; the first that matches decides.
    if (sender == closeBtn_) {
        Exit();
        return;
    }
    if (sender == minBtn_) {
        shell_.Minimize();
        return;
    }
    if (sender == maxBtn_ || sender == restoreBtn_) return;
    // A control built with its command (the buttons of rows and groups) runs that; the
    // layout's own controls run theirs by name.
    if (const ui::ControlUI::ClickHandler& handler = sender->GetClickHandler()) {
        handler(*sender);
        return;
    }
    RunNamedCommand(sender, ui::notify::kClick);
}

// The lambdas of one std::visit; a notice type without its lambda does not compile.
template <class... Fs>
struct NoticeHandlers : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
NoticeHandlers(Fs...) -> NoticeHandlers<Fs...>;

void MainFrameController::ApplyNotice(const ChangeNotice& notice) {
    std::visit(NoticeHandlers{
                   [this](const StationHeardNotice& heard) {
                       bus_.Apply(heard);
                       if (scanCards_) OnlineScan::StationHeard(*scanCards_, heard.station);
                   },
                   [this](const ParameterValueNotice& value) { parameterArea_.Apply(value); },
                   [this](const MonitorRowNotice& row) { monitorArea_.Apply(row); },
                   [this](const SamplingNotice& sampling) { samplingArea_.Apply(sampling); },
                   [this](const CopyReplyNotice& copy) { parameterArea_.Apply(copy); },
                   [this](const CommandRefusedNotice& refused) {
                       if (ui::ControlUI* status = Find("StatusText"))
                           status->SetText(CommandRefusedText(refused, Context().GetLanguage()));
                   },
                   [this](const LinkLostNotice& lost) { LinkLost(lost); },
                   [this](const LinkWarningNotice& warning) {
                       // Told once per station by the link; the status bar keeps it in view.
                       if (ui::ControlUI* status = Find("StatusText"))
                           status->SetText(LinkWarningText(
                               warning, Context().GetLanguage() == kLanguageChinese));
                   },
                   [this](const LinkTextNotice& text) { ShowLinkText(text); },
               },
               notice);
}

void MainFrameController::ShowLinkText(const LinkTextNotice& text) {
    // One box per burst: the burst's others arrive while it is on screen or soon after.
    const auto now = clock_();
    const bool inBurst =
        linkTextSeenAt_ != Clock::time_point{} && now - linkTextSeenAt_ < kLinkTextQuietTime;
    linkTextSeenAt_ = now;
    if (showingLinkText_ || inBurst) return;
    showingLinkText_ = true;
    shell_.ShowText(text.text, text.caption);
    showingLinkText_ = false;
    linkTextSeenAt_ = clock_();
}

bool MainFrameController::HandleOwnMessage(uint32_t id, uintptr_t, intptr_t lParam) {
    switch (id) {
        case UM_SWITCH_LANGUAGE:
            language_->Switch();
            return true;
        case UM_REMOVE_ALL_DEVICES:
            RemoveAllDevices();
            return true;
        case UM_REMOVE_DEVICE:
            RemoveDevice(reinterpret_cast<ui::ControlUI*>(lParam));
            return true;
        case UM_SEARCH_BUS:
            shell_.OpenBusSearch();
            return true;
        case UM_OPEN_DEVICE_MANAGER: {
            // The message was posted: only a card that is still one of the bus view's.
            auto* card = reinterpret_cast<ui::ControlUI*>(lParam);
            if (netBus_ && card && netBus_->GetItemIndex(card) >= kBusViewFixedChildren)
                shell_.OpenDeviceManager(card);
            return true;
        }
        default:
            return false;
    }
}

// --- operations -----------------------------------------------------------------------------

bool MainFrameController::CheckLinksClosed(UsbOpenText usbText) {
    if (shell_.IsRs485Open()) {
        shell_.ShowMessage(kTextSerialOpen);
        return false;
    }
    if (shell_.IsCanOpen()) {
        shell_.ShowMessage(kTextCanOrUsbOpen);
        return false;
    }
    if (shell_.IsUsbOpen()) {
        shell_.ShowMessage(usbText == UsbOpenText::Usb ? kTextUsbOpen : kTextCanOrUsbOpen);
        return false;
    }
    return true;
}

void MainFrameController::Exit() {
    if (CheckLinksClosed()) shell_.PostQuit(0);
}

void MainFrameController::SwitchTab(int index) {
    auto* tabs = dynamic_cast<ui::TabLayoutUI*>(Find("switch"));
    if (!tabs || tabs->GetCurSel() == index) return;
    if (!tabs->SelectItem(index)) return;
    shownPage_ = index;
    if (pageShown_) pageShown_();
    const bool fileCommands = index == kPageParameters;
    if (ui::ControlUI* c = Find("OpenDataBase")) c->SetEnabled(fileCommands);
    if (ui::ControlUI* c = Find("SaveParameters")) c->SetEnabled(fileCommands);
}

void MainFrameController::SwitchFont() {
    const int id =
        manager_.GetDefaultFont().size > kFontSwitchSize ? kNormalSkinFont : kLargeSkinFont;
    const ui::FontInfo* font = manager_.GetFont(id);
    if (!font) return;
    manager_.SetDefaultFont(*font);
    if (ui::ControlUI* root = manager_.GetRoot()) root->NeedUpdate();
}

void MainFrameController::RenumberDeviceCards() {
    if (!netBus_) return;
    char text[32];
    for (int i = kBusViewFixedChildren; i < netBus_->GetCount(); ++i) {
        auto* card = dynamic_cast<ui::ContainerUI*>(netBus_->GetItemAt(i));
        if (!card) continue;
        ui::ControlUI* count = card->GetItemAt(kCardCountChild);
        if (!count || count->GetName() != "CurrentCount") continue;
        std::snprintf(text, sizeof text, "-  %d  -", i - 1);
        count->SetText(text);
    }
}

void MainFrameController::RemoveAllDevices() {
    if (!CheckLinksClosed()) return;
    AppContext& ctx = Context();
    {
        // The services walk the device list under its lock; nothing goes while they do.
        std::lock_guard<std::recursive_mutex> lock(ctx.DeviceListLock());
        if (netBus_) {
            while (netBus_->GetCount() > kBusViewFixedChildren) {
                netBus_->RemoveAt(kBusViewFixedChildren);
                netBus_->NeedUpdate();
            }
        }
        ctx.ClearDevices();
        if (auto* area = dynamic_cast<MonitorNet*>(monitorNet_)) {
            area->ClearMonitorArea();  // its groups leave the monitor service's model too
        } else if (monitorNet_) {
            while (monitorNet_->GetCount() > kMonitorAreaGroupsFrom)
                monitorNet_->RemoveAt(kMonitorAreaGroupsFrom);
            monitorNet_->NeedUpdate();
        }
    }
    // The parameter page goes with its device (outside the lock: the page pauses the
    // parameter service, which takes the lock to store values).
    parameterArea_.DeviceGone(-1);
}

void MainFrameController::RemoveDevice(ui::ControlUI* card) {
    if (!CheckLinksClosed(UsbOpenText::Usb)) return;
    // The message was posted: act only on a card that is still one of the bus view's.
    if (!netBus_ || !card || netBus_->GetItemIndex(card) < kBusViewFixedChildren) return;
    AppContext& ctx = Context();
    // The card's own station (the current device may be another one).
    const ZMT_Inventer* device = AsDeviceCard(card);
    const int address = device ? device->MacAddress() : ctx.CurrentDeviceAddress();
    {
        std::lock_guard<std::recursive_mutex> lock(ctx.DeviceListLock());
        netBus_->Remove(card);
        netBus_->NeedUpdate();
        ctx.RemoveDeviceAt(address);
        // The group leaves the monitor service's model with it.
        auto* area = dynamic_cast<MonitorNet*>(monitorNet_);
        if (!(area && area->RemoveMonitorGroup(address)) && monitorNet_) {
            for (int i = kMonitorAreaGroupsFrom; i < monitorNet_->GetCount(); ++i) {
                ui::ControlUI* group = monitorNet_->GetItemAt(i);
                if (group && static_cast<int>(group->GetRegisterAddr()) == address) {
                    monitorNet_->RemoveAt(i);
                    monitorNet_->NeedUpdate();
                    break;
                }
            }
        }
    }
    parameterArea_.DeviceGone(address);
    RenumberDeviceCards();
}

void MainFrameController::StationMoved(int from, int to) {
    if (from == to) return;
    if (auto* area = dynamic_cast<MonitorNet*>(monitorNet_)) area->MoveMonitorGroup(from, to);
    parameterArea_.StationMoved(static_cast<uint32_t>(from), static_cast<uint32_t>(to));
}

void AttachParameterArea(MainFrameController& controller, zmt::ParameterArea& area) {
    for (const zmt::ParameterArea::NamedCommand& c : zmt::ParameterArea::Commands()) {
        const std::string type = c.type;
        controller.SetCommand(c.name, type,
                              [&area, type](ui::ControlUI* sender) { area.Handle(type, sender); });
    }
    controller.SetParameterRowCommand(area.RowCommands());
    controller.SetKillFocusCommand([&area](ui::ControlUI* sender) { area.OnKillFocus(sender); });
    controller.ParameterArea().SetNoticeSink(
        [&area](const ParameterValueNotice& notice) { area.ApplyReply(notice); });
    controller.ParameterArea().SetCopyNoticeSink(
        [&area](const CopyReplyNotice& notice) { area.ApplyCopyReply(notice); });
    controller.ParameterArea().SetListRebuiltHook([&area] { area.ListRebuilt(); });
    controller.ParameterArea().SetDeviceSinks(
        [&area](int station) { area.CloseForDevice(station); },
        [&area](uint32_t from, uint32_t to) { area.MoveStation(from, to); });
    controller.ParameterArea().SetLinkLostSink([&area] { return area.LinkLost(); });
}

// --- connecting -------------------------------------------------------------------------------

bool MainFrameController::CurrentCardConnected() const {
    switch (Context().GetCommCardType()) {
        case kCardRs485:
            return shell_.IsRs485Open();
        case kCardCan:
            return shell_.IsCanOpen();
        case kCardUsb:
            return shell_.IsUsbOpen();
        default:
            return false;
    }
}

void MainFrameController::ShowCardType() {
    const char* name = "RS-485";
    switch (Context().GetCommCardType()) {
        case kCardCan:
            name = "CAN";
            break;
        case kCardUsb:
            name = "USB";
            break;
        default:
            break;
    }
    // The communication card of the bus view and of the monitor view.
    for (const char* labelName : {"BusCardLabel", "MonitorCardLabel"}) {
        ui::ControlUI* label = Find(labelName);
        if (label && label->GetText() != name) label->SetText(name);
    }
}

void MainFrameController::OpenNetSettings() {
    // 1. Not while a card is connected.
    const int type = Context().GetCommCardType();
    if (CurrentCardConnected()) {
        shell_.ShowMessage(type == kCardCan ? kTextCanOrUsbOpen : kTextSerialOpen);
        return;
    }
    // 2. The window for the current card type, modally.
    shell_.OpenNetSettings();
}

void MainFrameController::ConnectDevice() {
    AppContext& ctx = Context();
    // 1. Nothing to connect to.
    if (ctx.Devices().empty()) {
        shell_.ShowMessage(kTextProjectHasNoDevice);
        return;
    }
    const int type = ctx.GetCommCardType();
    switch (type) {
        case kCardCan: {
            // 2. CAN: the settings' adapter type and bit rate are chosen before the open; an
            //    adapter that does not open says why.
            ZMT_CanlinkCard* card = ctx.CanCard();
            if (card) card->ApplySettings();
            if (!card || !card->Open()) {
                shell_.ShowMessageWithDetail(kTextCanOrUsbNotOpen,
                                             card ? card->LastError() : std::string());
                return;
            }
            break;
        }
        case kCardUsb: {
            // 4. USB; a device that does not open says why (not plugged in, no permission:
            //    then the udev rule to install).
            ZMT_USBCard* card = ctx.UsbCard();
            if (!card || !card->Open()) {
                shell_.ShowMessageWithDetail(kTextUsbOpenFailed,
                                             card ? card->LastError() : std::string());
                return;
            }
            break;
        }
        default: {
            // 3. RS-485; a port that does not open says why (missing, busy, permission).
            ZMT_485NetCard* card = ctx.Rs485Card();
            if (!card || !card->Open()) {
                shell_.ShowMessageWithDetail(kTextSerialNotOpen,
                                             card ? card->LastError() : std::string());
                return;
            }
            break;
        }
    }
    // 5. The buttons.
    if (ui::ControlUI* c = Find("ConnectDevice")) c->SetEnabled(false);
    if (ui::ControlUI* c = Find("DisConnectDevice")) c->SetEnabled(true);
    // 6. The online scan, from the first card on, over the link just opened; its probes wait
    //    in the bus view's probe queue. Over USB no probe goes out: the bars show what the
    //    answers to other requests tell.
    auto* view = dynamic_cast<NetBus*>(netBus_);
    scan_ = std::make_unique<OnlineScan>(
        ctx.RequestQueue(),
        [this, type] {
            if (type == kCardUsb) return true;
            if (type == kCardCan) {
                ZMT_CanlinkCard* card = Context().CanCard();
                return !card || card->LinkBusy();
            }
            ZMT_485NetCard* card = Context().Rs485Card();
            return !card || card->LinkBusy();
        },
        view ? &view->ProbeQueue() : nullptr);
    scan_->Reset();
    if (netBus_) {
        manager_.SetTimer(netBus_, kScanTimerId,
                          type == kCardCan ? kScanPeriodCanMs : kScanPeriodRs485Ms);
    }
}

void MainFrameController::ShowLineStatistics(NetBus& view) {
    AppContext& ctx = Context();
    const LineStats& stats = ctx.Bus().Stats();
    ShowCardStatistics(view, stats, ctx.GetLanguage());
    ui::ControlUI* status = Find("LineStatsText");
    const int current = ctx.CurrentDeviceAddress();
    if (!status || current < 0 || !stats.Asked(static_cast<uint32_t>(current))) return;
    const auto station = static_cast<uint32_t>(current);
    const std::string text = StationStatsText(station, stats.Snapshot(station), ctx.GetLanguage());
    if (status->GetText() != text) status->SetText(text);
}

void MainFrameController::DisconnectDevice() {
    AppContext& ctx = Context();
    // 1. Not while a parameter operation runs.
    if (ui::ControlUI* read = Find("ReadAllParam"); read && !read->IsEnabled()) {
        shell_.ShowMessage(kTextTransferRunning);
        return;
    }
    // 2. Nothing connected.
    const int type = ctx.GetCommCardType();
    if (!CurrentCardConnected()) {
        shell_.ShowMessage(type == kCardRs485 ? kTextSerialNotOpen : kTextCanOrUsbNotOpen);
        return;
    }
    // 3. Close; a card that fails to close keeps its link and the buttons.
    bool closed = false;
    if (type == kCardRs485) {
        ZMT_485NetCard* card = ctx.Rs485Card();
        closed = card && card->Close();
    } else if (type == kCardCan) {
        ZMT_CanlinkCard* card = ctx.CanCard();
        closed = card && card->Close();
    } else if (type == kCardUsb) {
        ZMT_USBCard* card = ctx.UsbCard();
        closed = card && card->Close();
    }
    if (closed) {
        if (ui::ControlUI* c = Find("DisConnectDevice")) c->SetEnabled(false);
        if (ui::ControlUI* c = Find("ConnectDevice")) c->SetEnabled(true);
    }
    // 4. The bus view's timers.
    if (netBus_) manager_.KillTimer(netBus_);
    // 5. Nothing answers a closed link: every card shows offline, no probe stays queued.
    if (closed && scanCards_) {
        for (int i = 0; i < scanCards_->Count(); ++i) {
            scanCards_->SetOnlineFlag(i, 0);
            if (scanCards_->IsInverter(i)) scanCards_->ShowOnline(i, false);
        }
    }
    if (closed && scan_) scan_->Reset();
}

void MainFrameController::SetSearching(bool searching) {
    searching_ = searching;
    if (searching || !lostDuringSearch_) return;
    const LinkLostNotice lost = *lostDuringSearch_;
    lostDuringSearch_.reset();
    LinkLost(lost);
}

void MainFrameController::LinkLost(const LinkLostNotice& lost) {
    // A link closed meanwhile (or of a card type no longer selected) needs nothing.
    AppContext& ctx = Context();
    if (lost.cardType != ctx.GetCommCardType() || !CurrentCardConnected()) return;
    // A bus search still holds the link: it ends at once (every request is answered as not
    // sent), and the link is closed then.
    if (searching_) {
        lostDuringSearch_ = lost;
        return;
    }
    // 1. Disconnect as the command does, whatever runs: the link answered every request it
    //    held as not sent, and a batch running ends now.
    bool closed = false;
    if (lost.cardType == kCardRs485) {
        if (ZMT_485NetCard* card = ctx.Rs485Card()) closed = card->Close();
    } else if (lost.cardType == kCardCan) {
        if (ZMT_CanlinkCard* card = ctx.CanCard()) closed = card->Close();
    } else if (ZMT_USBCard* card = ctx.UsbCard()) {
        closed = card->Close();
    }
    if (closed) {
        if (ui::ControlUI* c = Find("DisConnectDevice")) c->SetEnabled(false);
        if (ui::ControlUI* c = Find("ConnectDevice")) c->SetEnabled(true);
        if (netBus_) manager_.KillTimer(netBus_);
        if (scanCards_) {
            for (int i = 0; i < scanCards_->Count(); ++i) {
                scanCards_->SetOnlineFlag(i, 0);
                if (scanCards_->IsInverter(i)) scanCards_->ShowOnline(i, false);
            }
        }
        if (scan_) scan_->Reset();
    }
    const std::string batch = parameterArea_.LinkLost();
    // 2. Say why, once: the status bar keeps it in view, the box names the device.
    std::string status = Context().MessageText(kTextLinkLost) + " " + lost.reason;
    if (!batch.empty()) status += " (" + batch + ")";
    if (ui::ControlUI* s = Find("StatusText")) s->SetText(status);
    shell_.ShowMessageWithDetail(kTextLinkLost, lost.reason);
}

}  // namespace zmt
