#pragma once
// Every message number of the system in one place: the bus messages participants are
// notified with, the parameter service's own commands, and the main window's own window
// messages. A new message gets its number here, so no two can collide.

#include <cstdint>

namespace zmt {

// --- bus messages (ThreadMessage::type) -------------------------------------------------
inline constexpr int32_t kMsgFrame = 4;  // MsgFrame: a CommFrame for the receiver's queue
inline constexpr int32_t kMsgQuit = 9;   // MsgQuit: end the receiver's loop

// --- the parameter service's commands (sent by direct call on the UI thread) -------------
inline constexpr int32_t kMsgReadRow = 5;        // a row index
inline constexpr int32_t kMsgReadSelected = 6;   // no payload
inline constexpr int32_t kMsgWriteRow = 7;       // a row index
inline constexpr int32_t kMsgWriteSelected = 8;  // no payload
inline constexpr int32_t kMsgPause = 10;         // stop touching the list until resumed
inline constexpr int32_t kMsgResume = 11;        // the list was rebuilt; go on

// --- window messages of the main window's own (posted by the popup menus) -----------------
inline constexpr uint32_t kWindowMessageUser = 0x0400;
inline constexpr uint32_t UM_SWITCH_LANGUAGE = kWindowMessageUser + 1;
inline constexpr uint32_t UM_REMOVE_ALL_DEVICES = kWindowMessageUser + 2;
inline constexpr uint32_t UM_REMOVE_DEVICE = kWindowMessageUser + 3;  // lParam: the device card
// lParam: the station address of the device whose parameters the page is to show
inline constexpr uint32_t UM_OPEN_PARAMETERS = kWindowMessageUser + 4;
// lParam: the device card whose device manager opens.
inline constexpr uint32_t UM_OPEN_DEVICE_MANAGER = kWindowMessageUser + 5;
// The bus search window.
inline constexpr uint32_t UM_SEARCH_BUS = kWindowMessageUser + 6;

}  // namespace zmt
