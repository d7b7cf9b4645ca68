#pragma once
// What the message loop shares with the window classes of the back end (UI thread only).

#include <cstdint>
#include <vector>

#include "ui/sdl/WindowBase.h"

namespace zmt::ui::detail {

void RegisterWindow(WindowBase* window);
// The window is gone: forget it, and hand an adopted window to destruction at the end of
// the loop turn.
void UnregisterWindow(WindowBase* window);
// An adopted window whose native window was never created goes to destruction too.
void DiscardAdopted(WindowBase* window);
WindowBase* FindWindowById(uint32_t sdlWindowId);
// Live windows in creation order, and the one a user would look at: the innermost modal
// window, else the newest visible one (nullptr when none).
std::vector<WindowBase*> AllWindows();
WindowBase* TopWindow();
// Modal windows, innermost last.
void PushModal(WindowBase* window);
void PopModal(WindowBase* window);
// Whether input for `window` is delivered while modal windows are open: the innermost
// modal window and the windows it owns (menus, drop-downs) take input, others do not.
bool AcceptsInput(WindowBase* window);
// Called before a mouse press is delivered to `window` (open menus close on a press
// outside them).
void SetMouseDownHook(void (*hook)(WindowBase* window));
// Wakes the loop from its wait (any thread).
void WakeLoop();
// Marks a window as busy in a handler (it is not destroyed until the handler returns).
struct BusyScope {
    explicit BusyScope(WindowBase* w);
    ~BusyScope();
    WindowBase* window;
};

}  // namespace zmt::ui::detail
