/*
 * Implements a container control that owns its children through unique_ptr, puts each one at its
 * fixed size or stretched inside the inset box, and scrolls them with optional vertical and
 * horizontal scroll bars. Adding, reordering or removing a child asks for a relayout. A removed
 * child is reaped from the paint manager and unhooked, then either handed to the manager for later
 * cleanup or destroyed at once. SetPos places the children and then calls ProcessScrollBar, which
 * sizes the bars and shifts the children if the scroll position changed. Scrolling moves
 * non-floating children by the position delta rather than laying them out again. Painting clips
 * them to the inner rectangle, hit tests try the bars before the children, and unhandled wheel and
 * key events become line, page and home/end scrolls.
 */
#include "ui/ContainerUI.h"

#include <algorithm>

#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/UiThread.h"

namespace zmt::ui {

namespace {
// Used as a vertical bar's width or a horizontal bar's height when the bar has no fixed size of
// its own.
constexpr int kDefaultScrollBarSize = 12;
}

ContainerUI::ContainerUI() = default;

ContainerUI::~ContainerUI() {
    // Children first, while this container is still whole.
    items_.clear();
}

// Registers the container's properties on top of ControlUI's. A setter that returns false is
// reported by ApplyAttribute as a bad value rather than an unknown name.
ZMT_UI_DEFINE_CLASS(ContainerUI) {
    using C = ContainerUI;
    ClassInfo i = ClassInfo::Make<C, ControlUI>("Container", "ContainerUI");
    i.Interface<C>("Container").Interface<C>("IContainer");
    // Builds the setter for vscrollbarstyle or hscrollbarstyle. It first makes sure the styled bar
    // exists and passes the other bar's current existence through unchanged, then applies the list
    // to that bar.
    auto style = [](bool vertical) {
        return [vertical](C& c, std::string_view v) {
            // The bar exists once styled; a container that keeps its bars elsewhere (a list
            // in its body) answers them through its own properties.
            c.EnableScrollBar(vertical || c.GetVerticalScrollBar() != nullptr,
                              !vertical || c.GetHorizontalScrollBar() != nullptr);
            ScrollBarUI* bar = vertical ? c.GetVerticalScrollBar() : c.GetHorizontalScrollBar();
            // EnableScrollBar and the getters are virtual, so the getter may still answer nullptr
            // here; then nothing is styled and the property counts as accepted.
            if (!bar) return true;
            bool ok = true;
            // The split result is thrown away and only the parse flag is kept. The bar's own
            // ApplyAttributeList applies whatever pairs it can read, so a partly unreadable list
            // still styles the bar while this setter returns false.
            SplitAttributeList(v, &ok);
            bar->ApplyAttributeList(v);
            return ok;
        };
    };
    i.RectProp<C>("inset", &C::SetInset, &C::GetInset)
        .Int<C>("childpadding", &C::SetChildPadding, &C::GetChildPadding, 0, kMaxLayoutValue)
        .Bool<C>("mousechild", &C::SetMouseChildEnabled, &C::IsMouseChildEnabled)
        .Custom<C>(
            "vscrollbar", PropType::Bool,
            [](C& c, std::string_view v) {
                auto b = ParseBool(v);
                if (!b) return false;
                // EnableScrollBar sets both bars at once, so the other bar's existence is passed
                // through; otherwise toggling one bar would delete the other.
                c.EnableScrollBar(*b, c.GetHorizontalScrollBar() != nullptr);
                return true;
            },
            [](C& c) { return FormatBool(c.GetVerticalScrollBar() != nullptr); })
        .Custom<C>(
            "hscrollbar", PropType::Bool,
            [](C& c, std::string_view v) {
                auto b = ParseBool(v);
                if (!b) return false;
                c.EnableScrollBar(c.GetVerticalScrollBar() != nullptr, *b);
                return true;
            },
            [](C& c) { return FormatBool(c.GetHorizontalScrollBar() != nullptr); })
        .Custom<C>("vscrollbarstyle", PropType::AttrList, style(true))
        .Custom<C>("hscrollbarstyle", PropType::AttrList, style(false))
        .Int<C>("scrollstepsize", &C::SetScrollLineSize, &C::GetScrollLineSize, 0, kMaxLayoutValue)
        .Bool<C>("delayeddestroy", &C::SetDelayedDestroy, &C::IsDelayedDestroy);
    return i;
}

ControlUI* ContainerUI::Add(std::unique_ptr<ControlUI> control) {
    // Inserting at index count appends, which AddAt accepts as the one index past the end.
    return AddAt(std::move(control), static_cast<int>(items_.size()));
}

ControlUI* ContainerUI::AddAt(std::unique_ptr<ControlUI> control, int index) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // index may equal the count but not exceed it. On rejection the unique_ptr argument still owns
    // the control, so the control is destroyed when this function returns.
    if (!control || index < 0 || index > static_cast<int>(items_.size())) return nullptr;
    ControlUI* raw = control.get();
    items_.insert(items_.begin() + index, std::move(control));
    // As in SetItemIndex, a new child can change which control a name lookup finds, so the
    // manager's names are dropped.
    if (manager_) manager_->ForgetNames();
    // With init true, ControlUI::SetManager runs the child's DoInit when it joins a new manager. A
    // child container hands the manager to its own children and bars before that.
    raw->SetManager(manager_, this, true);
    NeedUpdate();
    return raw;
}

