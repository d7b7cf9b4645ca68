#pragma once
// The main window: a frameless window built from "MainWindow.xml" whose creation starts
// the frame bus (shared queues, exchange thread, monitor, network and parameter services).
// It routes every notification of its layout through its MainFrameController, handles its
// own three messages, and opens the system menu on a right click on its caption.

#include <memory>

#include "app/BusMenus.h"
#include "app/BusServices.h"
#include "app/MainFrameController.h"
#include "app/UiNoticePoster.h"
#include "param/ParameterArea.h"
#include "scope/ScopePage.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt {

// Start-up constants of the main window.
inline constexpr const char* kMainLayoutFile = "MainWindow.xml";
inline constexpr const char* kMainWindowClass = "UIMainFrame";
inline constexpr uint32_t kMainWindowStyle = 0x10CF0000;
inline constexpr ui::Rect kMainWindowRect{0, 0, 1000, 600};

class MainFrameWnd : public ui::SkinWindow, public ui::ControlFactory, public MainFrameShell {
  public:
    MainFrameWnd();
    ~MainFrameWnd() override;

    std::string GetSkinFile() const override { return kMainLayoutFile; }
    std::string_view GetWindowClassName() const override { return kMainWindowClass; }
    ui::ControlFactory* GetControlFactory() override { return this; }
    std::unique_ptr<ui::ControlUI> CreateControl(std::string_view elementName) override;
    void Notify(ui::Notification& msg) override;
    intptr_t HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) override;

    MainFrameController& Controller() { return controller_; }
    // The bus view and the monitor area (null until the layout is built).
    ui::ContainerUI* BusView() const { return controller_.BusView(); }
    ui::ContainerUI* MonitorArea() const { return controller_.MonitorArea(); }
    BusServices& Services() { return services_; }
    // The parameter page (null until the window is created).
    ParameterArea* Parameters() const { return parameters_.get(); }
    // The oscilloscope page (null until the window is created).
    ScopePage* Scope() const { return scope_.get(); }
    // The detail button of a parameter row: the parameter's details from the database
    // file of the device the list shows, one window per matching row of the file.
    void OpenParameterDetail(ListOption* row);
    // The device menu's "open parameters": the page shows the device at `station` and
    // comes to the front.
    void OpenDeviceParameters(uint32_t station);
    // Whether the creation handler started the bus.
    bool BusStarted() const { return busStarted_; }

    // --- MainFrameShell ---
    void PostQuit(int code) override;
    void Minimize() override;
    int ShowMessage(int textIndex) override;
    void ShowText(const std::string& text, const std::string& caption) override;
    void ShowMessageWithDetail(int textIndex, const std::string& detail) override;
    void OpenNetSettings() override;
    void OpenDeviceManager(ui::ControlUI* card) override;
    void OpenBusSearch() override;
    void OpenNewProject() override;
    std::optional<std::string> AskProjectPath(ProjectDialog dialog) override;

  protected:
    void OnCreate() override;

  private:
    void CreateScopePage();

    MainFrameController controller_;
    // The services post to the poster: it goes after them.
    UiNoticePoster notices_;
    BusViewMenuOpener busMenus_;
    // The bus view's cards as the online scan sees them; outlives the controller's use.
    BusServices services_;
    std::unique_ptr<ParameterArea> parameters_;  // goes before the services it talks to
    std::unique_ptr<ScopePage> scope_;
    bool busStarted_ = false;
};

}  // namespace zmt
