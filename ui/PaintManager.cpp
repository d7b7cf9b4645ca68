/*
 * Owns one window's control tree and turns the back end's raw messages and synthetic input into
 * events sent to controls, while keeping focus, hot and pushed (capture) controls and per-control
 * timers. Notifications reach the registered receivers either at once (SendNotify) or from a queue
 * drained by Pump. Pump is the housekeeping turn: cross-thread tasks, layout, queued
 * notifications, delayed destruction of removed controls and due timers, in that order. Handlers
 * are counted through HandlerScope so removed controls are destroyed only when no handler is on
 * the stack. ReapObjects must run when a subtree leaves, so no stored pointer outlives its
 * control.
 */
#include "ui/PaintManager.h"

#include <algorithm>

#include "ui/ContainerUI.h"
#include "ui/Controls.h"
#include "ui/Messages.h"
#include "ui/UiThread.h"

namespace zmt::ui {
namespace {

// Appends `p` once; false for null or a pointer already listed.
template <class T>
bool AddOnce(std::vector<T*>& list, T* p) {
    // The search is linear and insertion order is kept, which is the delivery order for receivers
    // and filters.
    if (!p || std::find(list.begin(), list.end(), p) != list.end()) return false;
    list.push_back(p);
    return true;
}

// Removes `p`; false when it is not listed.
template <class T>
bool RemoveOnce(std::vector<T*>& list, T* p) {
    // Only the first match is erased; AddOnce keeps at most one copy.
    auto it = std::find(list.begin(), list.end(), p);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// These function-local statics are shared by every manager in the process and are created on first
// use.
std::string& InstancePath() {
    static std::string path;
    return path;
}
std::string& ResourcePath() {
    static std::string path;
    return path;
}

}  // namespace

// A null clock falls back to the member steadyClock_, so clock_ may point into this object.
PaintManager::PaintManager(const Clock* clock) : clock_(clock ? clock : &steadyClock_) {}

PaintManager::~PaintManager() {
    // The tree goes first, while everything it reports to on destruction still exists.
    std::unique_ptr<ControlUI> root = std::move(root_);
    root.reset();
    // Controls still waiting for delayed destruction are destroyed after the tree, whatever
    // activeHandlers_ holds.
    delayedCleanup_.clear();
}

void PaintManager::SetInstancePath(std::string path) {
    InstancePath() = std::move(path);
}
const std::string& PaintManager::GetInstancePath() {
    return InstancePath();
}
void PaintManager::SetResourcePath(std::string path) {
    // "skin" becomes "skin/", and "skin/" stays as it is; an empty path stays empty rather than
    // becoming "/".
    if (!path.empty() && path.back() != '/') path.push_back('/');
    ResourcePath() = std::move(path);
}
const std::string& PaintManager::GetResourcePath() {
    return ResourcePath();
}

// Call this on the thread that will drive the window: FindControl(name) uses its cache only when
// IsBoundUiThread() holds.
void PaintManager::Init(void* nativeWindow) {
    BindUiThread();
    nativeWindow_ = nativeWindow;
}

bool PaintManager::AttachDialog(std::unique_ptr<ControlUI> root) {
    ZMT_UI_ASSERT_THREAD();
    // A null root is refused and the current tree is kept.
    if (!root) return false;
    if (root_) {
        std::unique_ptr<ControlUI> old = std::move(root_);
        // The old tree is reaped before destruction, so focus, hot, pushed, its timers and its
        // queued senders are forgotten.
        ReapObjects(old.get());
        old.reset();
    }
    root_ = std::move(root);
    root_->SetManager(this, nullptr, true);
    // The next Pump lays out and sends "windowinit" before any other queued notification.
    windowInitPending_ = true;
    needLayout_ = true;
    InvalidateAll();
    return true;
}

void PaintManager::SetClientSize(Size size) {
    // An unchanged size is a no-op, so repeated size messages force no relayout.
    if (size == clientSize_) return;
    clientSize_ = size;
    needLayout_ = true;
    InvalidateAll();
}

// --- fonts -----------------------------------------------------------------------------

void PaintManager::AddFont(int id, const FontInfo& font) {
    // fontOrder_ keeps the order of first insertion; re-adding an id replaces the font but keeps
    // its place. AddFont(3), AddFont(1), AddFont(3) gives ids {3, 1}.
    if (fonts_.find(id) == fonts_.end()) fontOrder_.push_back(id);
    fonts_[id] = font;
}

const FontInfo* PaintManager::GetFont(int id) const {
    auto it = fonts_.find(id);
    return it == fonts_.end() ? nullptr : &it->second;
}

const FontInfo& PaintManager::ResolveFont(int id) const {
    // Unknown ids fall back to defaultFont_, so the result is never null.
    if (const FontInfo* f = GetFont(id)) return *f;
    return defaultFont_;
}

std::vector<int> PaintManager::GetFontIds() const {
    return fontOrder_;
}

void PaintManager::SetDefaultFont(const FontInfo& font) {
    defaultFont_ = font;
    // A new default font can change text sizes, hence the relayout and the full repaint.
    needLayout_ = true;
    InvalidateAll();
}

void PaintManager::AddDefaultAttributeList(std::string_view className, std::string list) {
    std::string key(className);
    // The key drops a trailing "UI" (only when something precedes it) and is lowercased:
    // "ButtonUI" and "Button" both give "button". The suffix test is case-sensitive, so "Buttonui"
    // stays "buttonui".
    if (key.size() > 2 && key.compare(key.size() - 2, 2, "UI") == 0) key.resize(key.size() - 2);
    for (auto& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    defaultAttributes_[key] = std::move(list);
}

const std::string* PaintManager::GetDefaultAttributeList(std::string_view className) const {
    std::string key(className);
    // The key is built exactly as in AddDefaultAttributeList; the two must change together or
    // lookups will miss.
    if (key.size() > 2 && key.compare(key.size() - 2, 2, "UI") == 0) key.resize(key.size() - 2);
    for (auto& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto it = defaultAttributes_.find(key);
    return it == defaultAttributes_.end() ? nullptr : &it->second;
}

void PaintManager::AddOptionGroup(const std::string& group, OptionUI* option) {
    // operator[] creates the group on its first member; adding the same option twice leaves one
    // entry.
    auto& members = optionGroups_[group];
    if (std::find(members.begin(), members.end(), option) == members.end())
        members.push_back(option);
}

void PaintManager::RemoveOptionGroup(const std::string& group, OptionUI* option) {
    auto it = optionGroups_.find(group);
    if (it == optionGroups_.end()) return;
    auto& members = it->second;
    members.erase(std::remove(members.begin(), members.end(), option), members.end());
    // An emptied group is erased, so GetOptionGroup then answers nullptr rather than an empty
    // list.
    if (members.empty()) optionGroups_.erase(it);
}

const std::vector<OptionUI*>* PaintManager::GetOptionGroup(const std::string& group) const {
    auto it = optionGroups_.find(group);
    // The pointer goes into the map and dangles once the group's last member is removed.
    return it == optionGroups_.end() ? nullptr : &it->second;
}

// --- finding ---------------------------------------------------------------------------

ControlUI* PaintManager::FindControl(std::string_view name) const {
    // An empty name never matches, even though unnamed controls all carry the empty name.
    if (!root_ || name.empty()) return nullptr;
    auto walk = [&] {
        return root_->FindControl([name](ControlUI* c) { return c->GetName() == name; }, kFindAll);
    };
    // Off the UI thread the cache is bypassed: names_ has no lock and is touched only on the bound
    // thread.
    if (!IsBoundUiThread()) return walk();
    // A cached nullptr means no control had the name and is returned without a walk, until
    // ForgetNames. A cached control is trusted only while it still belongs to this manager and
    // still has the name; otherwise the entry is dropped and the tree is walked again.
    if (auto it = names_.find(name); it != names_.end()) {
        ControlUI* c = it->second;
        if (!c || (c->GetManager() == this && c->GetName() == name)) return c;
        names_.erase(it);
    }
    ControlUI* found = walk();
    // The result is cached even when it is nullptr.
    names_.emplace(std::string(name), found);
    return found;
}

ControlUI* PaintManager::FindControl(Point pt) const {
    if (!root_) return nullptr;
    // The predicate accepts every candidate; the flags alone decide which control the point finds.
    return root_->FindControl([](ControlUI*) { return true; },
                              kFindVisible | kFindHitTest | kFindTopFirst, pt);
}

ControlUI* PaintManager::FindSubControlByName(ControlUI* parent, std::string_view name) const {
    if (!parent || name.empty()) return nullptr;
    // Excluding `parent` in the predicate keeps a parent named `name` from matching itself.
    return parent->FindControl(
        [parent, name](ControlUI* c) { return c != parent && c->GetName() == name; }, kFindAll);
}

ControlUI* PaintManager::FindSubControlByClass(ControlUI* parent, std::string_view className,
                                               int index) const {
    // The whole list is built before indexing; a negative or too large index gives nullptr, so
    // with three matches index 3 finds nothing.
    auto all = FindSubControlsByClass(parent, className);
    if (index < 0 || index >= static_cast<int>(all.size())) return nullptr;
    return all[index];
}

std::vector<ControlUI*> PaintManager::FindSubControlsByClass(ControlUI* parent,
                                                             std::string_view className) const {
    std::vector<ControlUI*> out;
    if (!parent) return out;
    parent->FindControl(
        [&](ControlUI* c) {
            // The predicate always answers false, so the walk visits the whole subtree and
            // collects the matches in walk order; class names are compared ignoring case.
            if (c != parent && EqualsNoCase(c->GetClass(), className)) out.push_back(c);
            return false;
        },
        kFindMeFirst);
    return out;
}

// --- focus, hot ------------------------------------------------------------------------

void PaintManager::SetFocus(ControlUI* control) {
    ZMT_UI_ASSERT_THREAD();
    // Re-focusing the focused control sends no events.
    if (control == focus_) return;
    // A refused control leaves the current focus untouched, because the refusal comes before the
    // old control loses focus.
    if (control && (control->GetManager() != this || !control->IsVisible() ||
                    !control->IsEnabled() || !control->IsKeyboardEnabled()))
        return;
    if (ControlUI* old = focus_) {
        // focus_ is cleared before the old control hears KillFocus, so its handlers see no focus.
        focus_ = nullptr;
        UiEvent ev;
        ev.type = EventType::KillFocus;
        ev.sender = old;
        ev.timestamp = NowMs();
        SendEvent(old, ev);
        SendNotify(old, notify::kKillFocus);
    }
    // A receiver of "killfocus" may have moved the focus itself, or removed `control`.
    if (focus_ || !control || !IsAlive(control)) return;
    focus_ = control;
    UiEvent ev;
    ev.type = EventType::SetFocus;
    ev.sender = control;
    ev.timestamp = NowMs();
    SendEvent(control, ev);
    // "setfocus" goes out only when the SetFocus handler left the focus where it was.
    if (focus_ == control) SendNotify(control, notify::kSetFocus);
}

bool PaintManager::SetNextTabControl(bool forward) {
    if (!root_) return false;
    std::vector<ControlUI*> stops;
    root_->FindControl(
        [&](ControlUI* c) {
            // Stops are visible, enabled controls flagged kFlagTabStop that accept keyboard input,
            // in walk order.
            if ((c->GetControlFlags() & kFlagTabStop) && c->IsKeyboardEnabled()) stops.push_back(c);
            return false;
        },
        kFindVisible | kFindEnabled | kFindMeFirst);
    if (stops.empty()) return false;
    auto it = std::find(stops.begin(), stops.end(), focus_);
    size_t next;
    // With no focus, or a focus that is not a stop, forward starts at the first stop and backward
    // at the last.
    if (it == stops.end())
        next = forward ? 0 : stops.size() - 1;
    else {
        size_t i = static_cast<size_t>(it - stops.begin());
        // Both directions wrap. With 3 stops and focus at 0, backward gives (0 + 3 - 1) % 3 = 2;
        // forward from 2 gives 3 % 3 = 0. Adding the size first keeps the unsigned value from
        // wrapping below zero.
        next = forward ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
    }
    SetFocus(stops[next]);
    // False when SetFocus refused the stop or a handler moved the focus elsewhere.
    return focus_ == stops[next];
}

void PaintManager::SetHot(ControlUI* control) {
    if (control == hot_) return;
    if (ControlUI* old = hot_) {
        // The old control leaves before the new one enters, and hot_ is already clear while
        // MouseLeave runs.
        hot_ = nullptr;
        old->SetHot(false);
        UiEvent ev;
        ev.type = EventType::MouseLeave;
        ev.sender = old;
        ev.pt = mousePos_;
        ev.timestamp = NowMs();
        SendEvent(old, ev);
    }
    // A null control only clears the hot control.
    if (!control) return;
    hot_ = control;
    control->SetHot(true);
    UiEvent ev;
    ev.type = EventType::MouseEnter;
    ev.sender = control;
    ev.pt = mousePos_;
    ev.timestamp = NowMs();
    SendEvent(control, ev);
}

// --- notifications ---------------------------------------------------------------------

bool PaintManager::AddNotifier(NotifyReceiver* receiver) {
    // False for a null or already registered receiver.
    return AddOnce(receivers_, receiver);
}

bool PaintManager::RemoveNotifier(NotifyReceiver* receiver) {
    return RemoveOnce(receivers_, receiver);
}

void PaintManager::SendNotify(ControlUI* sender, std::string_view type, uintptr_t wParam,
                              intptr_t lParam) {
    Notification msg;
    msg.type = std::string(type);
    msg.sender = sender;
    msg.timestamp = NowMs();
    msg.pt = mousePos_;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // The scope counts this delivery as an active handler, so Pump will not destroy removed
    // controls while a receiver runs.
    HandlerScope scope(activeHandlers_);
    // A copy: a receiver may add or remove receivers while we deliver.
    std::vector<NotifyReceiver*> receivers = receivers_;
    for (NotifyReceiver* r : receivers) {
        // A receiver removed by an earlier one in this round is skipped; one added during delivery
        // first hears the next notification.
        if (std::find(receivers_.begin(), receivers_.end(), r) == receivers_.end()) continue;
        r->Notify(msg);
    }
}

// Timestamp and mouse position are taken at posting time, not at delivery.
void PaintManager::PostNotify(ControlUI* sender, std::string_view type, uintptr_t wParam,
                              intptr_t lParam) {
    Notification msg;
    msg.type = std::string(type);
    msg.sender = sender;
    msg.timestamp = NowMs();
    msg.pt = mousePos_;
    msg.wParam = wParam;
    msg.lParam = lParam;
    posted_.push_back(std::move(msg));
}

void PaintManager::ProcessPostedNotifications() {
    // Layout runs first so "windowinit" receivers see placed controls; it is sent synchronously,
    // ahead of the queue.
    if (windowInitPending_ && root_) {
        windowInitPending_ = false;
        DoLayout();
        SendNotify(root_.get(), notify::kWindowInit);
    }
    std::vector<Notification> posted;
    // Swapping out the queue sends notifications posted during this loop on the next Pump.
    posted.swap(posted_);
    for (size_t i = 0; i < posted.size(); ++i) {
        Notification& msg = posted[i];
        // These entries are the ones ReapObjects marked because their sender left the tree.
        if (msg.sender == nullptr && !msg.type.empty() && msg.wParam == UINTPTR_MAX) continue;
        // Each notification takes a fresh snapshot of the receivers and rechecks membership, as
        // SendNotify does.
        std::vector<NotifyReceiver*> receivers = receivers_;
        for (NotifyReceiver* r : receivers)
            if (std::find(receivers_.begin(), receivers_.end(), r) != receivers_.end())
                r->Notify(msg);
    }
}

// --- message handlers ------------------------------------------------------------------

bool PaintManager::AddPreMessageFilter(ui::MessageHandler* filter) {
    return AddOnce(preFilters_, filter);
}
bool PaintManager::RemovePreMessageFilter(ui::MessageHandler* filter) {
    return RemoveOnce(preFilters_, filter);
}
bool PaintManager::AddMessageFilter(ui::MessageHandler* filter) {
    return AddOnce(filters_, filter);
}

bool PaintManager::MessageHandler(uint32_t id, uintptr_t wParam, intptr_t lParam,
                                  intptr_t& result) {
    WindowMessage m{id, wParam, lParam};
    // Result starts at 0, so a message no filter answers replies 0.
    result = 0;
    // The loops iterate over copies, so a filter may add or remove filters while it runs.
    for (ui::MessageHandler* f : std::vector<ui::MessageHandler*>(preFilters_))
        if (f->HandleMessage(m, result)) return true;
    for (ui::MessageHandler* f : std::vector<ui::MessageHandler*>(filters_))
        if (f->HandleMessage(m, result)) return true;
    // Every input case reads its point from lParam through msg::UnpackPoint.
    Point pt = msg::UnpackPoint(lParam);
    unsigned mods = 0;
    switch (id) {
        case msg::kSize:
            // A negative width or height gives an empty size; returning false reports the message
            // unhandled.
            SetClientSize(pt.x >= 0 && pt.y >= 0 ? Size{pt.x, pt.y} : Size{});
            return false;
        case msg::kMouseMove:
            MouseMove(pt, mods);
            return true;
        case msg::kLButtonDown:
            MouseDown(pt, MouseButton::Left, mods);
            return true;
        case msg::kLButtonUp:
            MouseUp(pt, MouseButton::Left, mods);
            return true;
        case msg::kLButtonDblClk:
            DoubleClick(pt, mods);
            return true;
        case msg::kRButtonDown:
            MouseDown(pt, MouseButton::Right, mods);
            return true;
        case msg::kRButtonUp:
            MouseUp(pt, MouseButton::Right, mods);
            return true;
        case msg::kMouseWheel:
            // The wheel uses the last mouse position, not lParam; going through intptr_t keeps
            // negative notch counts negative.
            MouseWheel(mousePos_, static_cast<int>(static_cast<intptr_t>(wParam)), mods);
            return true;
        case msg::kMouseLeave:
            MouseLeaveWindow();
            return true;
        case msg::kKeyDown:
            KeyDown(static_cast<int>(wParam));
            return true;
        case msg::kKeyUp:
            KeyUp(static_cast<int>(wParam));
            return true;
        case msg::kChar: {
            uint32_t cp = static_cast<uint32_t>(wParam);
            // Code points above U+10FFFF and surrogates are reported handled but type nothing.
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return true;
            std::string s;
            // UTF-8 encoding. U+00E9: 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | (0xE9 & 0x3F) = 0xA9.
            // U+20AC gives E2 82 AC.
            if (cp < 0x80)
                s.push_back(static_cast<char>(cp));
            else if (cp < 0x800) {
                s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            } else if (cp < 0x10000) {
                s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            } else {
                s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
                s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
                s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            }
            TypeText(s);
            return true;
        }
        case msg::kKillFocus:
            // The window losing focus clears the control focus, and the message still counts as
            // unhandled.
            SetFocus(nullptr);
            return false;
        default:
            return false;
    }
}

// --- timers ----------------------------------------------------------------------------

uint64_t PaintManager::NowMs() const {
    // These are milliseconds since the clock's epoch; for the steady clock that epoch is
    // unspecified, so only differences mean anything.
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_->Now().time_since_epoch())
            .count());
}

bool PaintManager::SetTimer(ControlUI* control, int id, int elapseMs) {
    ZMT_UI_ASSERT_THREAD();
    if (!control) return false;
    // A zero or negative elapseMs becomes 1 ms.
    auto period = std::chrono::milliseconds(std::max(1, elapseMs));
    for (auto& t : timers_) {
        // Restarting an existing (control, id) pair resets its period and sets the next firing one
        // period from now, so pairs stay unique.
        if (t.control == control && t.id == id) {
            t.period = period;
            t.due = clock_->Now() + period;
            return true;
        }
    }
    timers_.push_back({control, id, period, clock_->Now() + period});
    return true;
}

bool PaintManager::KillTimer(ControlUI* control, int id) {
    // Only the first match is erased; SetTimer keeps each pair unique.
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const TimerInfo& t) { return t.control == control && t.id == id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    return true;
}

void PaintManager::KillTimer(ControlUI* control) {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const TimerInfo& t) { return t.control == control; }),
                  timers_.end());
}