void ContainerUI::ReleaseChild(std::unique_ptr<ControlUI> child) {
    if (delayedDestroy_ && manager_) {
        // Detach or RemoveAll has already reaped and unhooked the child, so the manager only keeps
        // it until its cleanup destroys it.
        manager_->AddDelayedCleanup(std::move(child));
    } else {
        child.reset();
    }
}

bool ContainerUI::Remove(ControlUI* control) {
    // The qualified calls bind to ContainerUI's own Detach, not a subclass override, so Remove
    // always works on this object's items_.
    auto owned = ContainerUI::Detach(control);
    if (!owned) return false;
    ReleaseChild(std::move(owned));
    return true;
}

bool ContainerUI::RemoveAt(int index) {
    // An out-of-range index gives nullptr from GetItemAt, which Remove rejects with false.
    return ContainerUI::Remove(ContainerUI::GetItemAt(index));
}

void ContainerUI::RemoveAll() {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    std::vector<std::unique_ptr<ControlUI>> items;
    // Swapping the list out first leaves items_ empty while the children are reaped and released,
    // so calls back into this container during the loop see no children.
    items.swap(items_);
    for (auto& child : items) {
        if (manager_) manager_->ReapObjects(child.get());
        // Changing each child's manager to nullptr makes ControlUI::SetManager drop names on the
        // old manager; that is how RemoveAll updates the name cache.
        child->SetManager(nullptr, nullptr, false);
        ReleaseChild(std::move(child));
    }
    NeedUpdate();
}

std::unique_ptr<ControlUI> ContainerUI::Detach(ControlUI* control) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (!control) return nullptr;
    // A linear search by pointer; a control owned by another container is not found and gives
    // nullptr.
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const auto& p) { return p.get() == control; });
    if (it == items_.end()) return nullptr;
    // Ownership is moved out before the erase. The child is no longer in items_ when it is reaped
    // and unhooked.
    std::unique_ptr<ControlUI> owned = std::move(*it);
    items_.erase(it);
    NeedUpdate();
    if (manager_) manager_->ReapObjects(owned.get());
    // The returned control has no manager or parent. Adding it elsewhere makes it join a manager
    // again, so with init true its DoInit runs again.
    owned->SetManager(nullptr, nullptr, false);
    return owned;
}

int ContainerUI::GetCount() const {
    return static_cast<int>(items_.size());
}

ControlUI* ContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
    return items_[index].get();
}

