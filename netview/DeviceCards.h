#pragma once
// The device cards of the bus view. An inverter card shows the device picture (child 0),
// the station address in three digit images (children 2-4, "MacAddressH", "MacAddressT",
// "MacAddressB"), the online indicator (child 5, a progress bar with the user data
// "OnlineShowProgress"), the card's state in words (child 6, "StateCaption") and its
// position label (child 7, "CurrentCount"). A servo card is the same without probing and
// progress bar. Clicking a card makes its device current and highlights it; right-clicking
// opens the device menu.
//
// The state says only what is known: "Not connected" while no link is open, "Checking…"
// after a connect until the station was first asked, then "Online" or "Offline" from the
// online scan, and, while the station answers with an alarm code, the fault's own text in
// the fault colour (the whole card turns that colour).

#include <atomic>
#include <cstdint>
#include <string>

#include "ui/ContainerUI.h"

namespace zmt {

// Colours of the focus highlight.
inline constexpr ui::Color SelectedHighlight = 0xFFCFFFA0;
inline constexpr ui::Color kCardNormalColor = 0xFF7AFFFD;
inline constexpr ui::Color kMonitorGroupNormalColor = 0xFFFFFFFF;

// Card children the system relies on.
inline constexpr int kCardPictureChild = 0;
inline constexpr int kCardDigitChildren[3] = {2, 3, 4};
inline constexpr const char* kCardDigitNames[3] = {"MacAddressH", "MacAddressT", "MacAddressB"};
inline constexpr int kCardProgressChild = 5;
inline constexpr const char* kOnlineProgressUserData = "OnlineShowProgress";
inline constexpr int kCardStateChild = 6;
inline constexpr const char* kCardStateName = "StateCaption";
inline constexpr int kCardCountChild = 7;
inline constexpr const char* kCardCountName = "CurrentCount";
// The digit strip: ten digits 0-9 side by side, each this size.
inline constexpr const char* kDigitStripFile = "ToloNumber.png";
inline constexpr int kDigitWidth = 31;
inline constexpr int kDigitHeight = 43;

// What a card says of its device.
enum class CardState { NotConnected, Checking, Online, Offline, Fault };
// The state's name in the automation tree ("notconnected", "checking", "online", ...).
const char* CardStateName(CardState state);

// The words of each state, in the program's language (the bus view hands them to its
// cards). `fault` stands before an alarm code the device's table does not know.
struct CardStateTexts {
    std::string online = "Online";
    std::string offline = "Offline";
    std::string notConnected = "Not connected";
    std::string checking = "Checking\xE2\x80\xA6";
    std::string fault = "Fault";
};

// The colours of the states: the caption's text, the online bar, and a tripped card.
inline constexpr ui::Color kCardOnlineColor = 0xFF2E9E5B;
inline constexpr ui::Color kCardOfflineColor = 0xFFB35300;
inline constexpr ui::Color kCardIdleColor = 0xFF5F6B76;  // not connected, checking
inline constexpr ui::Color kCardFaultColor = 0xFFC62828;
inline constexpr ui::Color kCardFaultBkColor = 0xFFFFD5D5;
inline constexpr ui::Color kCardBorderColor = 0xFF8C99A6;
inline constexpr int kCardFaultBorderSize = 3;

class ZMT_Inventer : public ui::ContainerUI {
    ZMT_UI_DECLARE_CLASS(ZMT_Inventer)

  public:
    void DoEvent(ui::UiEvent& event) override;
    // A child that arrives after the address or the picture was set (a layout file sets
    // attributes before it builds the children) shows them at once.
    ui::ControlUI* AddAt(std::unique_ptr<ui::ControlUI> control, int index) override;

    // Accepts an address within lowest..highest and redraws the digits (and the position
    // label of an inverter card); any other address changes nothing. True when taken.
    bool SetStationAddress(int address);
    int MacAddress() const { return macAddress_; }
    int LowestAddress() const { return lowestAddress_; }
    int HighestAddress() const { return highestAddress_; }
    // The range of addresses the card accepts (within 0..255); the address stays as it is.
    void SetAddressRange(int lowest, int highest);

    // The online flag only.
    void SetOnlineFlag(int value) { onlineFlag_.store(value); }
    int GetOnlineFlag() const { return onlineFlag_.load(); }
    // The flag and, when it changes, the progress bar (100 online, 0 not).
    void SetOnline(int value);
    // The progress bar only (the online scan's show phase): 100 online, 0 not; the state
    // caption follows (online or offline, or the fault while an alarm is known).
    void ShowOnlineBar(bool online);
    // Shows `state` in words and colour (Online turns Fault while an alarm is known).
    void ShowState(CardState state);
    CardState State() const { return state_; }
    // The drive's alarm code as last read (0: none) and its text in the program's
    // language; an online card shows it at once.
    void SetFault(int code, std::string text);
    int FaultCode() const { return faultCode_; }
    const std::string& FaultText() const { return faultText_; }
    // The card's background when it is not the focused one: the fault colour while
    // tripped, else the normal one.
    ui::Color NormalBkColor() const;
    // The register of the device's alarm code (the first alarm word), -1: none.
    int AlarmRegister() const { return alarmRegister_; }
    void SetAlarmRegister(int reg) { alarmRegister_ = reg; }

    int ProbeTimeoutMs() const { return probeTimeoutMs_; }
    void SetProbeTimeoutMs(int ms) { probeTimeoutMs_ = ms; }
    int TimeoutCount() const { return timeoutCount_; }
    void SetTimeoutCount(int n) { timeoutCount_ = n; }
    const std::string& TypeName() const { return typeName_; }
    const std::string& Picture() const { return picture_; }
    const std::string& Database() const { return database_; }
    void SetDeviceType(std::string type, std::string picture, std::string database);
    void SetTypeName(std::string type) { typeName_ = std::move(type); }
    // The picture is also child 0's background image.
    void SetPicture(std::string picture);
    void SetDatabase(std::string database) { database_ = std::move(database); }
    int ProbeRegister() const { return probeRegister_; }
    void SetProbeRegister(int reg) { probeRegister_ = reg; }

    virtual bool IsServo() const { return false; }

  protected:
    // Draws the address into the digit children and the position label.
    void ShowStationAddress();
    // Right button: the device menu, then (inverter cards) the card's device becomes
    // current. Answers whether the event was the right button.
    bool OpenMenuOnRightButton(ui::UiEvent& event);

  private:
    int macAddress_ = 0;
    bool addressShown_ = false;  // an address was set: the digits show it
    int lowestAddress_ = 0;
    int highestAddress_ = 255;
    // Written by the network service's online scan; a single 32-bit value.
    std::atomic<int32_t> onlineFlag_{0};
    int probeTimeoutMs_ = 1000;
    int timeoutCount_ = 5;
    std::string typeName_;
    std::string picture_;
    std::string database_;
    int probeRegister_ = 0;
    int alarmRegister_ = -1;
    CardState state_ = CardState::NotConnected;
    int faultCode_ = 0;
    std::string faultText_;
};

class ZMT_Servo : public ZMT_Inventer {
    ZMT_UI_DECLARE_CLASS(ZMT_Servo)

  public:
    void DoEvent(ui::UiEvent& event) override;
    bool IsServo() const override { return true; }
};

// Enters the card classes ("Inventer", "Servo") into the control table, so that any layout
// file can name them.
void RegisterDeviceCardClasses();

// The card behind a control of the bus view, or nullptr.
ZMT_Inventer* AsDeviceCard(ui::ControlUI* control);

// The image attribute of digit `digit` of the strip (0-9).
std::string DigitImage(int digit);

}  // namespace zmt
