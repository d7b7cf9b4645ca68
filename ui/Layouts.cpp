/*
 * Lays out the children of box and tab containers. DistributeAxis turns each child's fixed, min
 * and max size along one axis into a length. BoxLayoutUI::LayOutLine feeds it the measured visible
 * children of a vertical or horizontal layout, places them one after another offset by the scroll
 * position, and reports the content size to the scroll bars. The tab layout keeps curSel_ on the
 * same page as pages are added, removed or detached, shows only that page through ShowOnly, and
 * positions only that page.
 */
#include "ui/Layouts.h"

#include <algorithm>

#include "ui/Notify.h"
#include "ui/PaintManager.h"
#include "ui/UiThread.h"

namespace zmt::ui {

// Example: 300 pixels over {fixed 100}, {stretching, max 50} and {stretching}. Step 1 gives 100
// and leaves 200 for two items. The share of 100 breaks the max of 50, so that item takes 50 and
// the last item gets the remaining 150, giving {100, 50, 150}. A negative `fixed` counts as
// stretching, like 0.
std::vector<int> DistributeAxis(const std::vector<AxisItem>& items, int available) {
    std::vector<int> sizes(items.size(), 0);
    std::vector<bool> done(items.size(), false);
    int remaining = available;
    int stretching = 0;
    // 1. Fixed items take their size (within min/max).
    for (size_t i = 0; i < items.size(); ++i) {
        const AxisItem& it = items[i];
        if (it.fixed > 0) {
            // std::max(min, max) keeps the clamp's upper bound at or above the lower one, so an
            // item whose min exceeds its max gets its min. Fixed items that overflow can make
            // `remaining` negative.
            sizes[i] = std::clamp(it.fixed, it.min, std::max(it.min, it.max));
            remaining -= sizes[i];
            done[i] = true;
        } else {
            ++stretching;
        }
    }
    // 2. Stretching items share the rest; one whose share breaks its min or max is fixed at
    //    that limit and the share is computed again without it.
    bool changed = true;
    // Each pass fixes at most one item, the first that breaks a limit, and then computes the share
    // again. The loop therefore ends after at most one pass per stretching item. A min above the
    // share lowers what the others get; a max below it raises it.
    while (changed && stretching > 0) {
        changed = false;
        // A negative remainder counts as 0, so stretching items then get 0 raised to their min.
        int share = std::max(0, remaining) / stretching;
        for (size_t i = 0; i < items.size(); ++i) {
            if (done[i]) continue;
            const AxisItem& it = items[i];
            int limited = std::clamp(share, it.min, std::max(it.min, it.max));
            if (limited != share) {
                sizes[i] = limited;
                remaining -= limited;
                done[i] = true;
                --stretching;
                changed = true;
                break;
            }
        }
    }
    // 3. The others get the share; the last of them also takes the rounding remainder.
    if (stretching > 0) {
        int share = std::max(0, remaining) / stretching;
        // Example: 100 pixels over 3 items gives a share of 33 and an extra 1, so the last
        // stretching item gets 34 and the lengths add up to 100.
        int extra = std::max(0, remaining) - share * stretching;
        int last = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            if (done[i]) continue;
            sizes[i] = share;
            last = static_cast<int>(i);
        }
        if (last >= 0) sizes[last] += extra;
    }
    return sizes;
}

// ---------------------------------------------------------------------------------------

ZMT_UI_DEFINE_CLASS(VerticalLayoutUI) {
    // Registers VerticalLayoutUI over ContainerUI under the names VerticalLayout and
    // VerticalLayoutUI, with the interface name VerticalLayout.
    return ClassInfo::Make<VerticalLayoutUI, ContainerUI>("VerticalLayout", "VerticalLayoutUI")
        .Interface<VerticalLayoutUI>("VerticalLayout");
}

void VerticalLayoutUI::SetPos(const Rect& rc, bool needInvalidate) {
    LayOutLine(rc, needInvalidate, Axis::Vertical);
}

// ---------------------------------------------------------------------------------------

ZMT_UI_DEFINE_CLASS(HorizontalLayoutUI) {
    return ClassInfo::Make<HorizontalLayoutUI, ContainerUI>("HorizontalLayout",
                                                            "HorizontalLayoutUI")
        .Interface<HorizontalLayoutUI>("HorizontalLayout");
}

void HorizontalLayoutUI::SetPos(const Rect& rc, bool needInvalidate) {
    LayOutLine(rc, needInvalidate, Axis::Horizontal);
}

// ---------------------------------------------------------------------------------------

