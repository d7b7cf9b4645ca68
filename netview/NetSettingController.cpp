/*
 * Drives the communication settings window: it shows the link settings in effect, updates them as
 * combo selections change, and on OK writes the controls to the config file and applies them to
 * the links. Notify sends window init to Init, clicks to Confirm or the close hook, item
 * selections to ApplyItem, and option changes to the matching tab page. Controls are looked up by
 * name through Find, so a missing control makes the readers give -1 or empty text, and the writers
 * do nothing. Pages follow MediumAt's order, and PageOf maps a card type back to its page. The
 * state shared between the methods is links_.Settings(): ApplyItem edits it as selections change,
 * and Confirm rewrites it from the controls.
 */
#include "netview/NetSettingController.h"

#include <tuple>

#include <cstdio>
#include <filesystem>
#include <iterator>

#include "comm/SerialPorts.h"
#include "drivers/serial/SerialDriver.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/ListUI.h"

namespace zmt {

namespace {

constexpr const char* kTabName = "switchcommunicationcard";
constexpr const char* kComCombo = "Combo_SelectedCom";
constexpr const char* kBaudCombo = "Combo_selectedBaudRate";
constexpr const char* kParityCombo = "Combo_Parity";
constexpr const char* kDataBitCombo = "Combo_DataBit";
constexpr const char* kStopBitCombo = "Combo_StopBit";
constexpr const char* kCanTypeCombo = "Combo_CanlinkSelectedCom";
constexpr const char* kCanBaudCombo = "Combo_CanlinkselectedBaudRate";
constexpr const char* kCanAdapterEdit = "Edit_CanlinkAdapter";
constexpr const char* kUsbDeviceEdit = "Edit_USBDevice";
// One page per medium, in the order of MediumAt: its option, and the edits of the reply
// timeout and the resend count its link starts with.
constexpr const char* kPageOptions[kMediaCount] = {"CommonSetting", "CanlinkSetting", "USBSetting"};
constexpr const char* kPageTimeoutEdits[kMediaCount] = {
    "Edit_CommTimeout", "Edit_CanlinkCommTimeout", "Edit_USBCommTimeout"};
constexpr const char* kPageResendEdits[kMediaCount] = {
    "Edit_ReSendCount", "Edit_CanlinkReSendCount", "Edit_USBReSendCount"};

// The page of `cardType`'s medium (the serial page for an unknown one).
int PageOf(int cardType) {
    // A linear search over the media; a card type that matches none falls back to the serial page.
    for (int page = 0; page < kMediaCount; ++page)
        if (MediumAt(page).cardType == cardType) return page;
    return kPageSerial;
}

// True only for an index in [0, N), so the -1 of a combo with no selection is rejected; with N =
// 4, 3 passes and 4 fails.
template <typename T, size_t N>
bool InList(int index, const T (&)[N]) {
    return index >= 0 && static_cast<size_t>(index) < N;
}

// A port as the list shows it. A pin's description is the program's own ("pinned by
// ZMT_SERIAL_PORTS", "pinned in FILE") and follows the language; an adapter's comes from
// the device and is shown as it is.
std::string PortItemText(const SerialPortEntry& e, bool chinese) {
    // The port number 3 gives "COM3 — " followed by the path; a description, if any, is added
    // after it.
    std::string text = "COM" + std::to_string(e.number) + " \u2014 " + e.path;
    std::string description = e.description;
    if (chinese && e.pinned) {
        // Only pinned entries shown in Chinese are rewritten: the English prefix is replaced by
        // Chinese words placed before and after the rest, and the first matching prefix wins.
        // "pinned in FILE" becomes "在 FILE 中固定".
        for (const auto& [english, before, after] :
             {std::tuple<const char*, const char*, const char*>{"pinned by ", "由 ", " 固定"},
              {"pinned in ", "在 ", " 中固定"}}) {
            const std::string prefix = english;
            // rfind with position 0 tests whether the description starts with the prefix.
            if (description.rfind(prefix, 0) == 0) {
                description = before + description.substr(prefix.size()) + after;
                break;
            }
        }
    }
    if (!description.empty())
        text += chinese ? "（" + description + "）" : " (" + description + ")";
    return text;
}

}  // namespace

NetSettingController::NetSettingController(ui::PaintManager& manager, LinkContext& links,
                                           Hooks hooks, std::string userFolder,
                                           std::string skinFolder)
    : manager_(manager),
      links_(links),
      hooks_(std::move(hooks)),
      userFolder_(std::move(userFolder)),
      skinFolder_(std::move(skinFolder)) {
    // Without a listPorts hook, the system's serial port entries are listed.
    if (!hooks_.listPorts) hooks_.listPorts = [] { return ListSerialPortEntries(); };
}

std::string NetSettingController::WrittenFilePath() const {
    // The user folder is preferred to the skin folder; when both are empty, the bare file name is
    // used, relative to the working directory.
    const std::string& folder = userFolder_.empty() ? skinFolder_ : userFolder_;
    return folder.empty() ? std::string(kCommConfigFileName) : folder + "/" + kCommConfigFileName;
}

// --- controls -------------------------------------------------------------------------------

int NetSettingController::ComboSel(std::string_view name) const {
    // -1 when the control is missing or is not a combo, the same value as a combo with no
    // selection.
    auto* combo = dynamic_cast<ui::ComboUI*>(Find(name));
    return combo ? combo->GetCurSel() : -1;
}

void NetSettingController::SelectCombo(std::string_view name, int index) {
    if (auto* combo = dynamic_cast<ui::ComboUI*>(Find(name))) combo->SelectItem(index, false);
}

std::string NetSettingController::EditText(std::string_view name) const {
    ui::ControlUI* c = Find(name);
    return c ? c->GetText() : std::string();
}

void NetSettingController::SetEditText(std::string_view name, const std::string& text) {
    if (ui::ControlUI* c = Find(name)) c->SetText(text);
}

int NetSettingController::CurrentPage() const {
    auto* tabs = dynamic_cast<ui::TabLayoutUI*>(Find(kTabName));
    // Without a tab control the serial page is reported.
    return tabs ? tabs->GetCurSel() : kPageSerial;
}

void NetSettingController::ShowPage(int page) {
    if (auto* tabs = dynamic_cast<ui::TabLayoutUI*>(Find(kTabName))) tabs->SelectItem(page);
}

int32_t NetSettingController::SelectedPort() const {
    auto* combo = dynamic_cast<ui::ComboUI*>(Find(kComCombo));
    // The port number is carried in each item's user data, as FillPortList stores it; the answer
    // is 0 when there is no combo or no selection.
    if (!combo || combo->GetCurSel() < 0) return 0;
    ui::ControlUI* item = combo->GetItemAt(combo->GetCurSel());
    return item ? StrToIntA(item->GetUserData()) : 0;
}

void NetSettingController::FillPortList() {
    auto* combo = dynamic_cast<ui::ComboUI*>(Find(kComCombo));
    if (!combo) return;
    // The list is rebuilt from scratch, so any selection is lost; both callers select an item
    // afterwards.
    combo->RemoveAll();
    for (const SerialPortEntry& e : hooks_.listPorts()) {
        auto item = std::make_unique<ui::ListLabelElementUI>();
        item->SetText(PortItemText(e, hooks_.chinese));
        // The user data holds only the number, so that SelectedPort can parse it back; the text
        // and the tooltip are the same display string.
        item->SetUserData(std::to_string(e.number));
        item->SetToolTip(PortItemText(e, hooks_.chinese));
        combo->Add(std::move(item));
    }
}

// --- creation -------------------------------------------------------------------------------

void NetSettingController::Init() {
    // 2. The option (and page) of the current card type; the ports for RS-485, with the
    //    card's port selected, else the first.
    const int page = PageOf(links_.GetCommCardType());
    if (auto* option = dynamic_cast<ui::OptionUI*>(Find(kPageOptions[page])))
        option->Selected(true, false);
    ShowPage(page);
    // Only the serial page fills the port list at creation. The card's comPort is matched against
    // the user data, and the first item is used when none matches. ApplyItem then writes the
    // selection into the settings, so an unmatched port becomes the first listed one.
    if (page == kPageSerial) {
        FillPortList();
        auto* combo = dynamic_cast<ui::ComboUI*>(Find(kComCombo));
        if (combo && combo->GetCount() > 0) {
            int index = 0;
            for (int i = 0; i < combo->GetCount(); ++i) {
                if (StrToIntA(combo->GetItemAt(i)->GetUserData()) ==
                    links_.Settings().serial.comPort) {
                    index = i;
                    break;
                }
            }
            combo->SelectItem(index, false);
            ApplyItem(combo);
        }
    }
    // 3. The settings in effect (the file was read into them at start).
    ShowSettings();
}

void NetSettingController::ShowSettings() {
    // The settings in effect: what the links open with (the project's when one is open,
    // else the saved file's, read at start), so that OK without a change changes nothing.
    const CommSettings& s = links_.Settings();
    // The index of `value` in the table, or -1 when it is not there.
    auto position = [](int32_t value, const auto& list) {
        for (size_t i = 0; i < std::size(list); ++i)
            if (list[i] == value) return static_cast<int>(i);
        return -1;
    };
    SelectCombo(kBaudCombo, position(s.serial.baudRate, kBaudRates));
    SelectCombo(kParityCombo, position(s.serial.parity, kParityLetters));
    SelectCombo(kDataBitCombo, position(s.serial.dataBits, kDataBits));
    SelectCombo(kStopBitCombo, position(s.serial.stopBits, kStopBits));
    SetEditText("Edit_CommTimeout", std::to_string(s.serial.commTimeoutMs));
    SetEditText("Edit_CommWaitTime", std::to_string(s.serial.frameTimeoutMs));
    SetEditText("Edit_ReSendCount", std::to_string(s.serial.resendCount));
    // A simulated adapter is a USBCAN2 behind a "sim:" socket.
    const bool simulated = s.can.adapter.rfind(kSimulatedAdapterPrefix, 0) == 0;
    SelectCombo(kCanTypeCombo,
                simulated ? kCanTypeSimulatedIndex : position(s.can.deviceType, kCanDeviceTypes));
    SelectCombo(kCanBaudCombo, position(s.can.baudKbps, kCanBaudKbps));
    SetEditText("Edit_CanlinkCommTimeout", std::to_string(s.can.commTimeoutMs));
    SetEditText("Edit_CanlinkReSendCount", std::to_string(s.can.resendCount));
    SetEditText(kCanAdapterEdit, CanAdapterText(s.can.adapter));
    SetEditText("Edit_USBCommTimeout", std::to_string(s.usb.commTimeoutMs));
    SetEditText("Edit_USBReSendCount", std::to_string(s.usb.resendCount));
    SetEditText(kUsbDeviceEdit, s.usb.device);
}

// --- notifications --------------------------------------------------------------------------

void NetSettingController::Notify(ui::Notification& msg) {
    ui::ControlUI* sender = msg.sender;
    // Window init is handled before the sender check, so it runs whether or not a sender is set.
    if (msg.type == ui::notify::kWindowInit) {
        Init();
        return;
    }
    if (!sender) return;
    const std::string& name = sender->GetName();
    if (msg.type == ui::notify::kClick) {
        if (name == "Config_YES") {
            Confirm();
        } else if (name == "Config_Cancel" || name == "close_praph_btn") {
            if (hooks_.close) hooks_.close();
        }
    } else if (msg.type == ui::notify::kItemSelect) {
        // Every item selection is passed on; ApplyItem ignores anything that is not a combo, and
        // any name it does not know.
        ApplyItem(sender);
    } else if (msg.type == ui::notify::kSelectChanged) {
        auto* option = dynamic_cast<ui::OptionUI*>(sender);
        // A deselection is ignored; only the option being selected switches the page.
        if (!option || !option->IsSelected()) return;
        // Choosing the serial option refills the ports and selects the first, which ApplyItem then
        // writes into the settings; Init instead keeps the card's port.
        if (name == kPageOptions[kPageSerial]) {
            ShowPage(kPageSerial);
            FillPortList();
            auto* combo = dynamic_cast<ui::ComboUI*>(Find(kComCombo));
            if (combo && combo->GetCount() > 0) {
                combo->SelectItem(0, false);
                ApplyItem(combo);
            }
        } else if (name == kPageOptions[kPageCan]) {
            ShowPage(kPageCan);
        } else if (name == kPageOptions[kPageUsb]) {
            ShowPage(kPageUsb);
        }
    }
}

void NetSettingController::ApplyItem(ui::ControlUI* sender) {
    auto* combo = dynamic_cast<ui::ComboUI*>(sender);
    if (!combo) return;
    const std::string& name = combo->GetName();
    const int sel = combo->GetCurSel();
    // The combos of the chosen medium's page.
    const int page = PageOf(links_.GetCommCardType());
    SerialSettings& serial = links_.Settings().serial;
    CanSettings& can = links_.Settings().can;
    if (page == kPageSerial) {
        if (name == kComCombo) {
            const int32_t port = SelectedPort();
            // A port outside [kSerialPortMin, kSerialPortMax] leaves comPort unchanged.
            if (port >= kSerialPortMin && port <= kSerialPortMax) serial.comPort = port;
        } else if (name == kBaudCombo && InList(sel, kBaudRates)) {
            serial.baudRate = kBaudRates[sel];
        } else if (name == kParityCombo && InList(sel, kParityLetters)) {
            serial.parity = kParityLetters[sel];
        } else if (name == kDataBitCombo && InList(sel, kDataBits)) {
            serial.dataBits = kDataBits[sel];
        } else if (name == kStopBitCombo && InList(sel, kStopBits)) {
            serial.stopBits = kStopBits[sel];
        }
    } else if (page == kPageCan) {
        if (name == kCanTypeCombo && InList(sel, kCanDeviceTypes)) {
            can.deviceType = kCanDeviceTypes[sel];
            // The adapter setting is recomputed from the type index and the adapter edit's current
            // text.
            can.adapter = CanAdapterSetting(sel, EditText(kCanAdapterEdit));
        } else if (name == kCanBaudCombo && InList(sel, kCanBaudKbps)) {
            can.baudKbps = kCanBaudKbps[sel];
        }
    }
}

CommConfigControls NetSettingController::ControlsNow() const {
    CommConfigControls c;
    // A snapshot of every page's controls, whichever page is shown: combos give indices and edits
    // give raw text, which Confirm converts.
    c.comPort = SelectedPort();
    c.baudIndex = ComboSel(kBaudCombo);
    c.parityIndex = ComboSel(kParityCombo);
    c.dataBitsIndex = ComboSel(kDataBitCombo);
    c.stopBitsIndex = ComboSel(kStopBitCombo);
    c.commTimeout = EditText("Edit_CommTimeout");
    c.frameTimeout = EditText("Edit_CommWaitTime");
    c.resendCount = EditText("Edit_ReSendCount");
    c.canTypeIndex = ComboSel(kCanTypeCombo);
    c.canBaudIndex = ComboSel(kCanBaudCombo);
    c.canCommTimeout = EditText("Edit_CanlinkCommTimeout");
    c.canResendCount = EditText("Edit_CanlinkReSendCount");
    c.canAdapter = CanAdapterSetting(c.canTypeIndex, EditText(kCanAdapterEdit));
    c.usbDevice = UsbDeviceSetting(EditText(kUsbDeviceEdit));
    return c;
}

void NetSettingController::Confirm() {
    // 1. A change of card type must be confirmed; anything but OK closes with nothing done.
    int page = CurrentPage();
    // A tab index outside the media is treated as the serial page.
    if (page < 0 || page >= kMediaCount) page = kPageSerial;
    const int selectedType = MediumAt(page).cardType;
    if (selectedType != links_.GetCommCardType()) {
        // Without an ask hook the answer is 0; unless that equals kAnswerOk, the window closes
        // with nothing changed.
        const int answer = hooks_.ask ? hooks_.ask(kTextAskChangeCommType) : 0;
        if (answer != kAnswerOk) {
            if (hooks_.close) hooks_.close();
            return;
        }
    }
    // 2. The card type.
    links_.SetCommCardType(selectedType);
    // 3. The file, and the settings record from the controls. A file that cannot be
    //    written is reported; the settings still apply to this session.
    const CommConfigControls c = ControlsNow();
    std::string error;
    const std::string written = WrittenFilePath();
    std::error_code folderError;  // a folder that cannot be made fails the save below
    // The error_code overload does not throw; a failure shows up only when the write below fails.
    std::filesystem::create_directories(std::filesystem::path(written).parent_path(), folderError);
    // A failed write is printed and passed to the tell hook, but the settings below are still
    // applied.
    if (!WriteFileAtomically(written, FormatCommConfig(c), &error)) {
        std::fprintf(stderr, "communication settings not saved: %s\n", error.c_str());
        if (hooks_.tell) hooks_.tell(error);
    }
    CommSettings& s = links_.Settings();
    if (c.comPort >= kSerialPortMin && c.comPort <= kSerialPortMax) s.serial.comPort = c.comPort;
    // An index outside its table falls back to a default: baud 9600, data bits 8, stop bits 1, the
    // first CAN type and CAN baud 250. Port and parity keep their old values.
    s.serial.baudRate = InList(c.baudIndex, kBaudRates) ? kBaudRates[c.baudIndex] : 9600;
    if (InList(c.parityIndex, kParityLetters)) s.serial.parity = kParityLetters[c.parityIndex];
    s.serial.dataBits = InList(c.dataBitsIndex, kDataBits) ? kDataBits[c.dataBitsIndex] : 8;
    s.serial.stopBits = InList(c.stopBitsIndex, kStopBits) ? kStopBits[c.stopBitsIndex] : 1;
    s.serial.commTimeoutMs = StrToIntA(c.commTimeout);
    s.serial.frameTimeoutMs = StrToIntA(c.frameTimeout);
    s.serial.resendCount = StrToIntA(c.resendCount);
    s.can.deviceType = InList(c.canTypeIndex, kCanDeviceTypes) ? kCanDeviceTypes[c.canTypeIndex]
                                                               : kCanDeviceTypes[0];
    s.can.baudKbps = InList(c.canBaudIndex, kCanBaudKbps) ? kCanBaudKbps[c.canBaudIndex] : 250;
    s.can.commTimeoutMs = StrToIntA(c.canCommTimeout);
    s.can.resendCount = StrToIntA(c.canResendCount);
    s.can.adapter = c.canAdapter;
    s.usb.device = c.usbDevice;
    // 4. Apply to the link of the medium: its page's reply timeout and resend count, and
    //    on the serial page the silence that ends a reply.
    Link& link = links_.LinkOf(selectedType);
    // The reply timeout and resend count come from the edits of the shown page; page 1 reads
    // "Edit_CanlinkCommTimeout" and "Edit_CanlinkReSendCount".
    link.SetReplyTimeout(StrToIntA(EditText(kPageTimeoutEdits[page])));
    link.SetResendCount(StrToIntA(EditText(kPageResendEdits[page])));
    // Only the serial link takes the frame timeout, as its byte timeout.
    if (page == kPageSerial) links_.Serial().SetByteTimeout(StrToIntA(c.frameTimeout));
    // 5. Done.
    if (hooks_.close) hooks_.close();
}

}  // namespace zmt
