#include "ui/ListUI.h"

#include <algorithm>

#include "ui/ComboUI.h"
#include "ui/Notify.h"
#include "ui/PaintManager.h"
#include "ui/UiThread.h"

namespace zmt::ui {

namespace {
constexpr int kDefaultHeaderHeight = 24;
constexpr int kDefaultElementHeight = 24;
}  // namespace

ListUI* OwningList(ControlUI* control) {
    for (ControlUI* c = control; c; c = c->GetParent())
        if (auto* list = static_cast<ListUI*>(c->GetInterface("List"))) return list;
    return nullptr;
}

// --- header ------------------------------------------------------------------------------

std::string_view ListHeaderItemUI::GetClass() const {
    return "ListHeaderItemUI";
}

void* ListHeaderItemUI::GetInterface(std::string_view name) {
    if (name == "ListHeaderItem") return this;
    return ButtonUI::GetInterface(name);
}

bool ListHeaderItemUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "dragable") {
        if (auto b = ParseBool(value)) dragable_ = *b;
    } else if (name == "sepwidth") {
        if (auto v = ParseInt(value)) sepWidth_ = *v;
    } else if (name == "sepimage") {
        return true;
    } else {
        return ButtonUI::SetAttribute(name, value);
    }
    return true;
}

ListHeaderUI::ListHeaderUI() = default;

std::string_view ListHeaderUI::GetClass() const {
    return "ListHeaderUI";
}

void* ListHeaderUI::GetInterface(std::string_view name) {
    if (name == "ListHeader") return this;
    return HorizontalLayoutUI::GetInterface(name);
}

Size ListHeaderUI::EstimateSize(Size available) {
    Size sz = HorizontalLayoutUI::EstimateSize(available);
    if (sz.cy > 0) return sz;
    if (GetCount() == 0) return {sz.cx, 0};
    int h = 0;
    for (int i = 0; i < GetCount(); ++i) h = std::max(h, GetItemAt(i)->GetFixedHeight());
    return {sz.cx, h > 0 ? h : kDefaultHeaderHeight};
}

// --- body --------------------------------------------------------------------------------

ListBodyUI::ListBodyUI(ListUI* owner) : owner_(owner) {}

std::string_view ListBodyUI::GetClass() const {
    return "ListBodyUI";
}

void* ListBodyUI::GetInterface(std::string_view name) {
    if (name == "ListBody") return this;
    return VerticalLayoutUI::GetInterface(name);
}

void ListBodyUI::SetScrollPos(Size pos) {
    VerticalLayoutUI::SetScrollPos(pos);
}

void ListBodyUI::SetPos(const Rect& rc, bool needInvalidate) {
    VerticalLayoutUI::SetPos(rc, needInvalidate);
}

// --- elements ----------------------------------------------------------------------------

namespace {

// Selection and activation shared by both element kinds. Answers true when handled.
bool HandleElementEvent(ControlUI* self, ListItem* item, UiEvent& event) {
    switch (event.type) {
        case EventType::ButtonDown:
        case EventType::RightButtonDown:
            if (!self->IsEnabled()) return true;
            if (ListUI* list = item->GetOwner()) {
                list->SetFocus();
                list->SelectItem(item->GetIndex());
            } else if (auto* combo = dynamic_cast<ComboUI*>(self->GetParent())) {
                combo->SelectItem(combo->GetItemIndex(self));
            }
            if (event.type == EventType::ButtonDown) self->Notify(notify::kItemClick);
            return event.type == EventType::ButtonDown;
        case EventType::DoubleClick:
            if (self->IsEnabled()) self->Activate();
            return true;
        case EventType::MouseEnter:
        case EventType::MouseLeave:
            self->Invalidate();
            return true;
        default:
            return false;
    }
}

void PaintElementBackground(ControlUI* self, ListItem* item, Painter& painter) {
    ListUI* list = item->GetOwner();
    if (!list) return;
    Color bk = item->IsSelected() ? list->GetSelectedItemBkColor()
               : self->IsHot()    ? list->GetHotItemBkColor()
                                  : list->GetItemBkColor();
    if ((self->GetBkColor() >> 24) == 0 && (bk >> 24) != 0) painter.FillRect(self->GetPos(), bk);
    if ((list->GetLineColor() >> 24) != 0) {
        const Rect& r = self->GetPos();
        painter.DrawLine({r.left, r.bottom - 1}, {r.right, r.bottom - 1}, 1, list->GetLineColor());
    }
}

}  // namespace

