#pragma once
// One paint manager per window: it owns the control tree, routes input to controls, tracks
// focus, hot and pushed controls, delivers notifications to the window's receivers, runs the
// per-control timers, keeps the font table and the window values of the layout (initial
// size, caption, size box, round corner), and records the dirty rectangles the back end
// repaints. It depends on no window system: the back end feeds it input and a clock, asks
// it for the next timer deadline, collects the dirty rectangles and paints with a Painter.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/ControlUI.h"
#include "ui/Notify.h"
#include "ui/Painter.h"

namespace zmt::ui {

class ContainerUI;
class OptionUI;

// Time source of the timers. The back end uses the steady clock; tests use ManualClock.
class Clock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
};

class SteadyClock : public Clock {
  public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

class ManualClock : public Clock {
  public:
    TimePoint Now() const override { return now_; }
    void Advance(std::chrono::milliseconds ms) { now_ += ms; }

  private:
    TimePoint now_{};
};

struct FontInfo {
    std::string name = "WenQuanYi Micro Hei";
    int size = 12;  // pixels
    bool bold = false;
    bool underline = false;
    bool italic = false;
    friend bool operator==(const FontInfo&, const FontInfo&) = default;
};

// Mouse buttons of the synthetic input.
enum class MouseButton { Left, Right };

class PaintManager {
  public:
    // `clock` must outlive the manager; nullptr = the steady clock.
    explicit PaintManager(const Clock* clock = nullptr);
    ~PaintManager();
    PaintManager(const PaintManager&) = delete;
    PaintManager& operator=(const PaintManager&) = delete;

    // --- process-wide paths -------------------------------------------------------------
    // The program folder and the skin folder (layout files and images are found there).
    static void SetInstancePath(std::string path);
    static const std::string& GetInstancePath();
    static void SetResourcePath(std::string path);  // a trailing '/' is added when missing
    static const std::string& GetResourcePath();

    // --- window -------------------------------------------------------------------------
    // Binds the manager to the back end's native window (opaque here).
    void Init(void* nativeWindow);
    void* GetNativeWindow() const { return nativeWindow_; }
    // Makes `root` the window's control tree (replacing and destroying any previous one)
    // and queues the "windowinit" notification, delivered on the next Pump.
    bool AttachDialog(std::unique_ptr<ControlUI> root);
    ControlUI* GetRoot() const { return root_.get(); }
    // The client size; the root is laid out to (0, 0, cx, cy).
    void SetClientSize(Size size);
    Size GetClientSize() const { return clientSize_; }

    Size GetInitSize() const { return initSize_; }
    void SetInitSize(Size size) { initSize_ = size; }
    // Caption rectangle: left/right are margins from the client's edges, top/bottom are
    // offsets from the client top.
    const Rect& GetCaptionRect() const { return caption_; }
    void SetCaptionRect(const Rect& rc) { caption_ = rc; }
    const Rect& GetSizeBox() const { return sizeBox_; }
    void SetSizeBox(const Rect& rc) { sizeBox_ = rc; }
    Size GetRoundCorner() const { return roundCorner_; }
    void SetRoundCorner(Size size) { roundCorner_ = size; }
    Size GetMinInfo() const { return minInfo_; }
    void SetMinInfo(Size size) { minInfo_ = size; }
    Size GetMaxInfo() const { return maxInfo_; }
    void SetMaxInfo(Size size) { maxInfo_ = size; }

    // --- fonts --------------------------------------------------------------------------
    // Font table of the skin: Font elements in file order (their `id`, or their position).
    void AddFont(int id, const FontInfo& font);
    const FontInfo* GetFont(int id) const;  // nullptr when the id is unknown
    // The font of `id`, or the default font for kDefaultFontId and unknown ids.
    const FontInfo& ResolveFont(int id) const;
    int GetFontCount() const { return static_cast<int>(fonts_.size()); }
    std::vector<int> GetFontIds() const;
    const FontInfo& GetDefaultFont() const { return defaultFont_; }
    void SetDefaultFont(const FontInfo& font);

    // Default attribute lists per element class ("Button" or "ButtonUI"), applied before a
    // built control's own attributes.
    void AddDefaultAttributeList(std::string_view className, std::string list);
    const std::string* GetDefaultAttributeList(std::string_view className) const;

    // Option groups: every option that names a group registers here.
    void AddOptionGroup(const std::string& group, OptionUI* option);
    void RemoveOptionGroup(const std::string& group, OptionUI* option);
    const std::vector<OptionUI*>* GetOptionGroup(const std::string& group) const;

