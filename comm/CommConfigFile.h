#pragma once
// "CommunicationConfigure.xml": the settings window's own copy of the line settings, one
// file per UI language. The file is written whole, in a fixed form, from what the window's
// controls hold, and read back into them.
//
// A program folder is often not writable, so the file is written to the user's
// configuration folder ($XDG_CONFIG_HOME/zmt-drive-studio/<language>/, by default under
// ~/.config) and read from there first, from the skin folder second. It is written to a
// new file in the same folder and renamed over the old one, so a failed write never
// leaves a broken file.

#include <cstdint>
#include <optional>
#include <string>

#include "core/FileAccess.h"  // WriteFileAtomically, the save of the settings file
#include "data/CommSettings.h"

namespace zmt {

inline constexpr const char* kCommConfigFileName = "CommunicationConfigure.xml";
// A larger file is not read.
inline constexpr uint64_t kCommConfigMaxBytes = 4194304;

// The choice lists of the settings window, in list order.
inline constexpr int32_t kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr int kBaudRateDefaultIndex = 3;  // 9600
inline constexpr char kParityLetters[] = {'N', 'O', 'E', 'M', 'S'};
inline constexpr int32_t kDataBits[] = {6, 7, 8};
inline constexpr int32_t kStopBits[] = {1, 2};
// The last choice is the simulated adapter of zmt-drive-sim --can: it speaks as a USBCAN2
// over the socket the adapter setting names.
inline constexpr const char* kCanTypeNames[] = {"USBCAN1", "USBCAN2", "USBCAN_2E_U", "SIMULATED"};
inline constexpr int kCanTypeSimulatedIndex = 3;
// The adapter device type of each CAN type selection.
inline constexpr int32_t kCanDeviceTypes[] = {3, 4, 21, 4};
// The prefix of a simulated adapter's socket in the adapter setting.
inline constexpr const char* kSimulatedAdapterPrefix = "sim:";
inline constexpr const char* kCanBaudNames[] = {"1000K", "800K", "500K", "250K",
                                                "125K",  "100K", "50K",  "20K"};
inline constexpr int32_t kCanBaudKbps[] = {1000, 800, 500, 250, 125, 100, 50, 20};

// What the settings window's controls hold: list positions (-1: nothing selected) and the
// texts of the edits.
struct CommConfigControls {
    int32_t comPort = 0;  // the selected port number; 0: none
    int baudIndex = -1;
    int parityIndex = -1;
    int dataBitsIndex = -1;
    int stopBitsIndex = -1;
    std::string commTimeout, frameTimeout, resendCount;
    int canTypeIndex = -1;
    int canBaudIndex = -1;
    std::string canCommTimeout, canResendCount;
    // The CAN interface ("can0") or the simulated adapter's socket; empty: the default.
    std::string canAdapter;
    // The USB device: empty (or "usb") for the device 0804:0201, a socket path (or
    // "sim:PATH") for the simulated device.
    std::string usbDevice;
};

// What a file sets; an attribute that is not there sets nothing.
struct CommConfigRead {
    std::optional<int> baudIndex, parityIndex, dataBitsIndex, stopBitsIndex;
    std::optional<std::string> commTimeout, frameTimeout, resendCount;
    std::optional<int> canTypeIndex, canBaudIndex;
    std::optional<std::string> canCommTimeout, canResendCount, canAdapter;
    std::optional<std::string> usbDevice;
};

// The adapter setting of the links for what the CAN page holds: a simulated adapter's
// socket gets the "sim:" prefix; a real adapter's interface is taken as typed.
std::string CanAdapterSetting(int canTypeIndex, const std::string& text);
// What the CAN page shows for an adapter setting (the socket without its prefix).
std::string CanAdapterText(const std::string& setting);
// The USB device setting for what the USB page holds: the text without surrounding blanks.
std::string UsbDeviceSetting(const std::string& text);

// The file's bytes for `controls` (lines end with CR LF).
std::string FormatCommConfig(const CommConfigControls& controls);

// Reads `text`; false (and `out` untouched) unless it is XML whose root element is
// "CommunicationConfigure".
bool ParseCommConfig(const std::string& text, CommConfigRead& out);
// Reads the file at `path`; false when it is missing, empty, larger than
// kCommConfigMaxBytes or unreadable.
bool ReadCommConfigFile(const std::string& path, CommConfigRead& out);

// The settings in effect at start: the user's file (`userFolder`), else the skin folder's
// copy, applied to `settings`; false (and `settings` untouched) when neither can be read.
// What a file leaves out keeps its value.
bool LoadSavedCommSettings(const std::string& userFolder, const std::string& skinFolder,
                           CommSettings& settings);
// What a file sets, applied to the settings record: the values the settings window shows
// for it (an unknown baud rate is 9600, as the window selects it).
void ApplyCommConfig(const CommConfigRead& read, CommSettings& settings);

// The integer an edit's text stands for: leading blanks, an optional sign, digits; 0 when
// there are none (what StrToIntA gives).
int32_t StrToIntA(const std::string& text);

// The user's folder for the files of `language` ("EN", "CN"):
// $XDG_CONFIG_HOME/zmt-drive-studio/<language> (or ~/.config/...); empty when neither
// XDG_CONFIG_HOME nor HOME is set.
std::string UserCommConfigFolder(const std::string& language);

}  // namespace zmt
