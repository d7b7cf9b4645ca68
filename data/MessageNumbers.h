#pragma once
// Numbers of the user messages in Resource.db that more than one area shows.

namespace zmt {

inline constexpr int kTextSerialNotOpen = 9;     // the RS-485 link is not open
inline constexpr int kTextCanOrUsbNotOpen = 10;  // the CAN or USB link is not open
inline constexpr int kTextTransferRunning = 19;  // a transfer is still running

}  // namespace zmt