int ContainerUI::GetItemIndex(ControlUI* control) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == control) return static_cast<int>(i);
    return -1;
}

bool ContainerUI::SetItemIndex(ControlUI* control, int index) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    int from = ContainerUI::GetItemIndex(control);
    // index names the final slot among the current children, so it must be below the count, unlike
    // AddAt. Example: items A,B,C and SetItemIndex(A,2) erases A, leaving B,C, then inserts at 2,
    // giving B,C,A.
    if (from < 0 || index < 0 || index >= static_cast<int>(items_.size())) return false;
    auto owned = std::move(items_[from]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + index, std::move(owned));
    if (manager_) manager_->ForgetNames();  // the first of two same names may change
    NeedUpdate();
    return true;
}

void ContainerUI::SetDelayedDestroy(bool delayed) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    delayedDestroy_ = delayed;
}

void ContainerUI::SetMouseChildEnabled(bool enabled) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    mouseChildEnabled_ = enabled;
}

void ContainerUI::SetInset(const Rect& inset) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    inset_ = inset;
    NeedUpdate();
}

void ContainerUI::SetChildPadding(int padding) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // Negative padding is stored as 0.
    childPadding_ = std::max(0, padding);
    NeedUpdate();
}

int ContainerUI::VScrollWidth() const {
    // An absent bar or one whose own flag is hidden takes no room. Ancestors' visibility is not
    // checked here.
    if (!vScroll_ || !vScroll_->IsOwnVisible()) return 0;
    int w = vScroll_->GetFixedWidth();
    return w > 0 ? w : kDefaultScrollBarSize;
}

int ContainerUI::HScrollHeight() const {
    if (!hScroll_ || !hScroll_->IsOwnVisible()) return 0;
    int h = hScroll_->GetFixedHeight();
    return h > 0 ? h : kDefaultScrollBarSize;
}

