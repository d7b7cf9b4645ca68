#include "ui/sdl/MessageLoop.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ui/PaintManager.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/X11Glue.h"

namespace zmt::ui {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

struct PostedItem {
    std::function<void()> task;  // a task, or empty for a message
    WindowHandle window = nullptr;
    uint32_t id = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

struct LoopTimer {
    std::chrono::milliseconds period;
    SteadyTime due;
    std::function<void()> fn;
};

struct LoopState {
    std::mutex mutex;  // protects queue, quitPending, quitCode, wakeSent
    std::deque<PostedItem> queue;
    bool quitPending = false;
    int quitCode = 0;
    bool wakeSent = false;
    // Written by any thread to wake the loop; the loop waits on it (and on the X connection
    // when there is one). Nothing but the UI thread ever talks to the window system, so no
    // wake-up can reach a window that is being destroyed.
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<uint64_t> wakeups{0};

    // UI thread only from here on.
    std::vector<WindowBase*> windows;  // live native windows, in creation order
    std::vector<std::unique_ptr<WindowBase>> adopted;
    std::vector<std::unique_ptr<WindowBase>> graveyard;
    std::vector<WindowBase*> modalStack;
    std::map<WindowBase*, int> busy;
    std::map<int, LoopTimer> timers;
    int nextTimerId = 1;
    void (*mouseDownHook)(WindowBase*) = nullptr;
};

LoopState& State() {
    static LoopState* state = new LoopState();  // lives until exit; worker threads may post late
    return *state;
}

// Set by the SIGTERM / SIGINT / SIGHUP handler; the loop turns it into a quit message.
std::atomic<bool> g_quitSignal{false};
int g_signalWakeFd = -1;  // the loop's wake-up descriptor, written by the signal handler

extern "C" void OnQuitSignal(int) {
    g_quitSignal.store(true);
    uint64_t one = 1;
    if (g_signalWakeFd >= 0) {
        [[maybe_unused]] ssize_t n = write(g_signalWakeFd, &one, sizeof one);
    }
}

// Waits up to `ms` for a wake-up or, when a window of the display is open, for input on the
// X connection. Drivers without a connection (offscreen, dummy) only have the wake-ups.
void WaitForWork(int ms) {
    LoopState& s = State();
    void* native = nullptr;
    for (WindowBase* w : s.windows)
        if (w->GetNativeWindow()) {
            native = w->GetNativeWindow();
            break;
        }
    pollfd fds[2] = {{s.wakeFd, POLLIN, 0}, {-1, POLLIN, 0}};
    int count = 1;
    if (native) {
        if (x11::FlushAndCheckQueued(native)) return;
        fds[1].fd = x11::ConnectionFd(native);
        if (fds[1].fd >= 0) count = 2;
    }
    if (s.wakeFd < 0) {
        SDL_Delay(static_cast<Uint32>(std::min(ms, 10)));
        return;
    }
    poll(fds, static_cast<nfds_t>(count), ms);
}

bool IsAncestorOwner(WindowBase* owner, WindowBase* w) {
    for (WindowBase* p = w; p; p = p->GetOwner())
        if (p == owner) return true;
    return false;
}

}  // namespace

namespace detail {

void RegisterWindow(WindowBase* window) {
    State().windows.push_back(window);
}

void UnregisterWindow(WindowBase* window) {
    LoopState& s = State();
    s.windows.erase(std::remove(s.windows.begin(), s.windows.end(), window), s.windows.end());
    s.modalStack.erase(std::remove(s.modalStack.begin(), s.modalStack.end(), window),
                       s.modalStack.end());
    for (auto it = s.adopted.begin(); it != s.adopted.end(); ++it) {
        if (it->get() == window) {
            s.graveyard.push_back(std::move(*it));
            s.adopted.erase(it);
            break;
        }
    }
}

void DiscardAdopted(WindowBase* window) {
    UnregisterWindow(window);
}

WindowBase* FindWindowById(uint32_t id) {
    for (WindowBase* w : State().windows)
        if (w->GetNativeWindow() && SDL_GetWindowID(w->GetNativeWindow()) == id) return w;
    return nullptr;
}

std::vector<WindowBase*> AllWindows() {
    return State().windows;
}

WindowBase* TopWindow() {
    LoopState& s = State();
    if (!s.modalStack.empty()) return s.modalStack.back();
    for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it)
        if ((*it)->IsVisible() && !((*it)->GetExStyle() & style::kExNoActivate)) return *it;
    return s.windows.empty() ? nullptr : s.windows.back();
}

void SetMouseDownHook(void (*hook)(WindowBase* window)) {
    State().mouseDownHook = hook;
}

void PushModal(WindowBase* window) {
    State().modalStack.push_back(window);
}

void PopModal(WindowBase* window) {
    auto& st = State().modalStack;
    st.erase(std::remove(st.begin(), st.end(), window), st.end());
}

bool AcceptsInput(WindowBase* window) {
    auto& st = State().modalStack;
    if (st.empty()) return true;
    return IsAncestorOwner(st.back(), window);
}

void WakeLoop() {
    LoopState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.wakeSent) return;
        s.wakeSent = true;
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(s.wakeFd, &one, sizeof one);
}

