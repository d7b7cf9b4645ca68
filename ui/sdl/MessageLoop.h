#pragma once
// The process-wide message loop of the UI thread. It waits for native events, posted
// messages, posted tasks and timer deadlines (an idle program sleeps in the wait and uses no
// CPU), dispatches them, runs the paint managers' housekeeping and paints every window with
// dirty rectangles once per turn.
//
// Any thread may post tasks and messages; they run on the UI thread in the order they were
// posted (one queue for both, first in, first out).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/sdl/WindowBase.h"

namespace zmt::ui {

// Starts the window system (SDL video, image loading) on the calling thread, which becomes
// the UI thread. Safe to call again. False with a message when no display can be used.
bool InitBackend(std::string* error = nullptr);
// Releases what InitBackend started (after every window is gone).
void ShutdownBackend();
// The display scale the back end uses (1 unless the display or ZMT_UI_SCALE asks for more).
float BackendScale();
// The name of the SDL video driver in use ("x11", "offscreen", ...).
std::string BackendDriver();

class MessageLoop {
  public:
    static MessageLoop& Instance();

    // Runs until the quit message arrives; answers its code.
    int Run();
    // Runs turns until `done()` is true, a quit is pending, or `timeout` has passed.
    // Answers `done()` at the end. A pending quit is left for the outer loop.
    bool RunUntil(const std::function<bool()>& done,
                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // One turn: waits up to `maxWait` for something to do (zero: only what is pending),
    // handles it, runs housekeeping and paints. Answers false once quit is pending.
    bool RunOnce(std::chrono::milliseconds maxWait);

    // Thread-safe posting. Messages to a window that is gone by then are dropped.
    void PostTask(std::function<void()> task);
    void PostMessage(WindowHandle window, uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
    void PostQuit(int code = 0);
    bool IsQuitPending() const;
    int QuitCode() const;
    // SIGTERM, SIGINT and SIGHUP end the loop from then on like a quit message (code 0), so the
    // program shuts down the way Quit does.
    void QuitOnSignals();
    // Forgets a pending quit (a test that ran a loop to its end and starts another).
    void ResetQuit();

    // Loop timers (UI thread): `fn` runs every `period` until killed. Answers the id.
    int SetTimer(std::chrono::milliseconds period, std::function<void()> fn);
    void KillTimer(int id);

    // Counters for benchmarks: loop turns that woke from a wait, and paints done.
    uint64_t WakeupCount() const;

  private:
    MessageLoop() = default;
};

// Shorthands for the loop's posting API.
void PostTask(std::function<void()> task);
void PostMessage(WindowHandle window, uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
void PostQuitMessage(int code = 0);

}  // namespace zmt::ui
