#pragma once
// An area of a window: a subtree, found by the name of its root control, whose commands one
// controller owns. The window's dispatch asks which area holds the sender of a notification
// and offers it to that area's controller first.

#include <functional>
#include <string_view>

namespace zmt::ui {

class ControlUI;

class AreaController {
  public:
    // Handler of a command; the sender is the control that sent the notification.
    using Command = std::function<void(ControlUI* sender)>;

    virtual ~AreaController() = default;
    // The name of the control whose subtree is the area.
    virtual std::string_view RootName() const = 0;
    // A click inside the area. True when the area handled it; false: the window runs the
    // sender's named command.
    virtual bool OnClick(ControlUI* sender) {
        (void)sender;
        return false;
    }
};

}  // namespace zmt::ui