bool PaintManager::HasTimer(ControlUI* control, int id) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const TimerInfo& t) { return t.control == control && t.id == id; });
}

std::optional<Clock::TimePoint> PaintManager::NextTimerDeadline() const {
    std::optional<Clock::TimePoint> next;
    for (const auto& t : timers_)
        if (!next || t.due < *next) next = t.due;
    return next;
}

int PaintManager::RunDueTimers() {
    auto now = clock_->Now();
    // Collect first: a handler may set or kill timers.
    std::vector<std::pair<ControlUI*, int>> due;
    for (auto& t : timers_) {
        // A timer is due once t.due <= now.
        if (t.due > now) continue;
        due.emplace_back(t.control, t.id);
        // Skip the missed periods: a late timer fires once.
        auto late = now - t.due;
        // Period 100 ms, due 1000, now 1350: late is 350, 350 / 100 + 1 = 4, so the next due is
        // 1400, after now. A timer exactly on time moves by one period.
        auto periods = late / t.period + 1;
        t.due += t.period * periods;
    }
    int fired = 0;
    for (auto [control, id] : due) {
        if (!HasTimer(control, id)) continue;  // killed by an earlier handler
        UiEvent ev;
        ev.type = EventType::Timer;
        ev.sender = control;
        ev.timerId = id;
        ev.timestamp = NowMs();
        SendEvent(control, ev);
        // Counted once its Timer event was sent, even if the notification is skipped.
        ++fired;
        if (!IsAlive(control)) continue;  // removed by its own timer handler
        SendNotify(control, notify::kTimer, static_cast<uintptr_t>(id));
    }
    return fired;
}