Rect ContainerUI::InnerRect() const {
    // Example: pos (0,0,200,100), inset 10 on every side, a visible vertical bar with no fixed
    // width gives (10,10,178,90). Sizes that go negative collapse to zero width or height instead
    // of inverting.
    Rect r = pos_.Deflate(inset_);
    r.right -= VScrollWidth();
    r.bottom -= HScrollHeight();
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void ContainerUI::SetFloatPos(ControlUI* child) {
    const Rect& f = child->GetFloatPos();
    // The float rectangle gives the offset from this container's top-left corner. The size comes
    // from the child's fixed size when set, otherwise from the float rectangle. Example: container
    // at (100,50), float pos (10,20,60,40) and no fixed size give (110,70,160,90). Floating
    // children do not follow the scroll position.
    Size fixed = child->EstimateSize({pos_.Width(), pos_.Height()});
    int w = fixed.cx > 0 ? fixed.cx : f.Width();
    int h = fixed.cy > 0 ? fixed.cy : f.Height();
    Rect r{pos_.left + f.left, pos_.top + f.top, 0, 0};
    r.right = r.left + std::max(0, w);
    r.bottom = r.top + std::max(0, h);
    child->SetPos(r, false);
}

void ContainerUI::SetPos(const Rect& rc, bool needInvalidate) {
    ControlUI::SetPos(rc, needInvalidate);
    if (items_.empty()) {
        // With no children the bars are still processed, so their ranges drop to 0.
        ProcessScrollBar(pos_.Deflate(inset_), 0, 0);
        return;
    }
    // 1. Content box; 2. every child in it at its fixed size (or stretched), shifted by the
    // scroll position; 3. scroll bars sized to the largest child.
    Rect inner = InnerRect();
    Size scroll = GetScrollPos();
    int cxNeeded = 0, cyNeeded = 0;
    for (auto& item : items_) {
        ControlUI* c = item.get();
        if (!c->IsOwnVisible()) continue;
        if (c->IsFloat()) {
            SetFloatPos(c);
            continue;
        }
        const Rect& pad = c->GetPadding();
        // Each non-floating child starts at the inner top-left plus its padding, so children
        // overlap rather than stack. Example: inner 180x80, padding 5 on every side and no fixed
        // size give w=170 and h=70.
        Size sz = c->EstimateSize({inner.Width(), inner.Height()});
        int w = sz.cx > 0 ? sz.cx : inner.Width() - pad.left - pad.right;
        int h = sz.cy > 0 ? sz.cy : inner.Height() - pad.top - pad.bottom;
        // Min and max limits apply after stretching, so a max width can keep a stretched child
        // narrower than the box.
        w = c->ClampWidth(std::max(0, w));
        h = c->ClampHeight(std::max(0, h));
        Rect r{inner.left + pad.left - scroll.cx, inner.top + pad.top - scroll.cy, 0, 0};
        r.right = r.left + w;
        r.bottom = r.top + h;
        c->SetPos(r, false);
        // The needed extent includes padding and is the maximum over children, because they
        // overlap. A zero or negative scroll range results when everything fits.
        cxNeeded = std::max(cxNeeded, w + pad.left + pad.right);
        cyNeeded = std::max(cyNeeded, h + pad.top + pad.bottom);
    }
    // The box passed here is inset but keeps the bar area; ProcessScrollBar subtracts the bars
    // itself.
    ProcessScrollBar(pos_.Deflate(inset_), cxNeeded, cyNeeded);
}

void ContainerUI::ProcessScrollBar(const Rect& rc, int cxRequired, int cyRequired) {
    // The children were placed at the old position; a range that shrank below it clamps
    // the position, and the children follow.
    Size before = GetScrollPos();
    if (vScroll_) {
        int w = vScroll_->GetFixedWidth() > 0 ? vScroll_->GetFixedWidth() : kDefaultScrollBarSize;
        int hh = HScrollHeight();
        // The view height loses the horizontal bar only when that bar is visible. Example: rc
        // height 100, a visible horizontal bar of 12 and content 250 give a range of 250-88=162.
        int viewHeight = rc.Height() - hh;
        int range = std::max(0, cyRequired - viewHeight);
        vScroll_->SetScrollRange(range);
        vScroll_->SetLineSize(LineStep());
        // The vertical bar takes the right edge of rc and stops above the horizontal bar. Its
        // width uses the default size even when it is hidden.
        vScroll_->SetPos({rc.right - w, rc.top, rc.right, rc.bottom - hh}, false);
    }
    if (hScroll_) {
        int h = hScroll_->GetFixedHeight() > 0 ? hScroll_->GetFixedHeight() : kDefaultScrollBarSize;
        int vw = VScrollWidth();
        int viewWidth = rc.Width() - vw;
        int range = std::max(0, cxRequired - viewWidth);
        hScroll_->SetScrollRange(range);
        hScroll_->SetLineSize(LineStep());
        // The horizontal bar takes the bottom edge and stops left of a visible vertical bar, so
        // the two never overlap.
        hScroll_->SetPos({rc.left, rc.bottom - h, rc.right - vw, rc.bottom}, false);
    }
    Size after = GetScrollPos();
    // If setting a range changed a bar's position, the children, placed at `before`, are shifted
    // to match `after`. Example: a position of 100 that becomes 40 moves the children down by 60.
    // Floating children do not scroll, so they stay.
    if (after != before)
        for (auto& item : items_)
            if (!item->IsFloat()) item->Move(before.cx - after.cx, before.cy - after.cy, false);
}

void ContainerUI::Move(int dx, int dy, bool needInvalidate) {
    ControlUI::Move(dx, dy, needInvalidate);
    // Children and bars carry absolute rectangles, so a moved container shifts them all, floating
    // ones included. Only this container invalidates; its area covers theirs.
    for (auto& item : items_) item->Move(dx, dy, false);
    if (vScroll_) vScroll_->Move(dx, dy, false);
    if (hScroll_) hScroll_->Move(dx, dy, false);
}

void ContainerUI::SetVisible(bool visible) {
    ControlUI::SetVisible(visible);
}

void ContainerUI::SetEnabled(bool enabled) {
    ControlUI::SetEnabled(enabled);
}

void ContainerUI::SetManager(PaintManager* manager, ContainerUI* parent, bool init) {
    // Children and bars get the manager before this control does. ControlUI::SetManager may run
    // this container's DoInit, and by then its children are already attached.
    for (auto& item : items_) item->SetManager(manager, this, init);
    if (vScroll_) vScroll_->SetManager(manager, this, init);
    if (hScroll_) hScroll_->SetManager(manager, this, init);
    ControlUI::SetManager(manager, parent, init);
}

ControlUI* ContainerUI::FindControlImpl(bool (*match)(ControlUI*, const void*), const void* ctx,
                                        unsigned flags, Point pt) {
    // The visible and enabled filters prune the whole subtree. A hit test also skips it when the
    // point is outside this container.
    if ((flags & kFindVisible) && !IsVisible()) return nullptr;
    if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
    if ((flags & kFindHitTest) && !pos_.Contains(pt)) return nullptr;
    // Under a hit test a mouse-disabled container cannot match itself, but its children are still
    // searched.
    bool selfMatches = !(flags & kFindHitTest) || IsMouseEnabled();
    if ((flags & kFindMeFirst) && selfMatches && match(this, ctx)) return this;
    if (flags & kFindHitTest) {
        // Scroll bars lie above the content.
        for (ScrollBarUI* bar : {vScroll_.get(), hScroll_.get()})
            if (bar)
                if (ControlUI* found = bar->FindControlImpl(match, ctx, flags, pt)) return found;
        // With mouse children off, a hit test never reaches the children, and the container
        // answers for itself.
        if (!mouseChildEnabled_) return selfMatches && match(this, ctx) ? this : nullptr;
        // Children outside the inner rectangle are scrolled out of view.
        if (!InnerRect().Contains(pt)) {
            bool anyFloat = false;
            for (auto& item : items_) anyFloat |= item->IsFloat();
            if (!anyFloat) return selfMatches && match(this, ctx) ? this : nullptr;
        }
    }
    if (flags & kFindTopFirst) {
        // Later children are painted later and lie on top, so a top-first search walks the list
        // backwards.
        for (auto it = items_.rbegin(); it != items_.rend(); ++it)
            if (ControlUI* found = (*it)->FindControlImpl(match, ctx, flags, pt)) return found;
    } else {
        for (auto& item : items_)
            if (ControlUI* found = item->FindControlImpl(match, ctx, flags, pt)) return found;
    }
    if (!(flags & kFindHitTest)) {
        // The scroll bars are part of the tree too (hit tests looked at them first).
        for (ScrollBarUI* bar : {vScroll_.get(), hScroll_.get()})
            if (bar)
                if (ControlUI* found = bar->FindControlImpl(match, ctx, flags, pt)) return found;
    }
    if (!(flags & kFindMeFirst) && selfMatches && match(this, ctx)) return this;
    return nullptr;
}

Size ContainerUI::GetScrollPos() const {
    // A missing bar counts as position 0 on its axis.
    return {hScroll_ ? hScroll_->GetScrollPos() : 0, vScroll_ ? vScroll_->GetScrollPos() : 0};
}

Size ContainerUI::GetScrollRange() const {
    return {hScroll_ ? hScroll_->GetScrollRange() : 0, vScroll_ ? vScroll_->GetScrollRange() : 0};
}

void ContainerUI::SetScrollPos(Size pos) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // The delta is taken from the positions the bars actually hold after setting, so children move
    // only as far as the clamped position changed. Example: old cy 30, a request of 50 and a range
    // of 40 give dy=10, and the children move up 10.
    Size old = GetScrollPos();
    if (vScroll_) vScroll_->SetScrollPos(pos.cy);
    if (hScroll_) hScroll_->SetScrollPos(pos.cx);
    Size now = GetScrollPos();
    int dx = now.cx - old.cx, dy = now.cy - old.cy;
    // No repaint or notification when neither position changed.
    if (dx == 0 && dy == 0) return;
    for (auto& item : items_)
        if (!item->IsFloat()) item->Move(-dx, -dy, false);
    Invalidate();
    // The notification carries the horizontal position as wParam and the vertical position as
    // lParam.
    Notify(notify::kScroll, static_cast<uintptr_t>(now.cx), now.cy);
}

