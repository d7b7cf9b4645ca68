#pragma once
// The X server's stacking order as the user sees it (tests; kept apart from the X headers,
// whose macros clash with the test framework's names).

#include <string>
#include <vector>

namespace zmt::ui::test {

// The names of the viewable windows on the display named by DISPLAY, bottom to top. A
// window manager's frame stands for the client window inside it (the one with WM_STATE);
// a window the manager does not manage (a tooltip) stands for itself. Empty when the
// display cannot be opened.
std::vector<std::string> StackingOrder();

}  // namespace zmt::ui::test