// --- layout, painting ------------------------------------------------------------------

void PaintManager::DoLayout() {
    // The flag is cleared before SetPos, so a layout request made during layout survives until the
    // next call.
    if (!needLayout_ || !root_) return;
    needLayout_ = false;
    Rect client{0, 0, clientSize_.cx, clientSize_.cy};
    if (root_->GetPos() == client) {
        // Same rectangle: force the subtree to lay out again.
        root_->SetPos(Rect{0, 0, 0, 0}, false);
    }
    root_->SetPos(client, false);
    // Every layout repaints the whole client area.
    InvalidateAll();
}

void PaintManager::Invalidate(const Rect& rc) {
    // The rectangle is clipped to the client area, so with a zero client size nothing is recorded.
    Rect r = rc.Intersect({0, 0, clientSize_.cx, clientSize_.cy});
    if (r.IsEmpty()) return;
    // With {0,0,10,10} pending, a new {0,0,20,20} replaces it and a new {2,2,5,5} is dropped;
    // partly overlapping rectangles are both kept.
    for (const Rect& d : dirty_)
        if (d.Contains(r)) return;
    dirty_.erase(
        std::remove_if(dirty_.begin(), dirty_.end(), [&](const Rect& d) { return r.Contains(d); }),
        dirty_.end());
    dirty_.push_back(r);
}

