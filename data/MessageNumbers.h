#pragma once
// Numbers of the user messages in Resource.db that more than one area shows.

#include <string>

namespace zmt {

inline constexpr int kTextSerialNotOpen = 9;     // the RS-485 link is not open
inline constexpr int kTextCanOrUsbNotOpen = 10;  // the CAN or USB link is not open
inline constexpr int kTextTransferRunning = 19;  // a transfer is still running
// "Station %d does not answer." (the station's number in place of %d): a batch stopped
// for a station that left its requests unanswered.
inline constexpr int kTextStationNoAnswer = 38;
// The open link's device went away and the link was closed (its detail names the device).
inline constexpr int kTextLinkLost = 39;

// Text `text` with `number` in place of its "%d".
inline std::string WithNumber(std::string text, long number) {
    const auto at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
}

}  // namespace zmt