void BoxLayoutUI::LayOutLine(const Rect& rc, bool needInvalidate, Axis axis) {
    // The control's own rectangle is set first, so InnerRect below is computed from the new `rc`.
    ControlUI::SetPos(rc, needInvalidate);
    const bool vertical = axis == Axis::Vertical;
    const Rect inner = InnerRect();
    const Size scroll = GetScrollPos();
    const bool scrollable =
        (vertical ? GetVerticalScrollBar() : GetHorizontalScrollBar()) != nullptr;
    // Padding before and after a child along the line, and before and after it across.
    auto before = [vertical](const Rect& p) { return vertical ? p.top : p.left; };
    auto after = [vertical](const Rect& p) { return vertical ? p.bottom : p.right; };
    auto acrossBefore = [vertical](const Rect& p) { return vertical ? p.left : p.top; };
    auto acrossAfter = [vertical](const Rect& p) { return vertical ? p.right : p.bottom; };

    // 1. Measure the flowing children.
    std::vector<ControlUI*> flow;
    std::vector<AxisItem> items;
    std::vector<Size> est;
    int available = vertical ? inner.Height() : inner.Width();
    // Hidden children take no space. Floating children are placed on their own by SetFloatPos and
    // are not part of the line.
    for (auto& item : items_) {
        ControlUI* c = item.get();
        if (!c->IsOwnVisible()) continue;
        if (c->IsFloat()) {
            SetFloatPos(c);
            continue;
        }
        Size sz = c->EstimateSize({inner.Width(), inner.Height()});
        flow.push_back(c);
        est.push_back(sz);
        AxisItem a = vertical ? AxisItem{sz.cy, c->GetMinHeight(), c->GetMaxHeight()}
                              : AxisItem{sz.cx, c->GetMinWidth(), c->GetMaxWidth()};
        // In scrolling content a stretching child takes its minimum size.
        if (scrollable && a.fixed == 0) a.fixed = std::max(a.min, 0);
        items.push_back(a);
        // Each child's padding along the axis is taken off before sharing, so the shared lengths
        // cover only the children themselves.
        available -= before(c->GetPadding()) + after(c->GetPadding());
    }
    // Example: three children with a child padding of 4 lose 8 pixels to the two gaps.
    const int gaps = flow.empty() ? 0 : GetChildPadding() * static_cast<int>(flow.size() - 1);
    available -= gaps;

    // 2. Share the length of the line.
    std::vector<int> lengths = DistributeAxis(items, available);

    // 3. Place the children one after the other.
    int at = vertical ? inner.top - scroll.cy : inner.left - scroll.cx;
    // Both coordinates start at the inner rectangle moved back by the scroll position, so scrolled
    // content lies partly outside the view.
    const int acrossStart = vertical ? inner.left - scroll.cx : inner.top - scroll.cy;
    // minAcross_ can make the space across wider than the view. This widens the children that fill
    // across and, through acrossNeeded, widens the scroll range.
    const int acrossSpace = std::max(minAcross_, vertical ? inner.Width() : inner.Height());
    int alongNeeded = gaps, acrossNeeded = 0;
    for (size_t i = 0; i < flow.size(); ++i) {
        ControlUI* c = flow[i];
        const Rect& pad = c->GetPadding();
        const int estimated = vertical ? est[i].cx : est[i].cy;
        // A child with no estimated extent across fills the space across less its padding on both
        // sides. The result is then held to its min and max width or height.
        int extent = estimated > 0 ? estimated : acrossSpace - acrossBefore(pad) - acrossAfter(pad);
        extent =
            vertical ? c->ClampWidth(std::max(0, extent)) : c->ClampHeight(std::max(0, extent));
        at += before(pad);
        const int across = acrossStart + acrossBefore(pad);
        Rect r = vertical ? Rect{across, at, across + extent, at + lengths[i]}
                          : Rect{at, across, at + lengths[i], across + extent};
        c->SetPos(r, false);
        at += lengths[i] + after(pad) + GetChildPadding();
        acrossNeeded = std::max(acrossNeeded, extent + acrossBefore(pad) + acrossAfter(pad));
        alongNeeded += lengths[i] + before(pad) + after(pad);
    }
    // ProcessScrollBar takes the horizontal content extent first and the vertical one second, so
    // the along and across totals swap places with the axis.
    if (vertical) {
        ProcessScrollBar(pos_.Deflate(GetInset()), acrossNeeded, alongNeeded);
    } else {
        ProcessScrollBar(pos_.Deflate(GetInset()), alongNeeded, acrossNeeded);
    }
}

// ---------------------------------------------------------------------------------------

ZMT_UI_DEFINE_CLASS(TabLayoutUI) {
    using C = TabLayoutUI;
    ClassInfo i = ClassInfo::Make<C, ContainerUI>("TabLayout", "TabLayoutUI");
    i.Interface<C>("TabLayout")
        .Custom<C>(
            "selectedid", PropType::Int,
            [](C& c, std::string_view v) {
                // The value is kept in initSel_ so that AddAt can select the page once it exists.
                // A page that already exists is selected at once.
                auto n = ParseClampedInt(v, 0, kMaxLayoutValue);
                if (!n) return false;
                c.initSel_ = *n;
                if (*n < c.GetCount()) c.SelectItem(*n);
                return true;
            },
            [](C& c) { return std::to_string(c.GetCurSel()); })
        .State<C>("page", PropType::Int, [](C& c) { return std::to_string(c.GetCurSel()); });
    return i;
}