void PaintManager::InvalidateAll() {
    // Pending rectangles give way to one covering the client; a zero or negative size leaves the
    // list empty.
    dirty_.clear();
    if (clientSize_.cx > 0 && clientSize_.cy > 0)
        dirty_.push_back({0, 0, clientSize_.cx, clientSize_.cy});
}

std::vector<Rect> PaintManager::TakeDirtyRects() {
    std::vector<Rect> out;
    // Hands the list over and leaves dirty_ empty.
    out.swap(dirty_);
    return out;
}

void PaintManager::Paint(Painter& painter, const Rect& dirty) {
    // Layout first, so the tree paints at current positions.
    DoLayout();
    if (!root_ || !root_->IsVisible()) return;
    painter.PushClip(dirty);
    root_->DoPaint(painter, dirty);
    painter.PopClip();
}

void PaintManager::PostTask(std::function<void()> task) {
    if (!task) return;
    // The waker is copied under the lock but called outside it, so a waker that takes taskMutex_
    // does not deadlock.
    std::function<void()> waker;
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        tasks_.push_back(std::move(task));
        waker = taskWaker_;
    }
    if (waker) waker();
}

void PaintManager::SetTaskWaker(std::function<void()> waker) {
    std::lock_guard<std::mutex> lock(taskMutex_);
    taskWaker_ = std::move(waker);
}

