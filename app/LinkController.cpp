#include "app/LinkController.h"

#include "app/AppContext.h"
#include "app/BusViewAdapters.h"
#include "app/MainFrameController.h"
#include "comm/Link.h"
#include "data/TextNumbers.h"
#include "netview/DeviceCards.h"
#include "netview/NetBus.h"

namespace zmt {

namespace {
// The status bar's dot: an open link, a closed one.
constexpr ui::Color kLinkOpenColor = 0xFF3FBF6F;
constexpr ui::Color kLinkClosedColor = 0xFF8C99A6;
}  // namespace

LinkController::LinkController(ui::PaintManager& manager, MainFrameShell& shell,
                               AppContext& context, ParameterAreaController& parameters,
                               const std::atomic<int>& shownPage)
    : manager_(manager),
      shell_(shell),
      context_(context),
      parameters_(parameters),
      shownPage_(shownPage) {}

LinkController::~LinkController() = default;

bool MainFrameShell::IsLinkOpen(const Link& link) const {
    return link.IsOpen();
}

bool LinkController::IsOpen(const Link& link) const {
    return shell_.IsLinkOpen(link);
}

void LinkController::AttachBusView(NetBus& view) {
    view_ = &view;
    // The online scan runs while the bus view is the page shown and no oscilloscope run
    // samples: a run has the line to itself (probes would slow it, and their answers
    // would not count while it goes), so the scan stands still and the cards keep what
    // they showed until the run ends.
    if (!scanCards_) {
        ownScanCards_ = std::make_unique<BusViewScanCards>(view);
        scanCards_ = ownScanCards_.get();
    }
    view.SetScanTick([this, &view] {
        if (!scan_ || !scanCards_ || shownPage_.load() != kPageBusView || searching_ ||
            context_.Bus().WorkMode().Get() == ModeSampling)
            return;
        scan_->Tick(*scanCards_);
        // With the online bars, the line statistics of the cards.
        if (scan_->Phase() == kScanPhaseProbe) ShowLineStatistics(view);
    });
    view.SetStateTexts(
        {context_.MessageText(kTextCardOnline), context_.MessageText(kTextCardOffline),
         context_.MessageText(kTextCardNotConnected), context_.MessageText(kTextCardChecking),
         context_.MessageText(kTextCardFault)});
}

void LinkController::StationHeard(const StationHeardNotice& heard) {
    if (scanCards_) OnlineScan::StationHeard(*scanCards_, heard.station);
    // A notice that was on its way when the link closed says nothing of the drive now.
    if (view_ && CurrentCardConnected()) ShowStationAlarm(*view_, context_.Project(), heard);
}

void LinkController::StationSilent(const StationSilentNotice& silent) {
    if (scan_ && scanCards_ && CurrentCardConnected())
        scan_->StationSilent(*scanCards_, silent.station);
}

void LinkController::ShowCardsLinkClosed() {
    if (!view_) return;
    for (int i = 0; i < view_->CardCount(); ++i) {
        if (ZMT_Inventer* card = view_->CardAt(i)) {
            card->SetFault(0, {});
            card->ShowState(CardState::NotConnected);
        }
    }
}

void LinkController::ShowCardsChecking() {
    if (!view_) return;
    for (int i = 0; i < view_->CardCount(); ++i)
        if (ZMT_Inventer* card = view_->CardAt(i)) card->ShowState(CardState::Checking);
}

void LinkController::ShowLinkState() {
    const Link& link = context_.Links().Active();
    const bool open = IsOpen(link);
    const CommSettings& settings = context_.Links().Settings();
    const std::string text =
        LinkSettingsText(link.Medium(), settings) + " \xE2\x80\x94 " +
        context_.MessageText(open ? kTextLinkConnected : kTextLinkNotConnected);
    if (ui::ControlUI* label = Find("LinkText")) {
        label->SetText(text);  // as wide as its text: the status bar lays out anew
        label->SetToolTip(LinkDeviceText(link.Medium(), settings));
    }
    if (ui::ControlUI* dot = Find("LinkDot")) {
        const ui::Color color = open ? kLinkOpenColor : kLinkClosedColor;
        if (dot->GetBkColor() != color) dot->SetBkColor(color);
    }
}

bool LinkController::CurrentCardConnected() const {
    return IsOpen(context_.Links().Active());
}

bool LinkController::CheckLinksClosed(UsbOpenText usbText) {
    for (int i = 0; i < kMediaCount; ++i) {
        const Link& link = context_.Links().LinkAt(i);
        if (!IsOpen(link)) continue;
        const LinkMedium& medium = link.Medium();
        shell_.ShowMessage(usbText == UsbOpenText::Usb ? medium.openTextNamed : medium.openText);
        return false;
    }
    return true;
}

int LinkController::LinkClosedText() const {
    const Link& link = context_.Links().Active();
    return IsOpen(link) ? 0 : link.Medium().notOpenText;
}

void LinkController::ShowCardType() {
    const char* name = context_.Links().ActiveMedium().label;
    // The communication card of the bus view and of the monitor view.
    for (const char* labelName : {"BusCardLabel", "MonitorCardLabel"}) {
        ui::ControlUI* label = Find(labelName);
        if (label && label->GetText() != name) label->SetText(name);
    }
    // The settings may have changed with the card type: the status bar names them.
    ShowLinkState();
}

void LinkController::OpenNetSettings() {
    // 1. Not while a card is connected.
    if (CurrentCardConnected()) {
        shell_.ShowMessage(context_.Links().ActiveMedium().settingsRefusedText);
        return;
    }
    // 2. The window for the current card type, modally.
    shell_.OpenNetSettings();
}

void LinkController::ConnectDevice() {
    // 1. Nothing to connect to.
    if (context_.Project().Devices().empty()) {
        shell_.ShowMessage(kTextProjectHasNoDevice);
        return;
    }
    // 2. The link of the chosen medium, with the settings' choices (over CAN the adapter
    //    type and bit rate are taken before the open); a link that does not open says why
    //    (a port missing, busy or not permitted; an adapter or a device not there, or not
    //    permitted: then the udev rule to install).
    Link& link = context_.Links().Active();
    const LinkMedium& medium = link.Medium();
    link.ApplySettings();
    if (!link.Open()) {
        shell_.ShowMessageWithDetail(medium.openFailedText, link.LastError());
        return;
    }
    // 3. The buttons.
    if (ui::ControlUI* c = Find("ConnectDevice")) c->SetEnabled(false);
    if (ui::ControlUI* c = Find("DisConnectDevice")) c->SetEnabled(true);
    // 4. The online scan, from the first card on, over the link just opened; its probes wait
    //    in the bus view's probe queue. Over a medium without probes none goes out: the bars
    //    show what the answers to other requests tell. Every card checks its station anew.
    const bool probes = medium.probes;
    scan_ = std::make_unique<OnlineScan>(
        context_.Bus().RequestQueue(), [&link, probes] { return !probes || link.LinkBusy(); },
        view_ ? &view_->ProbeQueue() : nullptr);
    scan_->SetBlockProbes(medium.readsBlocks);
    scan_->Reset();
    ShowCardsChecking();
    if (view_) manager_.SetTimer(view_, kScanTimerId, medium.scanPeriodMs);
    // 5. The status bar: the link, and its statistics on every page.
    ShowLinkState();
    if (ui::ControlUI* stats = Find("LineStatsText"))
        manager_.SetTimer(stats, kStatusStatsTimerId, kStatusStatsPeriodMs);
}

void LinkController::ShowLineStatistics(NetBus& view) {
    ShowCardStatistics(view, context_.Bus().Stats(), context_.GetLanguage());
    ShowStatusStatistics();
}

void LinkController::ShowStatusStatistics() {
    ui::ControlUI* status = Find("LineStatsText");
    if (!status) return;
    const LineStats& stats = context_.Bus().Stats();
    const int page = pageStation_ ? pageStation_() : context_.Project().CurrentDeviceAddress();
    // A station never asked has nothing to show (the text of another would mislead).
    std::string text, full;
    if (page >= 0 && stats.Asked(static_cast<uint32_t>(page))) {
        const auto station = static_cast<uint32_t>(page);
        const StationStats s = stats.Snapshot(station);
        text = StationStatsShortText(station, s, context_.GetLanguage());
        full = StationStatsText(station, s, context_.GetLanguage());
    }
    status->SetText(text);  // as wide as its text: the status bar lays out anew
    if (status->GetToolTip() != full) status->SetToolTip(full);
}

void LinkController::Closed() {
    if (ui::ControlUI* c = Find("DisConnectDevice")) c->SetEnabled(false);
    if (ui::ControlUI* c = Find("ConnectDevice")) c->SetEnabled(true);
    if (view_) manager_.KillTimer(view_);
    // Nothing answers a closed link: every card says so, no probe stays queued.
    if (scanCards_) {
        for (int i = 0; i < scanCards_->Count(); ++i) {
            scanCards_->SetOnlineFlag(i, 0);
            if (scanCards_->IsInverter(i)) scanCards_->ShowOnline(i, false);
        }
    }
    ShowCardsLinkClosed();
    if (scan_) scan_->Reset();
    // The status bar: the link closed; the statistics stay as they were last.
    if (ui::ControlUI* stats = Find("LineStatsText")) {
        ShowStatusStatistics();
        manager_.KillTimer(stats, kStatusStatsTimerId);
    }
    ShowLinkState();
}

void LinkController::DisconnectDevice() {
    // 1. Not while a parameter operation runs.
    if (ui::ControlUI* read = Find("ReadAllParam"); read && !read->IsEnabled()) {
        shell_.ShowMessage(kTextTransferRunning);
        return;
    }
    // 2. Nothing connected.
    Link& link = context_.Links().Active();
    if (!IsOpen(link)) {
        shell_.ShowMessage(link.Medium().notOpenText);
        return;
    }
    // 3. Close; a card that fails to close keeps its link and the buttons, and the bus
    //    view's timers stop either way.
    if (link.Close()) {
        Closed();
    } else if (view_) {
        manager_.KillTimer(view_);
    }
}

void LinkController::SetSearching(bool searching) {
    searching_ = searching;
    if (searching || !lostDuringSearch_) return;
    const LinkLostNotice lost = *lostDuringSearch_;
    lostDuringSearch_.reset();
    LinkLost(lost);
}

void LinkController::LinkLost(const LinkLostNotice& lost) {
    // A link closed meanwhile (or of a medium no longer chosen) needs nothing.
    Link& link = context_.Links().Active();
    if (lost.cardType != link.Medium().cardType || !IsOpen(link)) return;
    // A bus search still holds the link: it ends at once (every request is answered as not
    // sent), and the link is closed then.
    if (searching_) {
        lostDuringSearch_ = lost;
        return;
    }
    // 1. Disconnect as the command does, whatever runs: the link answered every request it
    //    held as not sent, and a batch running ends now.
    if (link.Close()) Closed();
    const std::string batch = parameters_.LinkLost();
    // 2. Say why, once: the status bar keeps it in view, the box names the device.
    //    The device is named in no language; the English reason is for the logs.
    const std::string& device = lost.device.empty() ? lost.reason : lost.device;
    std::string status = context_.MessageText(kTextLinkLost) + " " + device;
    if (!batch.empty()) status += " (" + batch + ")";
    if (ui::ControlUI* s = Find("StatusText")) s->SetText(status);
    shell_.ShowMessageWithDetail(kTextLinkLost, device);
}

}  // namespace zmt