    // --- finding controls ---------------------------------------------------------------
    ControlUI* FindControl(std::string_view name) const;  // nullptr when absent
    // The tree changed in a way that may change what a name finds (a control joined or
    // left it, moved in it or was renamed). Controls call it; UI thread.
    void ForgetNames() const { names_.clear(); }
    // The topmost visible, mouse-enabled control under `pt` (client coordinates).
    ControlUI* FindControl(Point pt) const;
    // First control named `name` in the subtree of `parent` (parent excluded).
    ControlUI* FindSubControlByName(ControlUI* parent, std::string_view name) const;
    ControlUI* FindSubControlByClass(ControlUI* parent, std::string_view className,
                                     int index = 0) const;
    std::vector<ControlUI*> FindSubControlsByClass(ControlUI* parent,
                                                   std::string_view className) const;

    // --- focus, hot, pushed -------------------------------------------------------------
    ControlUI* GetFocus() const { return focus_; }
    // Moves the focus: the old control gets KillFocus and sends "killfocus", then the new
    // one gets SetFocus and sends "setfocus". Null clears it. A disabled or hidden control
    // does not take the focus.
    void SetFocus(ControlUI* control);
    // Moves the focus to the next (or previous) tab stop.
    bool SetNextTabControl(bool forward = true);
    ControlUI* GetHot() const { return hot_; }
    ControlUI* GetPushed() const { return pushed_; }  // the control holding the mouse capture

    // --- notifications ------------------------------------------------------------------
    bool AddNotifier(NotifyReceiver* receiver);
    bool RemoveNotifier(NotifyReceiver* receiver);
    // Delivers to every receiver, in the order they were added.
    void SendNotify(ControlUI* sender, std::string_view type, uintptr_t wParam = 0,
                    intptr_t lParam = 0);
    // Queues the notification for the next Pump (the sender must still exist then; a
    // sender destroyed before is dropped from the queue).
    void PostNotify(ControlUI* sender, std::string_view type, uintptr_t wParam = 0,
                    intptr_t lParam = 0);

    // --- message handlers ---------------------------------------------------------------
    // Pre-message filters run first, in order; the first that handles a message ends it.
    bool AddPreMessageFilter(ui::MessageHandler* filter);
    bool RemovePreMessageFilter(ui::MessageHandler* filter);
    bool AddMessageFilter(ui::MessageHandler* filter);
    // The window's message entry: filters, then the input messages of ui/Messages.h turned
    // into synthetic input. True when the message was handled; `result` holds the answer.
    bool MessageHandler(uint32_t id, uintptr_t wParam, intptr_t lParam, intptr_t& result);

    // --- timers -------------------------------------------------------------------------
    // Starts or restarts timer `id` of `control`, firing every `elapseMs` (at least 1).
    bool SetTimer(ControlUI* control, int id, int elapseMs);
    bool KillTimer(ControlUI* control, int id);
    void KillTimer(ControlUI* control);  // all timers of the control
    bool HasTimer(ControlUI* control, int id) const;
    // The earliest deadline of a running timer; nullopt when none runs. The back end waits
    // until then at most.
    std::optional<Clock::TimePoint> NextTimerDeadline() const;
    // Fires every due timer once (a Timer event to the control, then the "timer"
    // notification with wParam = id); a timer late by several periods fires once. Returns
    // how many fired.
    int RunDueTimers();
    uint64_t NowMs() const;

    // --- layout and painting ------------------------------------------------------------
    void NeedUpdate() { needLayout_ = true; }
    bool IsLayoutNeeded() const { return needLayout_; }
    // Lays the root out at the client size when needed.
    void DoLayout();
    // Records a dirty rectangle; one inside a pending one is dropped, pending ones inside
    // the new one are replaced by it.
    void Invalidate(const Rect& rc);
    void InvalidateAll();
    std::vector<Rect> TakeDirtyRects();
    bool HasDirtyRects() const { return !dirty_.empty(); }
    // Lays out when needed, then paints the tree clipped to `dirty`.
    void Paint(Painter& painter, const Rect& dirty);

    // One turn of the window loop's housekeeping: tasks posted by workers, layout, queued
    // notifications ("windowinit" first), delayed destruction, due timers.
    void Pump();

    // --- tasks from other threads -------------------------------------------------------
    // Any thread may post; the tasks run on the UI thread in Pump, first in, first out.
    // The waker (installed by the back end) is called after each post so the loop wakes.
    void PostTask(std::function<void()> task);
    void SetTaskWaker(std::function<void()> waker);
    // Runs the tasks posted so far; answers how many ran.
    int RunPostedTasks();

