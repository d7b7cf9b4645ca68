#include "ui/Layouts.h"

#include <algorithm>

#include "ui/Notify.h"
#include "ui/PaintManager.h"
#include "ui/UiThread.h"

namespace zmt::ui {

std::vector<int> DistributeAxis(const std::vector<AxisItem>& items, int available) {
    std::vector<int> sizes(items.size(), 0);
    std::vector<bool> done(items.size(), false);
    int remaining = available;
    int stretching = 0;
    // 1. Fixed items take their size (within min/max).
    for (size_t i = 0; i < items.size(); ++i) {
        const AxisItem& it = items[i];
        if (it.fixed > 0) {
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
    while (changed && stretching > 0) {
        changed = false;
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

std::string_view VerticalLayoutUI::GetClass() const {
    return "VerticalLayoutUI";
}

void* VerticalLayoutUI::GetInterface(std::string_view name) {
    if (name == "VerticalLayout") return this;
    return ContainerUI::GetInterface(name);
}

void VerticalLayoutUI::SetPos(const Rect& rc, bool needInvalidate) {
    ControlUI::SetPos(rc, needInvalidate);
    Rect inner = InnerRect();
    Size scroll = GetScrollPos();
    bool scrollable = GetVerticalScrollBar() != nullptr;

    // 1. Measure the flowing children.
    std::vector<ControlUI*> flow;
    std::vector<AxisItem> axis;
    std::vector<Size> est;
    int available = inner.Height();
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
        AxisItem a{sz.cy, c->GetMinHeight(), c->GetMaxHeight()};
        // In scrolling content a stretching child takes its minimum height.
        if (scrollable && a.fixed == 0) a.fixed = std::max(a.min, 0);
        axis.push_back(a);
        available -= c->GetPadding().top + c->GetPadding().bottom;
    }
    if (!flow.empty()) available -= GetChildPadding() * static_cast<int>(flow.size() - 1);

    // 2. Share the height.
    std::vector<int> heights = DistributeAxis(axis, available);

    // 3. Place top to bottom.
    int y = inner.top - scroll.cy;
    int cxNeeded = 0, cyNeeded = 0;
    for (size_t i = 0; i < flow.size(); ++i) {
        ControlUI* c = flow[i];
        const Rect& pad = c->GetPadding();
        int w = est[i].cx > 0 ? est[i].cx : inner.Width() - pad.left - pad.right;
        w = c->ClampWidth(std::max(0, w));
        y += pad.top;
        Rect r{inner.left + pad.left - scroll.cx, y, 0, y + heights[i]};
        r.right = r.left + w;
        c->SetPos(r, false);
        y += heights[i] + pad.bottom + GetChildPadding();
        cxNeeded = std::max(cxNeeded, w + pad.left + pad.right);
        cyNeeded += heights[i] + pad.top + pad.bottom;
    }
    if (!flow.empty()) cyNeeded += GetChildPadding() * static_cast<int>(flow.size() - 1);
    ProcessScrollBar(pos_.Deflate(GetInset()), cxNeeded, cyNeeded);
}

// ---------------------------------------------------------------------------------------

std::string_view HorizontalLayoutUI::GetClass() const {
    return "HorizontalLayoutUI";
}

void* HorizontalLayoutUI::GetInterface(std::string_view name) {
    if (name == "HorizontalLayout") return this;
    return ContainerUI::GetInterface(name);
}

void HorizontalLayoutUI::SetPos(const Rect& rc, bool needInvalidate) {
    ControlUI::SetPos(rc, needInvalidate);
    Rect inner = InnerRect();
    Size scroll = GetScrollPos();
    bool scrollable = GetHorizontalScrollBar() != nullptr;

    std::vector<ControlUI*> flow;
    std::vector<AxisItem> axis;
    std::vector<Size> est;
    int available = inner.Width();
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
        AxisItem a{sz.cx, c->GetMinWidth(), c->GetMaxWidth()};
        if (scrollable && a.fixed == 0) a.fixed = std::max(a.min, 0);
        axis.push_back(a);
        available -= c->GetPadding().left + c->GetPadding().right;
    }
    if (!flow.empty()) available -= GetChildPadding() * static_cast<int>(flow.size() - 1);

    std::vector<int> widths = DistributeAxis(axis, available);

    int x = inner.left - scroll.cx;
    int cxNeeded = 0, cyNeeded = 0;
    for (size_t i = 0; i < flow.size(); ++i) {
        ControlUI* c = flow[i];
        const Rect& pad = c->GetPadding();
        int h = est[i].cy > 0 ? est[i].cy : inner.Height() - pad.top - pad.bottom;
        h = c->ClampHeight(std::max(0, h));
        x += pad.left;
        Rect r{x, inner.top + pad.top - scroll.cy, x + widths[i], 0};
        r.bottom = r.top + h;
        c->SetPos(r, false);
        x += widths[i] + pad.right + GetChildPadding();
        cyNeeded = std::max(cyNeeded, h + pad.top + pad.bottom);
        cxNeeded += widths[i] + pad.left + pad.right;
    }
    if (!flow.empty()) cxNeeded += GetChildPadding() * static_cast<int>(flow.size() - 1);
    ProcessScrollBar(pos_.Deflate(GetInset()), cxNeeded, cyNeeded);
}

// ---------------------------------------------------------------------------------------

std::string_view TabLayoutUI::GetClass() const {
    return "TabLayoutUI";
}

void* TabLayoutUI::GetInterface(std::string_view name) {
    if (name == "TabLayout") return this;
    return ContainerUI::GetInterface(name);
}

ControlUI* TabLayoutUI::Add(std::unique_ptr<ControlUI> control) {
    return AddAt(std::move(control), GetCount());
}

ControlUI* TabLayoutUI::AddAt(std::unique_ptr<ControlUI> control, int index) {
    ControlUI* added = ContainerUI::AddAt(std::move(control), index);
    if (!added) return nullptr;
    if (curSel_ < 0) {
        // The first page is shown until the wanted initial page exists.
        curSel_ = 0;
    } else if (index <= curSel_) {
        ++curSel_;
    }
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
    owned->SetInternVisible(true);
    if (GetCount() == 0)
        curSel_ = -1;
    else if (index < curSel_ || curSel_ >= GetCount())
        curSel_ = std::max(0, curSel_ - 1);
    if (curSel_ >= 0) ShowOnly(curSel_);
    return owned;
}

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
    for (int i = 0; i < GetCount(); ++i) {
        ControlUI* c = GetItemAt(i);
        if (c->IsFloat()) {
            SetFloatPos(c);
            continue;
        }
        if (i != curSel_) continue;
        const Rect& pad = c->GetPadding();
        Size sz = c->EstimateSize({inner.Width(), inner.Height()});
        int w = sz.cx > 0 ? sz.cx : inner.Width() - pad.left - pad.right;
        int h = sz.cy > 0 ? sz.cy : inner.Height() - pad.top - pad.bottom;
        Rect r{inner.left + pad.left, inner.top + pad.top, 0, 0};
        r.right = r.left + c->ClampWidth(std::max(0, w));
        r.bottom = r.top + c->ClampHeight(std::max(0, h));
        c->SetPos(r, false);
    }
}

bool TabLayoutUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "selectedid") {
        if (auto v = ParseInt(value); v && *v >= 0) {
            initSel_ = *v;
            if (*v < GetCount()) SelectItem(*v);
        }
        return true;
    }
    return ContainerUI::SetAttribute(name, value);
}

}  // namespace zmt::ui
