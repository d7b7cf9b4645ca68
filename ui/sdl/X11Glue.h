#pragma once
// What the back end does with the X display SDL opened (only under the x11 video driver):
// X errors are logged and never end the program, and the message loop waits on the X
// connection itself, so no other thread ever sends an X request to wake it.

namespace zmt::ui::x11 {

// What a window that belongs to another window is, for the window manager.
enum class PopupRole { Normal, DropDown, Menu, ToolTip };

// Installs the X error handler (logs the error and goes on). Call after SDL video started.
void InstallErrorHandler();
// Whether a window manager has announced itself on the display named by DISPLAY (tests).
bool WindowManagerRunning();
// Number of X errors handled since start (tests).
unsigned long ErrorCount();
// The file descriptor of the X connection of `sdlWindow`'s display, or -1 (not X11).
int ConnectionFd(void* sdlWindow);
// Sends what Xlib buffered and answers whether events are already queued (so the loop must
// not block). False when `sdlWindow` is not an X11 window.
bool FlushAndCheckQueued(void* sdlWindow);
// Marks `sdlWindow` (not mapped yet) as belonging to `ownerSdlWindow`: WM_TRANSIENT_FOR names
// the owner, so the window manager keeps it above the owner (a modal dialog included), and
// _NET_WM_WINDOW_TYPE says what it is (a drop-down list, a pop-up menu, a tooltip). Nothing
// happens off X11 or with no owner.
void SetPopupRole(void* sdlWindow, void* ownerSdlWindow, PopupRole role);
// Hands the move of `sdlWindow` to the window manager while the left button is held; the
// move counts from the screen point (`rootX`, `rootY`), where the button went down
// (_NET_WM_MOVERESIZE). False off X11 or when
// no window manager runs on the window's display: the caller moves the window itself.
bool StartWindowMove(void* sdlWindow, int rootX, int rootY);

}  // namespace zmt::ui::x11
