#pragma once
// Connecting and disconnecting the main window's link, independent of the window system:
// "ConnectDevice", "DisConnectDevice" and "485NetCard" for the chosen medium, the online
// scan that runs while a link is connected, a link whose device went away by itself, the
// open-link guard, and the medium's name on the communication cards. It works with the
// active link through the Link interface and the medium's description (comm/Link.h), so
// it holds nothing of any one medium. The main window's controller owns one and hands it
// the commands, the notices and the bus view.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "comm/OnlineScan.h"
#include "core/ChangeNotice.h"
#include "ui/PaintManager.h"

namespace zmt {

class AppContext;
class Link;
class MainFrameShell;
class NetBus;
class ParameterAreaController;
enum class UsbOpenText;

// The status bar's statistics timer (on "LineStatsText") and its period.
inline constexpr int kStatusStatsTimerId = 1;
inline constexpr int kStatusStatsPeriodMs = 500;

class LinkController {
  public:
    // Everything handed in outlives the controller. `shownPage` is the page the main tab
    // layout shows (the scan runs on the bus view's page only).
    LinkController(ui::PaintManager& manager, MainFrameShell& shell, AppContext& context,
                   ParameterAreaController& parameters, const std::atomic<int>& shownPage);
    ~LinkController();
    LinkController(const LinkController&) = delete;
    LinkController& operator=(const LinkController&) = delete;

    // The bus view: its probe queue and scan timer, and (unless set before) its cards as the
    // online scan sees them. The scan ticks while the bus view is the page shown, no bus
    // search runs and no oscilloscope run samples.
    void AttachBusView(NetBus& view);
    // The bus view's device cards as the online scan sees them (null: nothing is probed).
    // Outlives the controller or is reset first.
    void SetScanCards(ScanCards* cards) { scanCards_ = cards; }
    ScanCards* Cards() const { return scanCards_; }

    // A station answered: its cards are online, and a read of its alarm code tells whether
    // the drive has tripped. A request to a station went unanswered: its cards go offline.
    void StationHeard(const StationHeardNotice& heard);
    void StationSilent(const StationSilentNotice& silent);

    // "485NetCard": the settings window, only while the chosen medium's link is closed.
    void OpenNetSettings();
    // "ConnectDevice" and "DisConnectDevice" for the chosen medium.
    void ConnectDevice();
    void DisconnectDevice();
    // The link's device went away by itself (unplugged): disconnect and tell the user.
    void LinkLost(const LinkLostNotice& lost);
    // Whether the chosen medium's link is connected.
    bool CurrentCardConnected() const;
    // The open-link guard: shows the open-link text of the first medium whose link is open
    // and answers false; true when every link is closed.
    bool CheckLinksClosed(UsbOpenText usbText);
    // The numbered text a command that needs the link shows while it is closed; 0 while
    // it is open.
    int LinkClosedText() const;
    // Names the chosen medium (RS-485, CAN, USB) on the communication cards.
    void ShowCardType();
    // The line statistics in the cards' tooltips (refreshed with every show phase of the
    // online scan) and in the status bar.
    void ShowLineStatistics(NetBus& view);
    // The status bar's line statistics ("LineStatsText", the full text in its tooltip) of
    // the station of the page shown; refreshed on a timer of its own while a link is open,
    // whatever the page, and when the page changes.
    void ShowStatusStatistics();
    // Answers the station of the page shown (the parameter page's, the monitor page's);
    // -1: none. Without it the current device's.
    void SetPageStation(std::function<int()> station) { pageStation_ = std::move(station); }
    // The open link in the status bar: the dot's colour and "COM1 19200 8N1 — connected"
    // ("LinkDot", "LinkText"; the device behind it in the tooltip).
    void ShowLinkState();
    // A bus search runs: the online scan waits (its probes would get the search's timing).
    // A link lost while a search used it is closed once the search has let go of it.
    void SetSearching(bool searching);
    // The online scan (null until the first connect).
    OnlineScan* Scan() const { return scan_.get(); }

  private:
    bool IsOpen(const Link& link) const;
    // After a close: the buttons, the scan timer, every card offline, no probe queued.
    void Closed();
    ui::ControlUI* Find(std::string_view name) const { return manager_.FindControl(name); }

    // Every card's state: not connected while the link is closed, checking until its
    // first probe (or answer) after a connect.
    void ShowCardsLinkClosed();
    void ShowCardsChecking();

    std::function<int()> pageStation_;
    ui::PaintManager& manager_;
    MainFrameShell& shell_;
    AppContext& context_;
    ParameterAreaController& parameters_;
    const std::atomic<int>& shownPage_;
    NetBus* view_ = nullptr;  // owned by the control tree
    std::unique_ptr<OnlineScan> scan_;
    ScanCards* scanCards_ = nullptr;           // not owned
    std::unique_ptr<ScanCards> ownScanCards_;  // the bus view's cards, when none was set
    bool searching_ = false;
    // A link lost during a bus search, closed when the search ends (UI thread).
    std::optional<LinkLostNotice> lostDuringSearch_;
};

}  // namespace zmt