ListLabelElementUI::ListLabelElementUI() = default;

std::string_view ListLabelElementUI::GetClass() const {
    return "ListLabelElementUI";
}

void* ListLabelElementUI::GetInterface(std::string_view name) {
    if (name == "ListItem") return static_cast<ListItem*>(this);
    if (name == "ListLabelElement" || name == "ListElement") return this;
    return LabelUI::GetInterface(name);
}

void ListLabelElementUI::DoEvent(UiEvent& event) {
    if (HandleElementEvent(this, this, event)) return;
    LabelUI::DoEvent(event);
}

void ListLabelElementUI::DoPaint(Painter& painter, const Rect& dirty) {
    if (!pos_.Intersects(dirty)) return;
    PaintElementBackground(this, this, painter);
    if (ListUI* list = GetOwner(); list && !GetText().empty()) {
        PaintBkColor(painter);
        PaintBkImage(painter);
        Color c = IsSelected() ? list->GetSelectedItemTextColor() : list->GetItemTextColor();
        if ((GetTextColor() >> 24) != 0) c = GetTextColor();
        painter.DrawText(pos_.Deflate(list->GetItemTextPadding()), GetText(),
                         GetFont() != kDefaultFontId ? GetFont() : list->GetItemFont(), c,
                         list->GetItemTextStyle());
        PaintBorder(painter);
        return;
    }
    LabelUI::DoPaint(painter, dirty);
}

Size ListLabelElementUI::EstimateSize(Size available) {
    Size sz = LabelUI::EstimateSize(available);
    if (sz.cy == 0) sz.cy = kDefaultElementHeight;
    return sz;
}

bool ListLabelElementUI::Activate() {
    if (!ControlUI::Activate()) return false;
    Notify(notify::kItemActivate);
    return true;
}

std::string_view ListContainerElementUI::GetClass() const {
    return "ListContainerElementUI";
}

void* ListContainerElementUI::GetInterface(std::string_view name) {
    if (name == "ListItem") return static_cast<ListItem*>(this);
    if (name == "ListContainerElement" || name == "ListElement") return this;
    return HorizontalLayoutUI::GetInterface(name);
}

void ListContainerElementUI::DoEvent(UiEvent& event) {
    if (HandleElementEvent(this, this, event)) return;
    HorizontalLayoutUI::DoEvent(event);
}

void ListContainerElementUI::DoPaint(Painter& painter, const Rect& dirty) {
    if (!pos_.Intersects(dirty)) return;
    PaintElementBackground(this, this, painter);
    HorizontalLayoutUI::DoPaint(painter, dirty);
}

bool ListContainerElementUI::Activate() {
    if (!ControlUI::Activate()) return false;
    Notify(notify::kItemActivate);
    return true;
}

// --- list --------------------------------------------------------------------------------

ListUI::ListUI() {
    auto header = std::make_unique<ListHeaderUI>();
    header_ = header.get();
    ContainerUI::AddAt(std::move(header), 0);
    auto body = std::make_unique<ListBodyUI>(this);
    body_ = body.get();
    ContainerUI::AddAt(std::move(body), 1);
}

std::string_view ListUI::GetClass() const {
    return "ListUI";
}

void* ListUI::GetInterface(std::string_view name) {
    if (name == "List") return this;
    return VerticalLayoutUI::GetInterface(name);
}

ControlUI* ListUI::Add(std::unique_ptr<ControlUI> control) {
    return AddAt(std::move(control), GetCount());
}

ControlUI* ListUI::AddAt(std::unique_ptr<ControlUI> control, int index) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (!control) return nullptr;
    if (control->GetInterface("ListHeader")) {
        // A header from the layout file replaces the built-in one; it keeps its items.
        ControlUI* raw = control.get();
        int at = ContainerUI::GetItemIndex(header_);
        ContainerUI::Remove(header_);
        header_ = static_cast<ListHeaderUI*>(raw);
        ContainerUI::AddAt(std::move(control), at < 0 ? 0 : at);
        return raw;
    }
    if (control->GetInterface("ListHeaderItem")) return header_->Add(std::move(control));
    if (index < 0 || index > body_->GetCount()) return nullptr;
    ControlUI* added = body_->AddAt(std::move(control), index);
    if (added && curSel_ >= index) ++curSel_;
    Reindex();
    return added;
}