    // --- synthetic input (client coordinates) -------------------------------------------
    void MouseMove(Point pt, unsigned modifiers = 0);
    void MouseDown(Point pt, MouseButton button = MouseButton::Left, unsigned modifiers = 0);
    void MouseUp(Point pt, MouseButton button = MouseButton::Left, unsigned modifiers = 0);
    void DoubleClick(Point pt, unsigned modifiers = 0);
    // The same input delivered to `target` itself, whatever lies on top of it at `pt` (the
    // automation interface names controls, not points). The release after a press goes to
    // the pressed control as always.
    void MouseDownOn(ControlUI* target, Point pt, MouseButton button = MouseButton::Left,
                     unsigned modifiers = 0);
    void DoubleClickOn(ControlUI* target, Point pt, unsigned modifiers = 0);
    // Move, down and up at `pt`.
    void Click(Point pt, MouseButton button = MouseButton::Left);
    void Click(ControlUI* control, MouseButton button = MouseButton::Left);  // at its centre
    void MouseWheel(Point pt, int notches, unsigned modifiers = 0);
    void MouseLeaveWindow();
    void KeyDown(int key, unsigned modifiers = 0);
    void KeyUp(int key, unsigned modifiers = 0);
    void Key(int key, unsigned modifiers = 0);  // down and up
    void TypeText(std::string_view utf8);
    Point GetMousePos() const { return mousePos_; }

    // True while a handler of this window is on the stack.
    bool IsHandlerActive() const { return activeHandlers_ > 0; }
    // Hands a removed control to delayed destruction (see ContainerUI::SetDelayedDestroy).
    void AddDelayedCleanup(std::unique_ptr<ControlUI> control);
    // Called by a control that leaves the window: forgets it as focus, hot, pushed, timer
    // owner and sender of queued notifications, for it and its subtree.
    void ReapObjects(ControlUI* control);

    // Text measurement for layout (a label with autocalcwidth): the back end installs its
    // painter's measurer; without one, text is measured as the recording painter does.
    void SetTextMeasurer(Painter* painter) { measurer_ = painter; }
    Size MeasureText(std::string_view text, int fontId, int maxWidth, unsigned style) const;

  private:
    struct TimerInfo {
        ControlUI* control;
        int id;
        std::chrono::milliseconds period;
        Clock::TimePoint due;
    };
    void DispatchMouse(EventType type, Point pt, unsigned modifiers, int wheel = 0);
    void SendEvent(ControlUI* control, UiEvent& event);
    void SetHot(ControlUI* control);
    void ProcessPostedNotifications();
    bool IsInSubtree(ControlUI* control, ControlUI* root) const;
    // True while `control` is part of this window's tree.
    bool IsAlive(ControlUI* control) const;

    const Clock* clock_;
    SteadyClock steadyClock_;
    void* nativeWindow_ = nullptr;
    std::unique_ptr<ControlUI> root_;
    // What FindControl(name) found on the UI thread (nullptr: nothing has the name), until
    // the tree changes. Areas look their controls up by name for every reply they apply;
    // a walk over a list of a few thousand cells each time would cost more than the line.
    mutable std::map<std::string, ControlUI*, std::less<>> names_;
    Size clientSize_;
    Size initSize_;
    Rect caption_;
    Rect sizeBox_;
    Size roundCorner_;
    Size minInfo_;
    Size maxInfo_;

    std::map<int, FontInfo> fonts_;
    std::vector<int> fontOrder_;
    FontInfo defaultFont_;
    std::map<std::string, std::string, std::less<>> defaultAttributes_;
    std::map<std::string, std::vector<OptionUI*>, std::less<>> optionGroups_;

    ControlUI* focus_ = nullptr;   // non-owning; cleared by ReapObjects
    ControlUI* hot_ = nullptr;     // non-owning; cleared by ReapObjects
    ControlUI* pushed_ = nullptr;  // non-owning; cleared by ReapObjects
    MouseButton pushedButton_ = MouseButton::Left;
    Point mousePos_{-1, -1};

    std::vector<NotifyReceiver*> receivers_;  // non-owning; the window removes itself
    std::vector<Notification> posted_;
    bool windowInitPending_ = false;
    std::vector<ui::MessageHandler*> preFilters_;
    std::vector<ui::MessageHandler*> filters_;
    std::vector<TimerInfo> timers_;
    std::vector<std::unique_ptr<ControlUI>> delayedCleanup_;
    // Handlers of this window on the stack (input events, timers, notifications); removed
    // controls are destroyed only while none is, so none returns into a freed control, also
    // when a handler runs a nested (modal) loop.
    int activeHandlers_ = 0;
    struct HandlerScope {
        explicit HandlerScope(int& n) : n_(n) { ++n_; }
        ~HandlerScope() { --n_; }
        int& n_;
    };
    std::mutex taskMutex_;  // protects tasks_ and taskWaker_
    std::vector<std::function<void()>> tasks_;
    std::function<void()> taskWaker_;
    std::vector<Rect> dirty_;
    bool needLayout_ = true;
    Painter* measurer_ = nullptr;
};

}  // namespace zmt::ui
