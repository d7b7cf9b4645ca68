#pragma once
// Notifications (a type text and its sender), the receivers windows register with the
// paint manager, the message-handler chain, and the factory a window gives the layout
// builder for element classes the library does not know.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/Geometry.h"

namespace zmt::ui {

class ControlUI;

// Notification type texts the library sends.
namespace notify {
inline constexpr const char* kWindowInit = "windowinit";
inline constexpr const char* kClick = "click";
inline constexpr const char* kSelectChanged = "selectchanged";
inline constexpr const char* kCheckedChanged = "checkedchanged";
inline constexpr const char* kItemSelect = "itemselect";
inline constexpr const char* kItemClick = "itemclick";
inline constexpr const char* kItemActivate = "itemactivate";
inline constexpr const char* kItemExpand = "itemexpand";
inline constexpr const char* kItemCollapse = "itemcollapse";
inline constexpr const char* kTextChanged = "textchanged";
inline constexpr const char* kSetFocus = "setfocus";
inline constexpr const char* kKillFocus = "killfocus";
inline constexpr const char* kReturn = "return";
inline constexpr const char* kTabSelect = "tabselect";
inline constexpr const char* kTimer = "timer";
inline constexpr const char* kMenu = "menu";
inline constexpr const char* kScroll = "scroll";
inline constexpr const char* kDropDown = "dropdown";
}  // namespace notify

struct Notification {
    std::string type;
    ControlUI* sender = nullptr;  // valid while the notification is delivered
    uint64_t timestamp = 0;       // milliseconds of the paint manager's clock
    Point pt;                     // pointer position when the notification arose
    uintptr_t wParam = 0;         // type-specific: "itemselect" new index, "timer" id, ...
    intptr_t lParam = 0;          // "itemselect" old index, ...
};

class NotifyReceiver {
  public:
    virtual ~NotifyReceiver() = default;
    virtual void Notify(Notification& msg) = 0;
};

// A window message as the back end passes it on (see ui/Messages.h for the numbers).
struct WindowMessage {
    uint32_t id = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// A link of the paint manager's message-handler chain. Return true when the message is
// handled; `result` is then the answer.
class MessageHandler {
  public:
    virtual ~MessageHandler() = default;
    virtual bool HandleMessage(const WindowMessage& msg, intptr_t& result) = 0;
};

// Creates the program's own control classes for element names the library does not know.
// Answers nullptr for names it does not know either.
class ControlFactory {
  public:
    virtual ~ControlFactory() = default;
    virtual std::unique_ptr<ControlUI> CreateControl(std::string_view elementName) = 0;
};

}  // namespace zmt::ui