ControlUI* TabLayoutUI::Add(std::unique_ptr<ControlUI> control) {
    return AddAt(std::move(control), GetCount());
}

ControlUI* TabLayoutUI::AddAt(std::unique_ptr<ControlUI> control, int index) {
    ControlUI* added = ContainerUI::AddAt(std::move(control), index);
    if (!added) return nullptr;
    // Inserting at or before the current page moves curSel_ one place on, so the same page stays
    // shown. Example: current 1 and insert at 0 give current 2.
    if (curSel_ < 0) {
        // The first page is shown until the wanted initial page exists.
        curSel_ = 0;
    } else if (index <= curSel_) {
        ++curSel_;
    }
    // Example: selectedid 2 is set before any page exists. The first two adds show page 0; the
    // third makes 3 pages, so page 2 becomes current and initSel_ is cleared. This switch sends no
    // tabselect notification.
    if (initSel_ > 0 && initSel_ < GetCount()) {
        curSel_ = initSel_;
        initSel_ = 0;
    }
    ShowOnly(curSel_);
    return added;
}

bool TabLayoutUI::Remove(ControlUI* control) {
    int index = GetItemIndex(control);
    if (index < 0) return false;
    ContainerUI::Remove(control);
    // Removing a page before the current one keeps the same page shown. Removing the current page
    // shows the page that took its index, or the previous page when it was the last. Example: with
    // 4 pages and current 3, removing page 3 gives current 2.
    if (GetCount() == 0)
        curSel_ = -1;
    else if (index < curSel_ || curSel_ >= GetCount())
        curSel_ = std::max(0, curSel_ - 1);
    if (curSel_ >= 0) ShowOnly(curSel_);
    return true;
}

void TabLayoutUI::RemoveAll() {
    ContainerUI::RemoveAll();
    curSel_ = -1;
}

std::unique_ptr<ControlUI> TabLayoutUI::Detach(ControlUI* control) {
    int index = GetItemIndex(control);
    auto owned = ContainerUI::Detach(control);
    if (!owned) return owned;
    // ShowOnly may have hidden this page, so it is made visible again before it leaves the layout.
    owned->SetInternVisible(true);
    if (GetCount() == 0)
        curSel_ = -1;
    else if (index < curSel_ || curSel_ >= GetCount())
        curSel_ = std::max(0, curSel_ - 1);
    if (curSel_ >= 0) ShowOnly(curSel_);
    return owned;
}

// Before a page is hidden, focus on that page or on any control inside it is cleared. This is
// found by walking up from the focused control through its parents; the shown page is never
// checked.
void TabLayoutUI::ShowOnly(int index) {
    PaintManager* pm = GetManager();
    for (int i = 0; i < GetCount(); ++i) {
        ControlUI* page = GetItemAt(i);
        bool show = i == index;
        if (!show && pm && pm->GetFocus()) {
            for (ControlUI* c = pm->GetFocus(); c; c = c->GetParent())
                if (c == page) {
                    pm->SetFocus(nullptr);
                    break;
                }
        }
        page->SetInternVisible(show);
    }
    NeedUpdate();
}

bool TabLayoutUI::SelectItem(int index) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (index < 0 || index >= GetCount()) return false;
    if (index == curSel_) return true;
    int old = curSel_;
    curSel_ = index;
    ShowOnly(index);
    Notify(notify::kTabSelect, static_cast<uintptr_t>(index), old);
    return true;
}

bool TabLayoutUI::SelectItem(ControlUI* page) {
    return SelectItem(GetItemIndex(page));
}

void TabLayoutUI::SetPos(const Rect& rc, bool needInvalidate) {
    ControlUI::SetPos(rc, needInvalidate);
    Rect inner = InnerRect();
    // Floating children are placed on every call. Only the current page gets a new rectangle;
    // hidden pages keep their last one.
    for (int i = 0; i < GetCount(); ++i) {
        ControlUI* c = GetItemAt(i);
        if (c->IsFloat()) {
            SetFloatPos(c);
            continue;
        }
        if (i != curSel_) continue;
        const Rect& pad = c->GetPadding();
        Size sz = c->EstimateSize({inner.Width(), inner.Height()});
        // Example: with an inner width of 200, padding of 5 on each side and no estimated width,
        // the page is 190 wide before its min and max limits apply.
        int w = sz.cx > 0 ? sz.cx : inner.Width() - pad.left - pad.right;
        int h = sz.cy > 0 ? sz.cy : inner.Height() - pad.top - pad.bottom;
        Rect r{inner.left + pad.left, inner.top + pad.top, 0, 0};
        r.right = r.left + c->ClampWidth(std::max(0, w));
        r.bottom = r.top + c->ClampHeight(std::max(0, h));
        c->SetPos(r, false);
    }
}

}  // namespace zmt::ui
