#pragma once
// Every numbered text of the program under one name each: the number of its row in the
// resource database (resources/DataBase/Resource.sql, table Resource, which holds the
// English and the Chinese text). The names follow the rows' keys. A new text gets its row
// there and its name here.

#include <string>

namespace zmt {

inline constexpr int kTextReadButton = 1;          // ParamReadButton
inline constexpr int kTextWriteButton = 2;         // ParamWriteButton ("Write")
inline constexpr int kTextDetailButton = 3;        // ParamDetailButton
inline constexpr int kTextAskChangeCommType = 4;   // asked before the card type changes
inline constexpr int kTextCanOrUsbOpen = 5;        // the CAN or USB link is connected
inline constexpr int kTextSerialOpen = 6;          // the RS-485 port is connected
inline constexpr int kTextNoDeviceAtAddress = 7;   // no device of the project has the station
inline constexpr int kTextOtherDeviceType = 8;     // a copy between different device types
inline constexpr int kTextSerialNotOpen = 9;       // the RS-485 link is not open
inline constexpr int kTextCanOrUsbNotOpen = 10;    // the CAN or USB link is not open
inline constexpr int kTextParameterCaption = 11;   // ParameterCaption
inline constexpr int kTextMonitorCaption = 12;     // MonitorCaption
inline constexpr int kTextStationCaption = 13;     // ParamTabCaption ("Station ")
inline constexpr int kTextConnectCaption = 14;     // ConnectCaption
inline constexpr int kTextDisconnectCaption = 15;  // DisconnectCaption
inline constexpr int kTextProjectHasNoDevice = 16;
inline constexpr int kTextNoParameterArea = 17;
inline constexpr int kTextFileTypeNoMatch = 18;  // a parameter file of another device type
inline constexpr int kTextTransferRunning = 19;  // a transfer is still running
inline constexpr int kTextAlarmCaption = 20;     // AlarmCaption
inline constexpr int kTextFileNoMatch = 21;      // another language or device database
inline constexpr int kTextAskSwitchLanguage = 22;
inline constexpr int kTextUsbOpenFailed = 23;    // the USB link cannot be opened
inline constexpr int kTextUsbNotConnected = 24;  // the USB link is not connected (key UsbNotOpen)
inline constexpr int kTextUsbOpen = 25;          // the USB link is connected
inline constexpr int kTextAddressInUse = 26;     // another device has the station address
inline constexpr int kTextLanguageNotSaved = 27;
inline constexpr int kTextAddressOutOfRange = 28;  // a station address not within 1-247
inline constexpr int kTextRangeTooLarge = 29;      // a range of more than 247 devices
inline constexpr int kTextDatabaseUnreadable = 30;
// The texts below take a detail (which file, which entries, and why).
inline constexpr int kTextFileNotWritten = 31;
inline constexpr int kTextFileNotRead = 32;  // a parameter file that cannot be read
inline constexpr int kTextImportDatabaseUnreadable = 33;
inline constexpr int kTextProjectNotLoaded = 34;
inline constexpr int kTextProjectNotSaved = 35;
inline constexpr int kTextDevicesSkipped = 36;
inline constexpr int kTextImportEntriesRefused = 37;
// "Station %d does not answer." (the station's number in place of %d): a batch stopped
// for a station that left its requests unanswered.
inline constexpr int kTextStationNoAnswer = 38;
// The open link's device went away and the link was closed (its detail names the device).
inline constexpr int kTextLinkLost = 39;
// The new-project wizard's demonstration list: its four folders and its leaves' description.
inline constexpr int kTextDemoInverters = 40;
inline constexpr int kTextDemoServos = 41;
inline constexpr int kTextDemoCustomDevices = 42;
inline constexpr int kTextDemoCardSelection = 43;
inline constexpr int kTextDemoLeafDescription = 44;
// A station found by the bus search whose type cannot be told (its detail names the station
// and the type chosen for the search): add it as that type?
inline constexpr int kTextSearchTypeUnknown = 45;
// A device card's state in words: its station answers, stays silent, the link is closed,
// the card waits for its first probe, the drive has tripped.
inline constexpr int kTextCardOnline = 50;
inline constexpr int kTextCardOffline = 51;
inline constexpr int kTextCardNotConnected = 52;
inline constexpr int kTextCardChecking = 53;
inline constexpr int kTextCardFault = 54;
// The status bar after the open link's settings ("COM1 19200 8N1 — connected").
inline constexpr int kTextLinkConnected = 55;
inline constexpr int kTextLinkNotConnected = 56;
// The copy window: stations of an address range that were not added (its detail lists them
// under the two headings that follow), and the report's line when the user stops a run.
inline constexpr int kTextCopyStationsRefused = 70;
inline constexpr int kTextCopyOtherType = 71;  // heading: stations of another device type
inline constexpr int kTextCopyNoDevice = 72;   // heading: addresses without a device
inline constexpr int kTextCopyStopped = 73;
// "Write all" after an import: what it wrote and how many rows (%d) it left as they are.
inline constexpr int kTextWroteImportedOnly = 74;
// The oscilloscope (80-89): the chart's axes when it shows time and the values in their
// units, and the axes of the raw samples; the channel choice that records nothing.
inline constexpr int kTextScopeTimeSeconds = 80;
inline constexpr int kTextScopeTimeMilliseconds = 81;
inline constexpr int kTextScopeScaledValue = 82;
inline constexpr int kTextScopeNoChannel = 83;
inline constexpr int kTextScopeSampleIndex = 84;
inline constexpr int kTextScopeRawValue = 85;
// A setting field whose value the drive did not give ("Not read"), and its tooltip: why
// ("%s", one of the next four), and what to do.
inline constexpr int kTextSettingNotRead = 60;
inline constexpr int kTextSettingReadFailed = 65;
// Why a read or a poll brought no value: no answer, the drive refused it ("%d": its
// exception code), a command was sent first, the link is closed.
inline constexpr int kTextReplyNoAnswer = 61;
inline constexpr int kTextReplyRefused = 62;
inline constexpr int kTextReplyCancelled = 63;
inline constexpr int kTextReplyNotSent = 64;
// Why a setting is not written: no value of the drive's and none typed.
inline constexpr int kTextSettingValueUnknown = 66;

// Text `text` with `number` in place of its "%d".
inline std::string WithNumber(std::string text, long number) {
    const auto at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
}

}  // namespace zmt
