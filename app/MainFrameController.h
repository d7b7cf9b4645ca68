#pragma once
// What the main window does with its controls, independent of the window system: the
// control factory of "MainWindow.xml", the command dispatch of every notification of the
// main layout, tab switching, the font switch, exit through the open-link guard, the
// device-removal messages; the project commands (ProjectCommands), the language switch
// (LanguageSwitch) and connecting (LinkController) are its own controllers, owned here. The window
// (MainFrameWnd) owns one controller and gives it a MainFrameShell for what needs a native window:
// quitting, minimising, message boxes and the modal windows of other areas.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/LinkController.h"
#include "comm/OnlineScan.h"
#include "core/ChangeNotice.h"
#include "core/MessageNumbers.h"
#include "data/TextNumbers.h"
#include "monitor/MonitorArea.h"
#include "monitor/MonitorAreaController.h"
#include "monitor/RunControl.h"
#include "netview/NetBusController.h"
#include "param/ParameterAreaController.h"
#include "param/ParameterRows.h"
#include "scope/SamplingAreaController.h"
#include "ui/ContainerUI.h"
#include "ui/Notify.h"
#include "ui/PaintManager.h"

namespace zmt {

class AppContext;
class LanguageSwitch;
class ProjectCommands;
class NetBus;

// The messages of the main window's own (UM_*) are numbered in core/MessageNumbers.h.

// The numbered texts it shows are named in data/TextNumbers.h.

// Pages of the main tab layout "switch".
inline constexpr int kPageBusView = 0;
inline constexpr int kPageParameters = 1;
inline constexpr int kPageMonitor = 2;
inline constexpr int kPageScope = 3;

// Children of the bus view before the first device card (the PC and the card items).
inline constexpr int kBusViewFixedChildren = 2;

// The window-system side of the main window.
class ParameterArea;

// Which of the two project file dialogs to show.
enum class ProjectDialog { Open, Save };

class MainFrameShell {
  public:
    virtual ~MainFrameShell() = default;
    // Posts the quit message with `code`.
    virtual void PostQuit(int code) = 0;
    // Sends the window a minimise system command.
    virtual void Minimize() = 0;
    // Shows numbered message `textIndex` modally over the main window and answers how it was
    // closed (kResultOk, kResultCancel, kResultClosed).
    virtual int ShowMessage(int textIndex) = 0;
    // Shows a text that has no number (what a link has for the user, such as
    // "ERR_MACADDR") modally over the main window.
    virtual void ShowText(const std::string& text, const std::string& caption) = 0;
    // Shows numbered message `textIndex` with `detail` (why it happened) on a line of its
    // own after the text.
    virtual void ShowMessageWithDetail(int textIndex, const std::string& detail) {
        (void)detail;
        ShowMessage(textIndex);
    }
    // Opens the communication settings window modally for the current card type.
    virtual void OpenNetSettings() {}
    // Opens the device manager window of a device card modally.
    virtual void OpenDeviceManager(ui::ControlUI* card) = 0;
    // Opens the bus search window modally.
    virtual void OpenBusSearch() {}
    // Opens the new-project wizard modally and returns when it has closed.
    virtual void OpenNewProject() = 0;
    // Asks for a project file with the open or save dialog; nothing when cancelled.
    virtual std::optional<std::string> AskProjectPath(ProjectDialog dialog) {
        (void)dialog;
        return std::nullopt;
    }
    // Whether `link` is open.
    virtual bool IsLinkOpen(const Link& link) const;
};

// Which text the open-link guard shows for an open USB link.
enum class UsbOpenText { CanOrUsb, Usb };

class MainFrameController : public ui::NotifyReceiver, public ui::ControlFactory {
  public:
    // Handler of a named command; the sender is the control that sent the notification.
    using Command = std::function<void(ui::ControlUI* sender)>;

    // `manager` is the main window's paint manager; `context` null: the process's context.
    // Both and `shell` outlive the controller.
    MainFrameController(ui::PaintManager& manager, MainFrameShell& shell,
                        AppContext* context = nullptr);
    ~MainFrameController() override;

    // --- control factory --------------------------------------------------------------
    // "NetBus", "MonitorNet" and "SampleSetting" (case ignored); nullptr otherwise.
    std::unique_ptr<ui::ControlUI> CreateControl(std::string_view elementName) override;
    ui::ContainerUI* BusView() const { return netBus_; }
    ui::ContainerUI* MonitorArea() const { return monitorNet_; }
    // The bus view's area: device creation and the commands of its menus.
    NetBusController& Bus() { return bus_; }

    // --- creation -----------------------------------------------------------------------
    // After the layout is attached: finds the chrome buttons and gives "ConnectDevice" and
    // "DisConnectDevice" their texts.
    void OnLayoutAttached();

    // --- notifications and messages ---------------------------------------------------------
    void Notify(ui::Notification& msg) override;
    // The three messages of the main window's own; false for any other message.
    bool HandleOwnMessage(uint32_t id, uintptr_t wParam, intptr_t lParam);

    // Handlers of other areas. A named command without a handler is ignored.
    void SetCommand(const std::string& name, std::string_view type, Command command);
    void SetParameterRowCommand(RowCommandHandler command) {
        parameterArea_.SetRowCommand(std::move(command));
    }
    void SetRunControlCommand(MonitorAreaController::RunCommand command) {
        monitorArea_.SetRunControlCommand(std::move(command));
    }
    void SetSettingRowWriteCommand(MonitorAreaController::SettingWriteCommand command) {
        monitorArea_.SetSettingRowWriteCommand(std::move(command));
    }
    // The areas' controllers.
    ParameterAreaController& ParameterArea() { return parameterArea_; }
    MonitorAreaController& MonitorAreaCommands() { return monitorArea_; }
    SamplingAreaController& SamplingArea() { return samplingArea_; }

