/*
 * Routes the main window's notifications, posted messages and change notices to the controllers of
 * its areas. During layout, CreateControl records the bus view and monitor area as the tree
 * creates them. OnLayoutAttached then wires them to each other and to the link controller, once
 * the tree exists. Clicks, selections and text changes are looked up in a table of commands keyed
 * by notification type and control name, filled by InstallOwnCommands and AttachParameterArea.
 * shownPage_ tracks the tab shown and is read by the link controller's scan and by PageStation.
 * Removing devices happens under the project's device-list lock; the parameter area is told only
 * after that lock is released.
 */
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
#include "param/ParameterArea.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/ListUI.h"

namespace zmt {

namespace {

// Pages selected by the tab options.
struct TabPage {
    // Name of the option control whose select-changed notification picks the page.
    const char* option;
    // Index of the page in the "switch" tab layout.
    int page;
};
// InstallOwnCommands gives each of these options a SwitchTab command for its page.
constexpr TabPage kTabPages[] = {
    {"hallswitch", kPageBusView},
    {"paramterArea", kPageParameters},
    {"MonitorArea", kPageMonitor},
    {"ShowWaveArea", kPageScope},
};

// The font switch: a default font larger than this switches to skin font 1, else 0.
constexpr int kFontSwitchSize = 17;
// Skin font ids: 0 is the large font and 1 the normal one, so each click flips between them.
constexpr int kLargeSkinFont = 0;
constexpr int kNormalSkinFont = 1;

// Joins the notification type and control name with a colon, so one name can hold a separate
// command for each type: type "t", name "n" gives "t:n".
std::string CommandKey(std::string_view type, std::string_view name) {
    std::string key(type);
    key += ':';
    key += name;
    return key;
}

}  // namespace

// With a null context, every lookup goes to the global App(). The project and language helpers are
// built here, so Context() must already answer.
MainFrameController::MainFrameController(ui::PaintManager& manager, MainFrameShell& shell,
                                         AppContext* context)
    : manager_(manager),
      shell_(shell),
      context_(context),
      bus_(context ? context->Project() : App().Project()),
      projects_(std::make_unique<ProjectCommands>(*this, Context())),
      language_(std::make_unique<LanguageSwitch>(*this, Context())) {
    // Commands are in place before the first notification arrives. The page-station callback holds
    // `this`, which owns links_.
    InstallOwnCommands();
    links_.SetPageStation([this] { return PageStation(); });
}

// Answers the station whose statistics the status bar shows. For example, on the parameter page
// with no device open (address 0), it falls back to the current device.
int MainFrameController::PageStation() const {
    ProjectState& project = Context().Project();
    const int current = project.CurrentDeviceAddress();
    switch (shownPage_.load()) {
        case kPageParameters: {
            // The station whose parameters the page shows (0: none open).
            const int shown = project.GetParamAreaAddress();
            return shown > 0 ? shown : current;
        }
        case kPageMonitor: {
            // The current device when it is monitored, else the first group's station.
            auto* area = dynamic_cast<MonitorNet*>(monitorNet_);
            // If the monitor area is not a MonitorNet, or it already watches the current device,
            // the current device is the answer.
            if (!area || area->IsMonitored(current)) return current;
            // Otherwise the first group's register address names its station; with no group, the
            // current device.
            if (area->GetCount() > kMonitorAreaGroupsFrom)
                return static_cast<int>(area->GetItemAt(kMonitorAreaGroupsFrom)->GetRegisterAddr());
            return current;
        }
        default:
            return current;
    }
}

MainFrameController::~MainFrameController() = default;

// Every other method reaches the context only through here.
AppContext& MainFrameController::Context() const {
    return context_ ? *context_ : App();
}

// --- control factory ----------------------------------------------------------------------

std::unique_ptr<ui::ControlUI> MainFrameController::CreateControl(std::string_view elementName) {
    // Element names match without regard to case. Ownership of the view passes to the tree;
    // netBus_ only points at it.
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
    // These pointers are cached for OnClick's comparisons; each stays null if the layout lacks
    // that button.
    closeBtn_ = Find("closebtn");
    maxBtn_ = Find("maxbtn");
    restoreBtn_ = Find("restorebtn");
    minBtn_ = Find("minbtn");
    if (ui::ControlUI* c = Find("ConnectDevice"))
        c->SetText(Context().MessageText(kTextConnectCaption));
    // The monitor texts come from the context's message texts in the current language. The area
    // exists only if the layout created a MonitorNet.
    if (MonitorNet* area = monitorArea_.Area()) {
        AppContext& ctx = Context();
        MonitorGroupTexts texts;
        texts.alarmCaption = ctx.MessageText(kTextAlarmCaption);
        texts.writeCaption = ctx.MessageText(kTextWriteButton);
        texts.settingNotRead = ctx.MessageText(kTextSettingNotRead);
        texts.settingReadFailed = ctx.MessageText(kTextSettingReadFailed);
        texts.noAnswer = ctx.MessageText(kTextReplyNoAnswer);
        texts.refused = ctx.MessageText(kTextReplyRefused);
        texts.cancelled = ctx.MessageText(kTextReplyCancelled);
        texts.notSent = ctx.MessageText(kTextReplyNotSent);
        area->SetTexts(std::move(texts));
    }
    if (ui::ControlUI* c = Find("DisConnectDevice"))
        c->SetText(Context().MessageText(kTextDisconnectCaption));
    // monitorNet_ may be null when the layout has no monitor area.
    bus_.SetMonitorArea(monitorNet_);
    // The bus view's scan, probe queue and card texts are attached only if the view really is a
    // NetBus.
    if (auto* view = dynamic_cast<NetBus*>(netBus_)) {
        view->SetMonitorArea(monitorNet_);
        links_.AttachBusView(*view);
    }
    // Starts shownPage_ from the tab layout's first selection, so the scan and PageStation see the
    // right page before any tab switch.
    if (auto* tabs = dynamic_cast<ui::TabLayoutUI*>(Find("switch"))) {
        shownPage_ = tabs->GetCurSel();
    }
}

// --- commands -------------------------------------------------------------------------------

void MainFrameController::SetCommand(const std::string& name, std::string_view type,
                                     Command command) {
    // A later command for the same type and name replaces the earlier one; AttachParameterArea
    // relies on this for the names it registers.
    commands_[CommandKey(type, name)] = std::move(command);
}

void MainFrameController::InstallOwnCommands() {
    // "maxbtn" and "restorebtn" get a do-nothing command, so a lookup by name finds something and
    // still does nothing.
    const Command nothing = [](ui::ControlUI*) {};
    SetCommand("closebtn", ui::notify::kClick, [this](ui::ControlUI*) { Exit(); });
    SetCommand("ExitApp", ui::notify::kClick, [this](ui::ControlUI*) { Exit(); });
    SetCommand("minbtn", ui::notify::kClick, [this](ui::ControlUI*) { shell_.Minimize(); });
    SetCommand("maxbtn", ui::notify::kClick, nothing);
    SetCommand("restorebtn", ui::notify::kClick, nothing);
    // Unlike "closebtn" and "ExitApp", "quitbtn" quits without checking for open links.
    SetCommand("quitbtn", ui::notify::kClick, [this](ui::ControlUI*) { shell_.PostQuit(0); });
    SetCommand("fontswitch", ui::notify::kClick, [this](ui::ControlUI*) { SwitchFont(); });
    SetCommand("NewProject", ui::notify::kClick,
               [this](ui::ControlUI*) { projects_->NewProject(); });
    SetCommand("SaveProject", ui::notify::kClick,
               [this](ui::ControlUI*) { projects_->SaveProject(); });
    SetCommand("LoadProject", ui::notify::kClick,
               [this](ui::ControlUI*) { projects_->LoadProject(); });
    // RunControl() is called on each use, so a command always gets a fresh environment built from
    // the current context.
    monitorArea_.SetRunControlCommand([this](InventerMonitorGroup& group, int record) {
        SendRunCommand(group, record, RunControl());
    });
    monitorArea_.SetSettingRowWriteCommand(
        [this](InventerMonitorGroup& group, MonitorListElement& row) {
            WriteSettingRow(group, row, RunControl());
        });
    SetCommand("485NetCard", ui::notify::kClick,
               [this](ui::ControlUI*) { links_.OpenNetSettings(); });
    SetCommand("ConnectDevice", ui::notify::kClick,
               [this](ui::ControlUI*) { links_.ConnectDevice(); });
    SetCommand("DisConnectDevice", ui::notify::kClick,
               [this](ui::ControlUI*) { links_.DisconnectDevice(); });
    // The page is captured by value, so each option's lambda keeps its own index.
    for (const TabPage& tab : kTabPages) {
        const int page = tab.page;
        SetCommand(tab.option, ui::notify::kSelectChanged,
                   [this, page](ui::ControlUI*) { SwitchTab(page); });
    }
}

void MainFrameController::RunNamedCommand(ui::ControlUI* sender, std::string_view type) {
    // `sender` must not be null; Notify checks this. A missing key or an empty command does
    // nothing.
    auto it = commands_.find(CommandKey(type, sender->GetName()));
    if (it != commands_.end() && it->second) it->second(sender);
}

// The lambdas capture `this` and the context by reference, so the environment must not outlive
// either.
RunControlEnv MainFrameController::RunControl() {
    AppContext& ctx = Context();
    RunControlEnv env;
    env.project = &ctx.Project();
    env.priorityQueue = ctx.Bus().PriorityRequestQueue();
    env.linkClosedText = [this] { return links_.LinkClosedText(); };
    // Answers false when no link thread is active; otherwise the queued requests are cancelled
    // with the cancelled code.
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
    env.text = [&ctx](int n) { return ctx.MessageText(n); };
    return env;
}

void MainFrameController::Notify(ui::Notification& msg) {
    ui::ControlUI* sender = msg.sender;
    // Window init is handled before the sender check; it sets up the link buttons and card labels
    // once.
    if (msg.type == ui::notify::kWindowInit) {
        // No link is open yet.
        if (ui::ControlUI* c = Find("DisConnectDevice")) c->SetEnabled(false);
        links_.ShowCardType();
        return;
    }
    if (!sender) return;
    // Each click is followed by a card-type refresh, since a click may have changed the medium.
    if (msg.type == ui::notify::kClick) {
        OnClick(sender);
        // The settings, a project or the wizard may have chosen another card type.
        links_.ShowCardType();
    } else if (msg.type == ui::notify::kSelectChanged) {
        // A checkbox with no parent gets no select-changed command.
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
        // Set by AttachParameterArea; until then, losing focus outside setting rows does nothing.
        if (killFocusCommand_) killFocusCommand_(sender);
    } else if (msg.type == ui::notify::kSetFocus) {
        if (dynamic_cast<MonitorListElement*>(sender->GetParent())) SettingFieldFocused(sender);
    } else if (msg.type == ui::notify::kTextChanged) {
        // Typed into a setting row's field: the user's value from now on.
        if (dynamic_cast<MonitorListElement*>(sender->GetParent())) {
            SettingFieldTyped(sender);
            return;
        }
        RunNamedCommand(sender, ui::notify::kTextChanged);
    } else if (msg.type == ui::notify::kTimer && msg.wParam == kStatusStatsTimerId &&
               sender->GetName() == "LineStatsText") {
        // Only the statistics timer on "LineStatsText" is served here; the name check keeps
        // another control's timer with the same id from refreshing the status bar.
        links_.ShowStatusStatistics();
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
    // Max and restore are ignored here.
    if (sender == maxBtn_ || sender == restoreBtn_) return;
    // A control built with its command (the buttons of rows and groups) runs that; the
    // layout's own controls run theirs by name.
    if (const ui::ControlUI::ClickHandler& handler = sender->GetClickHandler()) {
        // A control's own click handler takes priority over any command registered for its name.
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
// Deduction guide: lets NoticeHandlers{...} take its base types from the lambdas given.
template <class... Fs>
NoticeHandlers(Fs...) -> NoticeHandlers<Fs...>;

void MainFrameController::ApplyNotice(const ChangeNotice& notice) {
    std::visit(NoticeHandlers{
                   [this](const StationHeardNotice& heard) {
                       bus_.Apply(heard);
                       links_.StationHeard(heard);
                   },
                   [this](const StationSilentNotice& silent) { links_.StationSilent(silent); },
                   [this](const ParameterValueNotice& value) { parameterArea_.Apply(value); },
                   [this](const MonitorRowNotice& row) {
                       // A cleared fault goes to FaultCleared and not to the monitor area; every
                       // other row notice goes to the monitor area.
                       if (row.kind == MonitorRowNotice::Kind::FaultCleared)
                           FaultCleared(row.station);
                       else
                           monitorArea_.Apply(row);
                   },
                   [this](const SamplingNotice& sampling) { samplingArea_.Apply(sampling); },
                   [this](const CopyReplyNotice& copy) { parameterArea_.Apply(copy); },
                   [this](const CommandRefusedNotice& refused) {
                       ui::ControlUI* status = Find("StatusText");
                       if (!status) return;
                       // For active-fault refusals, faultTold_ keeps the exact text shown, so
                       // FaultCleared can recognise it later.
                       status->SetText(CommandRefusedText(refused, Context().GetLanguage()));
                       // A refusal for an active fault is told while the fault holds.
                       if (refused.exceptionCode == kExceptionFaultActive)
                           faultTold_[refused.station] = status->GetText();
                   },
                   [this](const LinkLostNotice& lost) { links_.LinkLost(lost); },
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

// A station with no refusal on record is left alone.
void MainFrameController::FaultCleared(uint32_t station) {
    auto told = faultTold_.find(station);
    if (told == faultTold_.end()) return;
    // The status bar is cleared only while it still tells that refusal.
    ui::ControlUI* status = Find("StatusText");
    // If another message has replaced the refusal since, the status bar keeps that message; the
    // record is dropped either way.
    if (status && status->GetText() == told->second) status->SetText(std::string());
    faultTold_.erase(told);
}

// If ShowText dispatches more notices before it returns, showingLinkText_ drops them.
void MainFrameController::ShowLinkText(const LinkTextNotice& text) {
    // One box per burst: the burst's others arrive while it is on screen or soon after.
    const auto now = clock_();
    // A default time_point means no notice has been seen yet. With a quiet time Q, a notice within
    // Q of the last one is dropped.
    const bool inBurst =
        linkTextSeenAt_ != Clock::time_point{} && now - linkTextSeenAt_ < kLinkTextQuietTime;
    // Dropped notices also move the mark, so a steady stream keeps counting as one burst.
    linkTextSeenAt_ = now;
    if (showingLinkText_ || inBurst) return;
    showingLinkText_ = true;
    shell_.ShowText(text.text, text.caption);
    showingLinkText_ = false;
    // The mark restarts when the box closes, so notices arriving within Q after closing are
    // dropped too.
    linkTextSeenAt_ = clock_();
}

// For the remove and device-manager messages, lParam carries the card's pointer.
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
            // A card whose index is below the fixed children is no longer one of the bus view's
            // cards, and nothing is opened.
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
    return links_.CheckLinksClosed(usbText);
}

// Quits only once every link is closed; otherwise the guard has already shown its message.
void MainFrameController::Exit() {
    if (CheckLinksClosed()) shell_.PostQuit(0);
}

void MainFrameController::SwitchTab(int index) {
    auto* tabs = dynamic_cast<ui::TabLayoutUI*>(Find("switch"));
    // Nothing happens if the page is already shown or the tab layout is missing.
    if (!tabs || tabs->GetCurSel() == index) return;
    if (!tabs->SelectItem(index)) return;
    // shownPage_ changes only after the tab layout accepted the selection.
    shownPage_ = index;
    // The monitor page shown again: its setting fields take the drives' values afresh.
    if (index == kPageMonitor) {
        if (MonitorNet* area = monitorArea_.Area(); area && area->Model())
            area->Model()->ReadSettingsAgain();
    }
    if (pageShown_) pageShown_();
    // The statistics are the new page's station's.
    links_.ShowStatusStatistics();
    // "OpenDataBase" and "SaveParameters" are enabled only on the parameter page.
    const bool fileCommands = index == kPageParameters;
    if (ui::ControlUI* c = Find("OpenDataBase")) c->SetEnabled(fileCommands);
    if (ui::ControlUI* c = Find("SaveParameters")) c->SetEnabled(fileCommands);
}

void MainFrameController::SwitchFont() {
    // For example, a default size of 18 is over 17 and picks font 1; a size of 14 picks font 0.
    const int id =
        manager_.GetDefaultFont().size > kFontSwitchSize ? kNormalSkinFont : kLargeSkinFont;
    const ui::FontInfo* font = manager_.GetFont(id);
    // If the skin lacks that font, the switch does nothing.
    if (!font) return;
    manager_.SetDefaultFont(*font);
    if (ui::ControlUI* root = manager_.GetRoot()) {
        // List widths and monitor groups are refitted before the root redraws, so the new text
        // widths count.
        ui::FitListsToText(*root);  // texts of the default font are wider or narrower now
        if (auto* area = dynamic_cast<MonitorNet*>(monitorNet_)) area->FitGroupsToText();
        root->NeedUpdate();
    }
}

void MainFrameController::RenumberDeviceCards() {
    if (!netBus_) return;
    char text[32];
    for (int i = kBusViewFixedChildren; i < netBus_->GetCount(); ++i) {
        auto* card = dynamic_cast<ui::ContainerUI*>(netBus_->GetItemAt(i));
        if (!card) continue;
        ui::ControlUI* count = card->GetItemAt(kCardCountChild);
        if (!count || count->GetName() != "CurrentCount") continue;
        // The card at child index i shows i - 1: the card at index 3 reads "-  2  -". Children
        // that are not containers, or whose count child is not "CurrentCount", are skipped.
        std::snprintf(text, sizeof text, "-  %d  -", i - 1);
        count->SetText(text);
    }
}

void MainFrameController::RemoveAllDevices() {
    // No removal while any link is open.
    if (!CheckLinksClosed()) return;
    AppContext& ctx = Context();
    {
        // The services walk the device list under its lock; nothing goes while they do.
        std::lock_guard<std::recursive_mutex> lock(ctx.Project().DeviceListLock());
        if (netBus_) {
            // Removing at the first card index each time takes the cards one by one and leaves the
            // fixed children in place.
            while (netBus_->GetCount() > kBusViewFixedChildren) {
                netBus_->RemoveAt(kBusViewFixedChildren);
                netBus_->NeedUpdate();
            }
        }
        ctx.Project().ClearDevices();
        // A MonitorNet clears its groups itself. For any other container, the children from the
        // first group index on are removed directly.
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

// Removal needs every link closed, and the USB open-link text is the one shown.
void MainFrameController::RemoveDevice(ui::ControlUI* card) {
    if (!CheckLinksClosed(UsbOpenText::Usb)) return;
    // The message was posted: act only on a card that is still one of the bus view's.
    if (!netBus_ || !card || netBus_->GetItemIndex(card) < kBusViewFixedChildren) return;
    AppContext& ctx = Context();
    // The card's own station (the current device may be another one).
    const ZMT_Inventer* device = AsDeviceCard(card);
    // If the card is not a device card, the current device's address is used.
    const int address = device ? device->MacAddress() : ctx.Project().CurrentDeviceAddress();
    {
        std::lock_guard<std::recursive_mutex> lock(ctx.Project().DeviceListLock());
        netBus_->Remove(card);
        netBus_->NeedUpdate();
        ctx.Project().RemoveDeviceAt(address);
        // The group leaves the monitor service's model with it.
        auto* area = dynamic_cast<MonitorNet*>(monitorNet_);
        // Falls back to searching the monitor groups by register address if the area is not a
        // MonitorNet or did not remove a group for this address; only the first match is removed.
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
    // Outside the lock for the same reason as in RemoveAllDevices.
    parameterArea_.DeviceGone(address);
    // The remaining cards are renumbered so their counts stay consecutive.
    RenumberDeviceCards();
}

void MainFrameController::StationMoved(int from, int to) {
    // A move to the same station changes nothing.
    if (from == to) return;
    if (auto* area = dynamic_cast<MonitorNet*>(monitorNet_)) area->MoveMonitorGroup(from, to);
    parameterArea_.StationMoved(static_cast<uint32_t>(from), static_cast<uint32_t>(to));
}

// Connects a parameter area to the controller's commands, focus handling and notices. Every lambda
// holds a reference to `area`, so the area must outlive the controller.
void AttachParameterArea(MainFrameController& controller, zmt::ParameterArea& area) {
    for (const zmt::ParameterArea::NamedCommand& c : zmt::ParameterArea::Commands()) {
        // The type is copied into a string the lambda owns; the same string keys the command and
        // is passed to Handle.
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

}  // namespace zmt