BusyScope::BusyScope(WindowBase* w) : window(w) {
    ++State().busy[w];
}
BusyScope::~BusyScope() {
    auto& b = State().busy;
    if (--b[window] <= 0) b.erase(window);
}

}  // namespace detail

WindowBase* AdoptWindow(std::unique_ptr<WindowBase> window) {
    WindowBase* raw = window.get();
    if (raw) State().adopted.push_back(std::move(window));
    return raw;
}

bool IsWindow(WindowHandle window) {
    if (!window) return false;
    const auto& ws = State().windows;
    return std::find(ws.begin(), ws.end(), window) != ws.end();
}

MessageLoop& MessageLoop::Instance() {
    static MessageLoop loop;
    return loop;
}

void MessageLoop::PostTask(std::function<void()> task) {
    if (!task) return;
    LoopState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.queue.push_back(PostedItem{std::move(task)});
    }
    detail::WakeLoop();
}

void MessageLoop::PostMessage(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    LoopState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.queue.push_back(PostedItem{{}, window, id, wParam, lParam});
    }
    detail::WakeLoop();
}

void MessageLoop::PostQuit(int code) {
    LoopState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.quitPending) {
            s.quitPending = true;
            s.quitCode = code;
        }
    }
    detail::WakeLoop();
}

bool MessageLoop::IsQuitPending() const {
    LoopState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.quitPending;
}

int MessageLoop::QuitCode() const {
    LoopState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.quitCode;
}

void MessageLoop::ResetQuit() {
    LoopState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.quitPending = false;
    s.quitCode = 0;
}

int MessageLoop::SetTimer(std::chrono::milliseconds period, std::function<void()> fn) {
    LoopState& s = State();
    if (period.count() < 1) period = std::chrono::milliseconds(1);
    int id = s.nextTimerId++;
    s.timers[id] = LoopTimer{period, std::chrono::steady_clock::now() + period, std::move(fn)};
    return id;
}

void MessageLoop::KillTimer(int id) {
    State().timers.erase(id);
}

uint64_t MessageLoop::WakeupCount() const {
    return State().wakeups.load();
}

void MessageLoop::QuitOnSignals() {
    g_signalWakeFd = State().wakeFd;
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A closed terminal (SIGHUP) ends the program as cleanly as SIGTERM does, unless it was
    // started to outlive its terminal (nohup: the signal ignored from the start).
    struct sigaction hangup {};
    if (sigaction(SIGHUP, nullptr, &hangup) != 0 || hangup.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
}

int MessageLoop::Run() {
    while (RunOnce(std::chrono::hours(1))) {
    }
    return QuitCode();
}

bool MessageLoop::RunUntil(const std::function<bool()>& done,
                           std::optional<std::chrono::milliseconds> timeout) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (IsQuitPending()) break;
        auto wait = std::chrono::milliseconds(std::chrono::hours(1));
        if (timeout) {
            auto left = *timeout - std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start);
            if (left.count() <= 0) break;
            wait = left;
        }
        RunOnce(wait);
    }
    return done();
}