int ContainerUI::LineStep() const {
    if (scrollLine_ > 0) return scrollLine_;
    if (!manager_) return 8;
    // Example: a default font size of 12 gives a step of 20.
    return manager_->GetDefaultFont().size + 8;
}

void ContainerUI::LineUp() {
    Size p = GetScrollPos();
    p.cy -= LineStep();
    // Clamped at 0 here; LineDown clamps at the range instead.
    SetScrollPos({p.cx, std::max(0, p.cy)});
}
void ContainerUI::LineDown() {
    Size p = GetScrollPos();
    p.cy = std::min(p.cy + LineStep(), GetScrollRange().cy);
    SetScrollPos(p);
}
void ContainerUI::PageUp() {
    Size p = GetScrollPos();
    // A page is the container's height less its vertical inset and a visible horizontal bar.
    // Example: height 200, insets 10 and 10 and a bar of 12 give 168. A negative page counts as 0.
    int page = pos_.Height() - inset_.top - inset_.bottom - HScrollHeight();
    p.cy = std::max(0, p.cy - std::max(0, page));
    SetScrollPos(p);
}
void ContainerUI::PageDown() {
    Size p = GetScrollPos();
    int page = pos_.Height() - inset_.top - inset_.bottom - HScrollHeight();
    p.cy = std::min(p.cy + std::max(0, page), GetScrollRange().cy);
    SetScrollPos(p);
}
void ContainerUI::HomeUp() {
    SetScrollPos({GetScrollPos().cx, 0});
}
void ContainerUI::EndDown() {
    SetScrollPos({GetScrollPos().cx, GetScrollRange().cy});
}
void ContainerUI::LineLeft() {
    Size p = GetScrollPos();
    SetScrollPos({std::max(0, p.cx - LineStep()), p.cy});
}
void ContainerUI::LineRight() {
    Size p = GetScrollPos();
    SetScrollPos({std::min(p.cx + LineStep(), GetScrollRange().cx), p.cy});
}
void ContainerUI::PageLeft() {
    Size p = GetScrollPos();
    // A page is the container's width less its horizontal inset and a visible vertical bar.
    int page = pos_.Width() - inset_.left - inset_.right - VScrollWidth();
    SetScrollPos({std::max(0, p.cx - std::max(0, page)), p.cy});
}
void ContainerUI::PageRight() {
    Size p = GetScrollPos();
    int page = pos_.Width() - inset_.left - inset_.right - VScrollWidth();
    SetScrollPos({std::min(p.cx + std::max(0, page), GetScrollRange().cx), p.cy});
}
void ContainerUI::HomeLeft() {
    SetScrollPos({0, GetScrollPos().cy});
}
void ContainerUI::EndRight() {
    SetScrollPos({GetScrollRange().cx, GetScrollPos().cy});
}

