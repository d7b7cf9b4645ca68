#pragma once
// The library's window message numbers. The back end translates native events into these;
// the paint manager's message handler understands the input ones. Mouse messages carry
// the client position in lParam (x in the low 16 bits, y in the next 16, both signed);
// key messages carry the Key code in wParam; the wheel carries its notches in wParam
// (signed). The system's own messages start at kUser.

#include <cstdint>

#include "ui/Geometry.h"

namespace zmt::ui::msg {

inline constexpr uint32_t kCreate = 0x0001;
inline constexpr uint32_t kDestroy = 0x0002;
inline constexpr uint32_t kSize = 0x0005;
inline constexpr uint32_t kActivate = 0x0006;
inline constexpr uint32_t kSetFocus = 0x0007;
inline constexpr uint32_t kKillFocus = 0x0008;
inline constexpr uint32_t kPaint = 0x000F;
inline constexpr uint32_t kClose = 0x0010;
inline constexpr uint32_t kQuit = 0x0012;
inline constexpr uint32_t kGetMinMaxInfo = 0x0024;
inline constexpr uint32_t kNcCreate = 0x0081;
inline constexpr uint32_t kNcDestroy = 0x0082;
inline constexpr uint32_t kNcCalcSize = 0x0083;
inline constexpr uint32_t kNcHitTest = 0x0084;
inline constexpr uint32_t kNcPaint = 0x0085;
inline constexpr uint32_t kNcActivate = 0x0086;
inline constexpr uint32_t kNcRButtonDown = 0x00A4;
inline constexpr uint32_t kKeyDown = 0x0100;
inline constexpr uint32_t kKeyUp = 0x0101;
inline constexpr uint32_t kChar = 0x0102;  // wParam: one Unicode code point
inline constexpr uint32_t kSysCommand = 0x0112;
inline constexpr uint32_t kTimer = 0x0113;
inline constexpr uint32_t kMouseMove = 0x0200;
inline constexpr uint32_t kLButtonDown = 0x0201;
inline constexpr uint32_t kLButtonUp = 0x0202;
inline constexpr uint32_t kLButtonDblClk = 0x0203;
inline constexpr uint32_t kRButtonDown = 0x0204;
inline constexpr uint32_t kRButtonUp = 0x0205;
inline constexpr uint32_t kMouseWheel = 0x020A;
inline constexpr uint32_t kMouseLeave = 0x02A3;
inline constexpr uint32_t kUser = 0x0400;

// System commands (kSysCommand wParam).
inline constexpr uintptr_t kScClose = 0xF060;
inline constexpr uintptr_t kScMinimize = 0xF020;
inline constexpr uintptr_t kScMaximize = 0xF030;
inline constexpr uintptr_t kScRestore = 0xF120;

// Hit-test answers (kNcHitTest).
inline constexpr int kHtClient = 1;
inline constexpr int kHtCaption = 2;
inline constexpr int kHtLeft = 10;
inline constexpr int kHtRight = 11;
inline constexpr int kHtTop = 12;
inline constexpr int kHtTopLeft = 13;
inline constexpr int kHtTopRight = 14;
inline constexpr int kHtBottom = 15;
inline constexpr int kHtBottomLeft = 16;
inline constexpr int kHtBottomRight = 17;

inline intptr_t PackPoint(Point p) {
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(p.x))) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(p.y)) << 16));
}
inline Point UnpackPoint(intptr_t lParam) {
    return {static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}

}  // namespace zmt::ui::msg