bool ListUI::Remove(ControlUI* control) {
    int index = body_->GetItemIndex(control);
    if (index < 0) return false;
    body_->Remove(control);
    if (curSel_ == index)
        curSel_ = -1;
    else if (curSel_ > index)
        --curSel_;
    Reindex();
    return true;
}

bool ListUI::RemoveAt(int index) {
    return Remove(body_->GetItemAt(index));
}

void ListUI::RemoveAll() {
    body_->RemoveAll();
    curSel_ = -1;
    body_->SetScrollPos({0, 0});
}

std::unique_ptr<ControlUI> ListUI::Detach(ControlUI* control) {
    int index = body_->GetItemIndex(control);
    if (index < 0) return nullptr;
    auto owned = body_->Detach(control);
    if (curSel_ == index)
        curSel_ = -1;
    else if (curSel_ > index)
        --curSel_;
    if (auto* item = static_cast<ListItem*>(owned->GetInterface("ListItem"))) {
        item->SetOwner(nullptr);
        item->SetIndex(-1);
        item->SetSelectedState(false);
    }
    Reindex();
    return owned;
}

int ListUI::GetCount() const {
    return body_->GetCount();
}
ControlUI* ListUI::GetItemAt(int index) const {
    return body_->GetItemAt(index);
}
int ListUI::GetItemIndex(ControlUI* control) const {
    return body_->GetItemIndex(control);
}

bool ListUI::SetItemIndex(ControlUI* control, int index) {
    ControlUI* selected = body_->GetItemAt(curSel_);
    if (!body_->SetItemIndex(control, index)) return false;
    curSel_ = selected ? body_->GetItemIndex(selected) : -1;
    Reindex();
    return true;
}

void ListUI::Reindex() {
    for (int i = 0; i < body_->GetCount(); ++i) {
        ControlUI* c = body_->GetItemAt(i);
        if (auto* item = static_cast<ListItem*>(c->GetInterface("ListItem"))) {
            item->SetOwner(this);
            item->SetIndex(i);
            item->SetSelectedState(i == curSel_);
        }
    }
}

bool ListUI::SelectItem(int index, bool notify) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (index < -1 || index >= GetCount()) return false;
    if (index == curSel_) return true;
    int old = curSel_;
    if (ControlUI* prev = GetItemAt(old)) {
        if (auto* item = static_cast<ListItem*>(prev->GetInterface("ListItem")))
            item->SetSelectedState(false);
        prev->Invalidate();
    }
    curSel_ = index;
    if (ControlUI* now = GetItemAt(index)) {
        if (auto* item = static_cast<ListItem*>(now->GetInterface("ListItem")))
            item->SetSelectedState(true);
        now->Invalidate();
        EnsureVisible(index);
    }
    if (notify) Notify(notify::kItemSelect, static_cast<uintptr_t>(index), old);
    return true;
}

void ListUI::SetDelayedDestroy(bool delayed) {
    VerticalLayoutUI::SetDelayedDestroy(delayed);
    body_->SetDelayedDestroy(delayed);
}

void ListUI::EnsureVisible(int index) {
    ControlUI* c = GetItemAt(index);
    if (!c || !body_->GetVerticalScrollBar()) return;
    Rect view = body_->GetPos();
    const Rect& r = c->GetPos();
    Size pos = body_->GetScrollPos();
    if (r.top < view.top)
        pos.cy -= view.top - r.top;
    else if (r.bottom > view.bottom)
        pos.cy += r.bottom - view.bottom;
    else
        return;
    body_->SetScrollPos(pos);
}

int ListUI::GetColumnCount() const {
    return header_->GetCount();
}

Rect ListUI::GetColumnRect(int column) const {
    ControlUI* item = header_->GetItemAt(column);
    if (!item) return {};
    return item->GetPos();
}