void ContainerUI::EnableScrollBar(bool vertical, bool horizontal) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // A new bar is owned by this container, gets it as owner and joins the current manager with
    // init.
    if (vertical && !vScroll_) {
        vScroll_ = std::make_unique<ScrollBarUI>();
        vScroll_->SetOwner(this);
        vScroll_->SetManager(manager_, this, true);
    } else if (!vertical && vScroll_) {
        // A bar being removed is reaped from the manager before it is destroyed.
        if (manager_) manager_->ReapObjects(vScroll_.get());
        vScroll_.reset();
    }
    if (horizontal && !hScroll_) {
        hScroll_ = std::make_unique<ScrollBarUI>();
        hScroll_->SetHorizontal(true);
        hScroll_->SetOwner(this);
        hScroll_->SetManager(manager_, this, true);
    } else if (!horizontal && hScroll_) {
        if (manager_) manager_->ReapObjects(hScroll_.get());
        hScroll_.reset();
    }
    // A relayout is requested even when neither bar changed.
    NeedUpdate();
}

void ContainerUI::DoPaint(Painter& painter, const Rect& dirty) {
    if (!pos_.Intersects(dirty)) return;
    ControlUI::DoPaint(painter, dirty);
    // Without children or bars there is nothing past the control's own painting.
    if (items_.empty() && !vScroll_ && !hScroll_) return;
    Rect inner = InnerRect();
    Rect clip = inner.Intersect(dirty);
    // The outer clip is this container's own rectangle within the dirty area. Floating children
    // and bars may use the whole rectangle, including the inset and bar area.
    painter.PushClip(pos_.Intersect(dirty));
    for (auto& item : items_) {
        if (!item->IsVisible()) continue;
        if (item->IsFloat()) {
            item->DoPaint(painter, pos_.Intersect(dirty));
            continue;
        }
        // Non-floating children get the inner rectangle as an extra clip, so content scrolled
        // under the inset or bars is hidden. Children outside it are skipped.
        if (clip.IsEmpty() || !item->GetPos().Intersects(clip)) continue;
        painter.PushClip(clip);
        item->DoPaint(painter, clip);
        painter.PopClip();
    }
    for (ScrollBarUI* bar : {vScroll_.get(), hScroll_.get()})
        if (bar && bar->IsVisible()) bar->DoPaint(painter, dirty);
    painter.PopClip();
}