    // --- change notices of the services (UI thread, in posting order) ------------------------
    // Each notice type has its handler; a type without one does not compile.
    void ApplyNotice(const ChangeNotice& notice);
    // A link's text is shown at most once per burst: not while one is on screen, and not
    // again until the link has been quiet for kLinkTextQuietTime after it closed.
    void ShowLinkText(const LinkTextNotice& text);
    using Clock = std::chrono::steady_clock;
    static constexpr auto kLinkTextQuietTime = std::chrono::seconds(1);
    void SetClock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }
    // "killfocus" of an edit inside a parameter row or a setting row.
    void SetKillFocusCommand(Command command) { killFocusCommand_ = std::move(command); }

    // What run commands and setting writes need of the program (UI thread).
    RunControlEnv RunControl();
    // Told of every run command or setting write sent (the monitor service watches for
    // its refusal).
    void SetCommandSentHook(std::function<void(uint32_t, uint16_t)> hook) {
        commandSent_ = std::move(hook);
    }
    // Told after the shown page changed (the monitor service polls only on its page).
    void SetPageShownHook(std::function<void()> hook) { pageShown_ = std::move(hook); }

    // --- operations -------------------------------------------------------------------------
    // The open-link guard: shows the open-link text and answers false while a link is open.
    bool CheckLinksClosed(UsbOpenText usbText = UsbOpenText::CanOrUsb);
    void Exit();
    // Selects page `index` of "switch" and enables the file commands on the parameter page.
    void SwitchTab(int index);
    void SwitchFont();
    void RenumberDeviceCards();
    // "NewProject", "SaveProject" and "LoadProject", and loading a project given at start-up.
    ProjectCommands& Projects() { return *projects_; }
    void RemoveAllDevices();
    void RemoveDevice(ui::ControlUI* card);
    // The device manager moved a device from station `from` to `to`: its parameter page,
    // its monitor group (with its run commands) and so the saved project follow it.
    void StationMoved(int from, int to);
    // The language switch (the system menu's language items).
    LanguageSwitch& Language() { return *language_; }
    // Connecting and disconnecting ("485NetCard", "ConnectDevice", "DisConnectDevice"), the
    // online scan, a lost link and the medium's name on the cards.
    LinkController& Connection() { return links_; }

    // The page the main tab layout shows, for the service threads (any thread).
    const std::atomic<int>& ShownPage() const { return shownPage_; }
    // Replies of the parameter service counted in the current batch.
    std::atomic<int>& ParameterDoneCount() { return parameterDoneCount_; }

    ui::PaintManager& Manager() const { return manager_; }
    MainFrameShell& Shell() const { return shell_; }

    ui::ControlUI* CloseButton() const { return closeBtn_; }
    ui::ControlUI* MaxButton() const { return maxBtn_; }
    ui::ControlUI* RestoreButton() const { return restoreBtn_; }
    ui::ControlUI* MinButton() const { return minBtn_; }

  private:
    AppContext& Context() const;
    // The station of the page shown: the parameter page's, the monitor page's (the current
    // device when it is monitored, else the first group's), else the current device.
    int PageStation() const;
    void OnClick(ui::ControlUI* sender);
    void RunNamedCommand(ui::ControlUI* sender, std::string_view type);
    void InstallOwnCommands();
    // The drive of `station` reads no alarm any more: its fault refusal leaves the status
    // bar.
    void FaultCleared(uint32_t station);
    ui::ControlUI* Find(std::string_view name) const { return manager_.FindControl(name); }

    ui::PaintManager& manager_;
    MainFrameShell& shell_;
    AppContext* context_;  // not owned

    ui::ContainerUI* netBus_ = nullptr;      // owned by the control tree
    ui::ContainerUI* monitorNet_ = nullptr;  // owned by the control tree
    NetBusController bus_;
    std::atomic<int> parameterDoneCount_{0};
    ui::ControlUI* closeBtn_ = nullptr;  // the chrome buttons, owned by the control tree
    ui::ControlUI* maxBtn_ = nullptr;
    ui::ControlUI* restoreBtn_ = nullptr;
    ui::ControlUI* minBtn_ = nullptr;

    std::atomic<int> shownPage_{kPageBusView};
    // Named commands by "type:name".
    std::map<std::string, Command, std::less<>> commands_;
    Command killFocusCommand_;
    std::function<void(uint32_t, uint16_t)> commandSent_;
    std::function<void()> pageShown_;
    ParameterAreaController parameterArea_;
    MonitorAreaController monitorArea_;
    SamplingAreaController samplingArea_;
    // The status-bar text of a refusal for an active fault, per station, while told.
    std::map<uint32_t, std::string> faultTold_;
    bool showingLinkText_ = false;        // a link's text is on screen; the burst's others are not
    Clock::time_point linkTextSeenAt_{};  // the last link text of the burst arrived then
    std::function<Clock::time_point()> clock_ = [] { return Clock::now(); };
    std::unique_ptr<ProjectCommands> projects_;
    std::unique_ptr<LanguageSwitch> language_;
    LinkController links_{manager_, shell_, Context(), parameterArea_, shownPage_};
};

// Hands the parameter page's named commands, row buttons, value cells and the parameter
// service's notices to `area` (which outlives the controller's use of it).
void AttachParameterArea(MainFrameController& controller, zmt::ParameterArea& area);

}  // namespace zmt
