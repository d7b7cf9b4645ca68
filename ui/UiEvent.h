#pragma once
// Input and internal events delivered to a control's DoEvent. The paint manager produces
// them from the back end's input (or from synthetic input in tests) and routes them: mouse
// events to the control under the pointer (or the one that captured it), keys and text to
// the focused control.

#include <cstdint>
#include <string>

#include "ui/Geometry.h"

namespace zmt::ui {

class ControlUI;

enum class EventType {
    MouseMove,
    MouseEnter,  // the pointer entered the control (it became hot)
    MouseLeave,  // the pointer left the control
    ButtonDown,  // left button
    ButtonUp,
    DoubleClick,  // left button, second click
    RightButtonDown,
    RightButtonUp,
    ContextMenu,
    ScrollWheel,  // wheelDelta > 0: away from the user (up), < 0: down
    KeyDown,
    KeyUp,
    Char,  // text typed (UTF-8 in `text`)
    SetFocus,
    KillFocus,
    Timer,  // `timerId`
    SetCursor,
};

// Key codes of KeyDown and KeyUp. Printable keys use their upper-case ASCII code.
enum Key : int {
    kKeyBack = 8,
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyDelete = 46,
};

// Modifier flags.
inline constexpr unsigned kModShift = 1;
inline constexpr unsigned kModControl = 2;
inline constexpr unsigned kModAlt = 4;
inline constexpr unsigned kModLeftButton = 8;

struct UiEvent {
    EventType type = EventType::MouseMove;
    ControlUI* sender = nullptr;  // the control the event is delivered to
    Point pt;                     // pointer position in client coordinates
    int key = 0;                  // KeyDown/KeyUp: a Key code
    unsigned modifiers = 0;       // Modifier flags
    int wheelDelta = 0;           // ScrollWheel: notches, positive = up
    int timerId = 0;              // Timer
    std::string text;             // Char: the typed text
    uint64_t timestamp = 0;       // milliseconds of the paint manager's clock
};

}  // namespace zmt::ui