void ContainerUI::DoEvent(UiEvent& event) {
    // A mouse-disabled container does not scroll. Its events go to ControlUI::DoEvent, which keeps
    // focus state and passes mouse, wheel and key events on to the parent.
    if (!IsMouseEnabled() && event.type != EventType::SetFocus &&
        event.type != EventType::KillFocus && event.type != EventType::Timer) {
        ControlUI::DoEvent(event);
        return;
    }
    bool vActive = vScroll_ && vScroll_->IsVisible() && vScroll_->IsEnabled();
    bool hActive = hScroll_ && hScroll_->IsVisible() && hScroll_->IsEnabled();
    // Shift turns the wheel sideways when there is a horizontal bar.
    bool sideways = hActive && (event.modifiers & kModShift) != 0;
    // The wheel scrolls vertically unless Shift is held with an active horizontal bar. A zero
    // delta is still consumed.
    if (vActive && !sideways && event.type == EventType::ScrollWheel) {
        if (event.wheelDelta > 0)
            LineUp();
        else if (event.wheelDelta < 0)
            LineDown();
        return;
    }
    // Arrow, page, Home and End keys scroll only with an active vertical bar. Other keys fall
    // through and bubble to the parent.
    if (vActive && event.type == EventType::KeyDown) {
        switch (event.key) {
            case kKeyUp:
                LineUp();
                return;
            case kKeyDown:
                LineDown();
                return;
            case kKeyPageUp:
                PageUp();
                return;
            case kKeyPageDown:
                PageDown();
                return;
            case kKeyHome:
                HomeUp();
                return;
            case kKeyEnd:
                EndDown();
                return;
            default:
                break;
        }
    }
    // This is reached with Shift held or with no active vertical bar. Example: only a horizontal
    // bar and no Shift also scrolls sideways. A positive delta scrolls left.
    if (hActive && event.type == EventType::ScrollWheel) {
        if (event.wheelDelta > 0)
            LineLeft();
        else if (event.wheelDelta < 0)
            LineRight();
        return;
    }
    ControlUI::DoEvent(event);
}

}  // namespace zmt::ui