int PaintManager::RunPostedTasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        // Tasks run without the lock, so they may post more; those run on the next call.
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
    return static_cast<int>(tasks.size());
}

void PaintManager::Pump() {
    // Tasks may change the tree before layout; destruction waits for idle handlers; the second
    // layout covers what timer handlers changed.
    RunPostedTasks();
    DoLayout();
    ProcessPostedNotifications();
    // A Pump from a nested loop inside a handler skips destruction.
    if (activeHandlers_ == 0) {
        // Destroying may remove more controls; they wait for the next turn.
        std::vector<std::unique_ptr<ControlUI>> doomed;
        // Controls removed by these destructors land in the fresh delayedCleanup_.
        doomed.swap(delayedCleanup_);
        doomed.clear();
    }
    RunDueTimers();
    DoLayout();
}

Size PaintManager::MeasureText(std::string_view text, int fontId, int maxWidth,
                               unsigned style) const {
    if (measurer_) return measurer_->MeasureText(text, fontId, maxWidth, style);
    // Without a measurer, a RecordingPainter measures, given only the size of the resolved font.
    RecordingPainter fallback(ResolveFont(fontId).size);
    return fallback.MeasureText(text, fontId, maxWidth, style);
}

// --- input -----------------------------------------------------------------------------

void PaintManager::SendEvent(ControlUI* control, UiEvent& event) {
    if (!control) return;
    HandlerScope scope(activeHandlers_);
    // The sender is always overwritten with the target; the scope counts the handler as active.
    event.sender = control;
    control->DoEvent(event);
}

