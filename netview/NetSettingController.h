#pragma once
// What the communication settings window does with its controls ("Net485Setting.xml"),
// without a window system: the card type options and their pages, the port list, the
// choice lists that apply to the line at once, writing "CommunicationConfigure.xml", and OK
// and Cancel. The window (NetSettingWnd) owns one and hands it the few things that need a
// window: a numbered question, a text, closing.
//
// The line settings have one home, the settings record of the links; the RS-485 card and
// the link threads read it from there, and the window shows it. The program reads the file
// into the record at start (LoadSavedCommSettings).

#include <functional>
#include <string>
#include <vector>

#include "comm/CommConfigFile.h"
#include "comm/LinkContext.h"
#include "data/TextNumbers.h"
#include "drivers/serial/SerialPortMap.h"
#include "ui/Notify.h"
#include "ui/PaintManager.h"

namespace zmt {

// Message box result of OK.
inline constexpr int kAnswerOk = 2;

// Pages of "switchcommunicationcard", one per medium in the order of MediumAt.
inline constexpr int kPageSerial = 0;
inline constexpr int kPageCan = 1;
inline constexpr int kPageUsb = 2;

class NetSettingController : public ui::NotifyReceiver {
  public:
    struct Hooks {
        // Shows numbered message `n` and answers the message box result.
        std::function<int(int n)> ask;
        // Tells the user something that has no number (a settings file that could not be
        // written).
        std::function<void(const std::string& text)> tell;
        // Closes the window.
        std::function<void()> close;
        // The serial ports (default: the machine's, with the user's pins).
        std::function<std::vector<SerialPortEntry>()> listPorts;
        // The port list's own words (where a pin comes from) in Chinese.
        bool chinese = false;
    };

    // `manager` holds the built layout; `links` and `manager` outlive the controller.
    // The file is written into `userFolder` and read from there first, from `skinFolder`
    // second.
    NetSettingController(ui::PaintManager& manager, LinkContext& links, Hooks hooks,
                         std::string userFolder, std::string skinFolder);

    // Window creation after the layout is built: the options and the port list for the
    // current card type, then the settings in effect (the settings record: the project's
    // when one is open, else what the settings file held at start).
    void Init();
    void Notify(ui::Notification& msg) override;

    // OK ("Config_YES").
    void Confirm();
    // The port list: one item per port, "COMn — path (description)", user data n.
    void FillPortList();
    // The file the window writes.
    std::string WrittenFilePath() const;

  private:
    ui::ControlUI* Find(std::string_view name) const { return manager_.FindControl(name); }
    int ComboSel(std::string_view name) const;
    void SelectCombo(std::string_view name, int index);
    std::string EditText(std::string_view name) const;
    void SetEditText(std::string_view name, const std::string& text);
    void ShowPage(int page);
    int CurrentPage() const;
    // Applies a combo's selection to the line settings (only the current card type's).
    void ApplyItem(ui::ControlUI* combo);
    // The port number of the selected port item (0: none).
    int32_t SelectedPort() const;
    CommConfigControls ControlsNow() const;
    // Sets the controls from the settings record.
    void ShowSettings();

    ui::PaintManager& manager_;
    LinkContext& links_;
    Hooks hooks_;
    std::string userFolder_;
    std::string skinFolder_;
};

}  // namespace zmt