bool MessageLoop::RunOnce(std::chrono::milliseconds maxWait) {
    LoopState& s = State();
    auto now = std::chrono::steady_clock::now();

    // 1. How long to wait: until the earliest timer of the loop or of a window.
    SteadyTime deadline = now + maxWait;
    for (auto& [id, t] : s.timers) deadline = std::min(deadline, t.due);
    for (WindowBase* w : s.windows) {
        if (PaintManager* pm = w->GetPaintManager()) {
            if (auto d = pm->NextTimerDeadline()) deadline = std::min(deadline, *d);
            if (pm->HasDirtyRects() || pm->IsLayoutNeeded()) deadline = now;
        }
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.queue.empty() || s.quitPending || s.wakeSent) deadline = now;
    }
    int waitMs = static_cast<int>(std::clamp<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() +
            (deadline > now ? 1 : 0),
        0, 24LL * 3600 * 1000));

    // 2. Wait for an event, a post or the deadline.
    std::vector<SDL_Event> events;
    SDL_Event ev;
    bool woke = false;
    if (SDL_PollEvent(&ev)) {
        events.push_back(ev);
    } else if (waitMs > 0) {
        woke = true;
        WaitForWork(waitMs);
    }
    if (woke) s.wakeups.fetch_add(1);
    while (SDL_PollEvent(&ev)) events.push_back(ev);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.wakeSent = false;
        uint64_t drained = 0;
        [[maybe_unused]] ssize_t n = read(s.wakeFd, &drained, sizeof drained);
    }

    if (g_quitSignal.exchange(false)) PostQuit(0);

    // 3. Native events to their windows (input only where the modal state allows it).
    for (const SDL_Event& e : events) {
        if (e.type == SDL_QUIT) continue;  // windows close through their own messages
        uint32_t windowId = 0;
        bool input = true;
        switch (e.type) {
            case SDL_WINDOWEVENT:
                windowId = e.window.windowID;
                input = e.window.event == SDL_WINDOWEVENT_CLOSE;
                break;
            case SDL_MOUSEMOTION:
                windowId = e.motion.windowID;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                windowId = e.button.windowID;
                break;
            case SDL_MOUSEWHEEL:
                windowId = e.wheel.windowID;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                windowId = e.key.windowID;
                break;
            case SDL_TEXTINPUT:
                windowId = e.text.windowID;
                break;
            case SDL_TEXTEDITING:
                windowId = e.edit.windowID;
                break;
            default:
                continue;
        }
        WindowBase* w = detail::FindWindowById(windowId);
        if (!w) continue;
        if (input && !detail::AcceptsInput(w)) {
            if (e.type == SDL_MOUSEBUTTONDOWN && !s.modalStack.empty() &&
                s.modalStack.back()->GetNativeWindow())
                SDL_RaiseWindow(s.modalStack.back()->GetNativeWindow());
            continue;
        }
        detail::BusyScope busy(w);
        if (e.type == SDL_MOUSEBUTTONDOWN && s.mouseDownHook) s.mouseDownHook(w);
        if (!IsWindow(w)) continue;
        w->HandleNativeEvent(&e);
    }

    // 4. Posted tasks and messages, in the order they were posted: those waiting now, taken
    //    one at a time, so that a task that runs a nested loop (a modal window) leaves the
    //    ones behind it to that loop instead of holding them until the window closes.
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        waiting = s.queue.size();
    }
    for (; waiting > 0; --waiting) {
        PostedItem item;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.queue.empty()) break;
            item = std::move(s.queue.front());
            s.queue.pop_front();
        }
        if (item.task) {
            item.task();
        } else if (IsWindow(item.window)) {
            detail::BusyScope busy(item.window);
            item.window->SendMessage(item.id, item.wParam, item.lParam);
        }
    }

    // 5. Loop timers that are due.
    now = std::chrono::steady_clock::now();
    std::vector<int> due;
    for (auto& [id, t] : s.timers)
        if (t.due <= now) due.push_back(id);
    for (int id : due) {
        auto it = s.timers.find(id);
        if (it == s.timers.end()) continue;
        it->second.due = now + it->second.period;
        auto fn = it->second.fn;
        fn();
    }

    // 6. Housekeeping of every window and one paint of what is dirty.
    for (WindowBase* w : std::vector<WindowBase*>(s.windows)) {
        if (!IsWindow(w)) continue;
        detail::BusyScope busy(w);
        if (PaintManager* pm = w->GetPaintManager()) pm->Pump();
        if (IsWindow(w)) w->PaintNow();
    }

    // Text input (and the IME) follows the edit box focused in the window that has the
    // keyboard (the top window when the display reports none).
    SDL_Window* keyboard = SDL_GetKeyboardFocus();
    WindowBase* typing = keyboard ? detail::FindWindowById(SDL_GetWindowID(keyboard)) : nullptr;
    if (!typing) typing = detail::TopWindow();
    bool wantText = typing && typing->WantsTextInput();
    if (wantText != static_cast<bool>(SDL_IsTextInputActive())) {
        if (wantText)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }

    // 7. Adopted windows that are gone, unless a handler or a modal loop still uses them.
    for (auto it = s.graveyard.begin(); it != s.graveyard.end();) {
        if (s.busy.count(it->get()) || (*it)->IsModal())
            ++it;
        else
            it = s.graveyard.erase(it);
    }
    return !IsQuitPending();
}

void PostTask(std::function<void()> task) {
    MessageLoop::Instance().PostTask(std::move(task));
}
void PostMessage(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    MessageLoop::Instance().PostMessage(window, id, wParam, lParam);
}
void PostQuitMessage(int code) {
    MessageLoop::Instance().PostQuit(code);
}

}  // namespace zmt::ui