bool PaintManager::IsInSubtree(ControlUI* control, ControlUI* root) const {
    // The parent chain is followed upward; a null control answers false, and a control is in its
    // own subtree.
    for (ControlUI* c = control; c; c = c->GetParent())
        if (c == root) return true;
    return false;
}

bool PaintManager::IsAlive(ControlUI* control) const {
    if (!root_ || !control) return false;
    // Each call walks the whole tree, so its cost grows with the tree; callers use it after
    // handlers to see whether the control was removed.
    return root_->FindControl([control](ControlUI* c) { return c == control; }, kFindAll) !=
           nullptr;
}

void PaintManager::DispatchMouse(EventType type, Point pt, unsigned modifiers, int wheel) {
    DoLayout();
    mousePos_ = pt;
    // While a control holds capture, it gets every mouse event wherever the point is.
    ControlUI* target = pushed_ ? pushed_ : FindControl(pt);
    if (!target) return;
    UiEvent ev;
    ev.type = type;
    ev.pt = pt;
    ev.modifiers = modifiers;
    ev.wheelDelta = wheel;
    ev.timestamp = NowMs();
    SendEvent(target, ev);
}

void PaintManager::MouseMove(Point pt, unsigned modifiers) {
    DoLayout();
    mousePos_ = pt;
    if (!pushed_) {
        ControlUI* under = FindControl(pt);
        // A disabled control under the cursor does not become hot, and hot tracking freezes during
        // capture.
        SetHot(under && under->IsEnabled() ? under : nullptr);
    }
    DispatchMouse(EventType::MouseMove, pt, modifiers);
}