Size ListUI::GetScrollPos() const {
    return body_->GetScrollPos();
}
Size ListUI::GetScrollRange() const {
    return body_->GetScrollRange();
}
void ListUI::SetScrollPos(Size pos) {
    body_->SetScrollPos(pos);
}
void ListUI::LineUp() {
    body_->LineUp();
}
void ListUI::LineDown() {
    body_->LineDown();
}
void ListUI::PageUp() {
    body_->PageUp();
}
void ListUI::PageDown() {
    body_->PageDown();
}
void ListUI::HomeUp() {
    body_->HomeUp();
}
void ListUI::EndDown() {
    body_->EndDown();
}
void ListUI::EnableScrollBar(bool vertical, bool horizontal) {
    body_->EnableScrollBar(vertical, horizontal);
}

bool ListUI::SetAttribute(std::string_view name, std::string_view value) {
    auto color = [&](Color& member) {
        if (auto c = ParseColor(value)) member = *c;
        return true;
    };
    if (name == "header") {
        if (value == "hidden") header_->SetVisible(false);
    } else if (name == "itemtextcolor")
        return color(itemTextColor_);
    else if (name == "itembkcolor")
        return color(itemBkColor_);
    else if (name == "itemselectedbkcolor")
        return color(selectedItemBkColor_);
    else if (name == "itemselectedtextcolor")
        return color(selectedItemTextColor_);
    else if (name == "itemhotbkcolor")
        return color(hotItemBkColor_);
    else if (name == "itemlinecolor")
        return color(lineColor_);
    else if (name == "itemfont") {
        if (auto v = ParseInt(value)) itemFont_ = *v;
    } else if (name == "itemtextpadding") {
        if (auto r = ParseRect(value)) itemTextPadding_ = *r;
    } else if (name == "itemalign") {
        itemTextStyle_ &= ~(kTextLeft | kTextCenter | kTextRight);
        if (value == "center")
            itemTextStyle_ |= kTextCenter;
        else if (value == "right")
            itemTextStyle_ |= kTextRight;
    } else if (name == "itemshowhtml" || name == "itemhottextcolor" ||
               name == "itemdisabledtextcolor" || name == "itemdisabledbkcolor" ||
               name.substr(0, 4) == "item") {
        // State looks of elements that this list draws with the ones above.
        return name == "itemshowhtml" || name == "itemhottextcolor" ||
               name == "itemdisabledtextcolor" || name == "itemdisabledbkcolor" ||
               name == "itembkimage" || name == "itemhotimage" || name == "itemselectedimage" ||
               name == "itemdisabledimage" || name == "itemendellipsis" ||
               name == "itemhottextcolor" || name == "itemlinecolor";
    } else {
        return VerticalLayoutUI::SetAttribute(name, value);
    }
    return true;
}

void ListUI::DoEvent(UiEvent& event) {
    if (event.type == EventType::KeyDown && GetCount() > 0) {
        int last = GetCount() - 1;
        switch (event.key) {
            case kKeyUp:
                SelectItem(std::max(0, curSel_ - 1));
                return;
            case kKeyDown:
                SelectItem(std::min(last, curSel_ + 1));
                return;
            case kKeyHome:
                SelectItem(0);
                return;
            case kKeyEnd:
                SelectItem(last);
                return;
            case kKeyReturn:
                if (ControlUI* c = GetItemAt(curSel_)) c->Activate();
                return;
            default:
                break;
        }
    }
    if (event.type == EventType::ScrollWheel && body_->GetVerticalScrollBar()) {
        if (event.wheelDelta > 0)
            LineUp();
        else if (event.wheelDelta < 0)
            LineDown();
        return;
    }
    VerticalLayoutUI::DoEvent(event);
}

void ListUI::SetPos(const Rect& rc, bool needInvalidate) {
    // The header on top at its height (none while it has no columns), the body below. A
    // hidden header is still laid out: its columns place the rows.
    ControlUI::SetPos(rc, needInvalidate);
    Rect inner = InnerRect();
    int headerHeight = header_->EstimateSize({inner.Width(), inner.Height()}).cy;
    header_->SetPos({inner.left, inner.top, inner.right, inner.top + headerHeight}, false);
    int bodyTop = header_->IsOwnVisible() ? inner.top + headerHeight : inner.top;
    body_->SetPos({inner.left, std::min(bodyTop, inner.bottom), inner.right, inner.bottom}, false);
}

}  // namespace zmt::ui