void PaintManager::MouseDown(Point pt, MouseButton button, unsigned modifiers) {
    DoLayout();
    MouseDownOn(FindControl(pt), pt, button, modifiers);
}

void PaintManager::MouseDownOn(ControlUI* target, Point pt, MouseButton button,
                               unsigned modifiers) {
    DoLayout();
    mousePos_ = pt;
    if (!target) return;
    // A press makes the target hot, or clears hot when the target is disabled.
    SetHot(target->IsEnabled() ? target : nullptr);
    // The focus moves to the pressed control first (so an edit's "killfocus" comes before a
    // button's "click"); pressing a control that takes no focus (a label, a disabled control)
    // takes it away.
    if (button == MouseButton::Left) {
        if (target->IsEnabled() && target->IsKeyboardEnabled())
            SetFocus(target);
        else
            SetFocus(nullptr);
    }
    // Focus handlers may remove the target; then no press is sent and no capture is taken.
    if (!IsAlive(target)) return;
    UiEvent ev;
    ev.type = button == MouseButton::Left ? EventType::ButtonDown : EventType::RightButtonDown;
    ev.pt = pt;
    ev.modifiers = modifiers;
    ev.timestamp = NowMs();
    // Capture is taken before the handler runs. The context menu follows only if the target still
    // holds it afterwards.
    pushed_ = target;
    pushedButton_ = button;
    SendEvent(target, ev);
    if (button == MouseButton::Right && pushed_ == target) {
        UiEvent menu = ev;
        menu.type = EventType::ContextMenu;
        SendEvent(target, menu);
    }
}

void PaintManager::MouseUp(Point pt, MouseButton button, unsigned modifiers) {
    DoLayout();
    mousePos_ = pt;
    // The release goes to the capture only for the button that pressed; otherwise it goes to the
    // control under the point. Capture ends either way, so after a left press on A, a right
    // release over B goes to B and A loses capture.
    ControlUI* target = pushed_ && pushedButton_ == button ? pushed_ : FindControl(pt);
    pushed_ = nullptr;
    if (!target) return;
    UiEvent ev;
    ev.type = button == MouseButton::Left ? EventType::ButtonUp : EventType::RightButtonUp;
    ev.pt = pt;
    ev.modifiers = modifiers;
    ev.timestamp = NowMs();
    SendEvent(target, ev);
}

void PaintManager::DoubleClick(Point pt, unsigned modifiers) {
    DoLayout();
    DoubleClickOn(FindControl(pt), pt, modifiers);
}

void PaintManager::DoubleClickOn(ControlUI* target, Point pt, unsigned modifiers) {
    DoLayout();
    mousePos_ = pt;
    if (!target) return;
    UiEvent ev;
    ev.type = EventType::DoubleClick;
    ev.pt = pt;
    ev.modifiers = modifiers;
    ev.timestamp = NowMs();
    // A double click also takes left-button capture, so the following release reaches the same
    // target.
    pushed_ = target;
    pushedButton_ = MouseButton::Left;
    SendEvent(target, ev);
}

void PaintManager::Click(Point pt, MouseButton button) {
    // This click carries no modifiers.
    MouseMove(pt);
    MouseDown(pt, button);
    MouseUp(pt, button);
}

void PaintManager::Click(ControlUI* control, MouseButton button) {
    if (!control) return;
    DoLayout();
    const Rect& r = control->GetPos();
    // Integer halves round down when the size is odd.
    Click(Point{r.left + r.Width() / 2, r.top + r.Height() / 2}, button);
}

void PaintManager::MouseWheel(Point pt, int notches, unsigned modifiers) {
    DoLayout();
    mousePos_ = pt;
    // The wheel goes to the control under the point, else to the focus, never to the capture.
    ControlUI* target = FindControl(pt);
    if (!target) target = focus_;
    if (!target) return;
    UiEvent ev;
    ev.type = EventType::ScrollWheel;
    ev.pt = pt;
    ev.wheelDelta = notches;
    ev.modifiers = modifiers;
    ev.timestamp = NowMs();
    SendEvent(target, ev);
}

void PaintManager::MouseLeaveWindow() {
    // (-1, -1) marks the pointer as outside; the hot control is kept while a control holds
    // capture.
    mousePos_ = {-1, -1};
    if (!pushed_) SetHot(nullptr);
}

void PaintManager::KeyDown(int key, unsigned modifiers) {
    DoLayout();
    // Tab moves the focus and never reaches the focused control; Shift reverses the direction.
    if (key == kKeyTab) {
        SetNextTabControl(!(modifiers & kModShift));
        return;
    }
    ControlUI* target = focus_ ? focus_ : nullptr;
    if (!target) return;
    UiEvent ev;
    ev.type = EventType::KeyDown;
    ev.key = key;
    ev.modifiers = modifiers;
    ev.pt = mousePos_;
    ev.timestamp = NowMs();
    SendEvent(target, ev);
}

void PaintManager::KeyUp(int key, unsigned modifiers) {
    // Unlike KeyDown, there is no layout and no Tab test, so Tab's key-up does reach the focused
    // control.
    if (!focus_) return;
    UiEvent ev;
    ev.type = EventType::KeyUp;
    ev.key = key;
    ev.modifiers = modifiers;
    ev.pt = mousePos_;
    ev.timestamp = NowMs();
    SendEvent(focus_, ev);
}

void PaintManager::Key(int key, unsigned modifiers) {
    KeyDown(key, modifiers);
    KeyUp(key, modifiers);
}

void PaintManager::TypeText(std::string_view utf8) {
    // Text is dropped when nothing has focus or the text is empty.
    if (!focus_ || utf8.empty()) return;
    UiEvent ev;
    ev.type = EventType::Char;
    ev.text = std::string(utf8);
    ev.pt = mousePos_;
    ev.timestamp = NowMs();
    SendEvent(focus_, ev);
}

// --- lifetime --------------------------------------------------------------------------

void PaintManager::AddDelayedCleanup(std::unique_ptr<ControlUI> control) {
    if (!control) return;
    // The control is detached before queuing; a later Pump with no active handler, or the
    // destructor, destroys it.
    control->SetManager(nullptr, nullptr, false);
    delayedCleanup_.push_back(std::move(control));
}

void PaintManager::ReapObjects(ControlUI* control) {
    if (!control) return;
    // The name cache may point into the leaving subtree.
    ForgetNames();
    // IsInSubtree follows parent links, so this must run while the subtree is still linked.
    if (IsInSubtree(focus_, control)) focus_ = nullptr;
    if (IsInSubtree(hot_, control)) hot_ = nullptr;
    if (IsInSubtree(pushed_, control)) pushed_ = nullptr;
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(),
                       [&](const TimerInfo& t) { return IsInSubtree(t.control, control); }),
        timers_.end());
    // Entries are marked rather than erased, keeping the order of the rest of the queue.
    for (auto& msg : posted_)
        if (msg.sender && IsInSubtree(msg.sender, control)) {
            msg.sender = nullptr;
            msg.wParam = UINTPTR_MAX;  // dropped by ProcessPostedNotifications
        }
}

}  // namespace zmt::ui
