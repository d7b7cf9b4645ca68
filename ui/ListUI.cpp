/*
 * Builds a list from a vertical layout that holds a header and a body as its own children. The
 * header's items are the columns and the body's children are the rows; ListUI forwards row, count
 * and scroll calls to the body. After every change to the rows, Reindex gives each ListItem row
 * its owner, index and selected state, and curSel_ is adjusted so it keeps naming the same row.
 * Column rectangles come from the positions of the header items, and container rows move their
 * cells into them. Horizontal scrolling of the body moves the header by the same amount, and
 * FitColumnsToText widens fixed columns to the text they show.
 */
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

// Walks up from `control` itself to the first control that answers the List interface, and answers
// nullptr when none does.
ListUI* OwningList(ControlUI* control) {
    for (ControlUI* c = control; c; c = c->GetParent())
        if (auto* list = static_cast<ListUI*>(c->GetInterface("List"))) return list;
    return nullptr;
}

// --- header ------------------------------------------------------------------------------

bool ListHeaderItemUI::InGrip(Point pt) const {
    // The grip is the last max(sepWidth_, kGripWidth) pixels before the right edge plus the edge
    // pixel itself, and it exists only on a dragable column. Example: right edge 100 and grip 4
    // give x from 96 to 100.
    int grip = std::max(sepWidth_, kGripWidth);
    return dragable_ && pt.y >= pos_.top && pt.y < pos_.bottom && pt.x >= pos_.right - grip &&
           pt.x < pos_.right + 1;
}

void ListHeaderItemUI::DoEvent(UiEvent& event) {
    switch (event.type) {
        case EventType::ButtonDown:
            // A press in the grip records where the resize starts and is kept from
            // ButtonUI::DoEvent.
            if (IsEnabled() && InGrip(event.pt)) {
                dragStartX_ = event.pt.x;
                dragStartWidth_ = pos_.Width();
                return;
            }
            break;
        case EventType::MouseMove:
            if (IsDragging()) {
                // The new width is the width at the press plus the distance moved. It is kept
                // between the column's min width (kMinColumnWidth when it has none) and its max
                // width. Example: a column 80 wide, pressed at x 200 and moved to 230, becomes 110
                // wide.
                int minWidth = GetMinWidth() > 0 ? GetMinWidth() : kMinColumnWidth;
                int width = std::clamp(dragStartWidth_ + (event.pt.x - dragStartX_), minWidth,
                                       std::max(minWidth, GetMaxWidth()));
                SetFixedWidth(width);
                return;
            }
            break;
        case EventType::ButtonUp:
            if (IsDragging()) {
                // The release resets dragStartX_ and is kept from the button.
                dragStartX_ = -1;
                return;
            }
            break;
        default:
            break;
    }
    ButtonUI::DoEvent(event);
}

ListHeaderUI::ListHeaderUI() = default;

Size ListHeaderUI::EstimateSize(Size available) {
    Size sz = HorizontalLayoutUI::EstimateSize(available);
    // A header with no columns answers height 0, which is how the list shows no header. Otherwise
    // the header is as tall as its tallest fixed-height column, or kDefaultHeaderHeight when no
    // column has a fixed height.
    if (sz.cy > 0) return sz;
    if (GetCount() == 0) return {sz.cx, 0};
    int h = 0;
    for (int i = 0; i < GetCount(); ++i) h = std::max(h, GetItemAt(i)->GetFixedHeight());
    return {sz.cx, h > 0 ? h : kDefaultHeaderHeight};
}

// --- body --------------------------------------------------------------------------------

ListBodyUI::ListBodyUI(ListUI* owner) : owner_(owner) {}

void ListBodyUI::SetScrollPos(Size pos) {
    int before = GetScrollPos().cx;
    VerticalLayoutUI::SetScrollPos(pos);
    int dx = GetScrollPos().cx - before;
    // The header moves the opposite way by the same amount, so its columns stay over the row
    // cells. Example: scrolling right from 0 to 30 moves the header 30 pixels left.
    if (dx != 0 && owner_) {
        owner_->GetHeader()->Move(-dx, 0, false);
        owner_->GetHeader()->Invalidate();
    }
}

void ListBodyUI::SetPos(const Rect& rc, bool needInvalidate) {
    // The rows are laid out at least as wide as all columns together, so the body can scroll
    // sideways when the columns are wider than the body.
    minAcross_ = owner_ ? owner_->GetColumnsWidth() : 0;
    VerticalLayoutUI::SetPos(rc, needInvalidate);
}

// --- elements ----------------------------------------------------------------------------

namespace {

// Selection and activation shared by both element kinds. Answers true when handled.
bool HandleElementEvent(ControlUI* self, ListItem* item, UiEvent& event) {
    switch (event.type) {
        case EventType::ButtonDown:
        case EventType::RightButtonDown:
            // A press on a disabled element is swallowed.
            if (!self->IsEnabled()) return true;
            // Selecting through the owning list also gives that list focus. An element with no
            // owning list whose parent is a combo selects itself in the combo.
            if (ListUI* list = item->GetOwner()) {
                list->SetFocus();
                list->SelectItem(item->GetIndex());
            } else if (auto* combo = dynamic_cast<ComboUI*>(self->GetParent())) {
                combo->SelectItem(combo->GetItemIndex(self));
            }
            if (event.type == EventType::ButtonDown) self->Notify(notify::kItemClick);
            // Only the left button counts as handled. A right press selects the element and then
            // goes on to the element's base DoEvent.
            return event.type == EventType::ButtonDown;
        case EventType::DoubleClick:
            if (self->IsEnabled()) self->Activate();
            return true;
        case EventType::MouseEnter:
        case EventType::MouseLeave:
            // Repaints so that PaintElementBackground picks up the hot color on entry and drops it
            // on leave.
            self->Invalidate();
            return true;
        default:
            return false;
    }
}

void PaintElementBackground(ControlUI* self, ListItem* item, Painter& painter) {
    ListUI* list = item->GetOwner();
    if (!list) return;
    // Selected takes precedence over hot, and hot over the normal item color.
    Color bk = item->IsSelected() ? list->GetSelectedItemBkColor()
               : self->IsHot()    ? list->GetHotItemBkColor()
                                  : list->GetItemBkColor();
    // The list's color is filled only when the element's own background color has a zero top byte
    // and the list's color does not. The separator line is drawn on the row's bottom pixel row.
    if ((self->GetBkColor() >> 24) == 0 && (bk >> 24) != 0) painter.FillRect(self->GetPos(), bk);
    if ((list->GetLineColor() >> 24) != 0) {
        const Rect& r = self->GetPos();
        painter.DrawLine({r.left, r.bottom - 1}, {r.right, r.bottom - 1}, 1, list->GetLineColor());
    }
}

}  // namespace

ListLabelElementUI::ListLabelElementUI() = default;

void ListLabelElementUI::DoEvent(UiEvent& event) {
    if (HandleElementEvent(this, this, event)) return;
    LabelUI::DoEvent(event);
}

void ListLabelElementUI::DoPaint(Painter& painter, const Rect& dirty) {
    if (!pos_.Intersects(dirty)) return;
    PaintElementBackground(this, this, painter);
    // A list-owned element with text is drawn here with the list's text padding, style and colors.
    // Its own text color (non-zero top byte) and a font other than the default take precedence. An
    // element without text or without a list paints as a plain label.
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
    // Rows with no height of their own get kDefaultElementHeight.
    if (sz.cy == 0) sz.cy = kDefaultElementHeight;
    return sz;
}

bool ListLabelElementUI::Activate() {
    // itemactivate is sent only when the base activation succeeds.
    if (!ControlUI::Activate()) return false;
    Notify(notify::kItemActivate);
    return true;
}

void ListContainerElementUI::SetPos(const Rect& rc, bool needInvalidate) {
    // The row first lays out its cells as a horizontal line. When the list has columns,
    // PlaceInColumns then moves the cells into the column rectangles.
    HorizontalLayoutUI::SetPos(rc, needInvalidate);
    if (owner_ && owner_->GetColumnCount() > 0) PlaceInColumns();
}

void ListContainerElementUI::PlaceInColumns(OtherChildren others) {
    // Falls back to the list found above the parent while owner_ is not set.
    ListUI* list = owner_ ? owner_ : OwningList(GetParent());
    if (!list) return;
    const Rect& row = GetPos();
    // Cells beyond the column count, and columns beyond the cell count, are skipped.
    int columns = std::min(GetCount(), list->GetColumnCount());
    for (int i = 0; i < columns; ++i) {
        ControlUI* c = GetItemAt(i);
        Rect col = list->GetColumnRect(i);
        col.top = row.top;
        col.bottom = row.bottom;
        Rect r = col;
        // Buttons, edits and combos are checked before labels, so a control that answers both is
        // centered in the cell. It is centered at its fixed size, or at the column's size when it
        // has none. Example: a column 100 wide with a button of fixed width 60 puts the button's
        // left edge 20 pixels in.
        if (c->GetInterface("Button") || c->GetInterface("Edit") || c->GetInterface("Combo")) {
            int w = c->GetFixedWidth() > 0 ? c->GetFixedWidth() : col.Width();
            int h = c->GetFixedHeight() > 0 ? c->GetFixedHeight() : col.Height();
            r.left = col.left + (col.Width() - w) / 2;
            r.top = col.top + (col.Height() - h) / 2;
            r.right = r.left + w;
            r.bottom = r.top + h;
        } else if (c->GetInterface("Label")) {
            int h = c->GetFixedHeight() > 0 ? c->GetFixedHeight() : col.Height();
            // A label spans the column less 5 pixels on each side, never with a negative width,
            // and is centered vertically at its fixed height.
            r.left = col.left + 5;
            r.right = std::max(r.left, col.right - 5);
            r.top = col.top + (col.Height() - h) / 2;
            r.bottom = r.top + h;
        } else if (others == OtherChildren::LeaveAlone) {
            continue;
        }
        c->SetPos(r, false);
    }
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
    // ContainerUI::AddAt is called directly because ListUI::AddAt would route these two into the
    // body.
    ContainerUI::AddAt(std::move(header), 0);
    auto body = std::make_unique<ListBodyUI>(this);
    body_ = body.get();
    ContainerUI::AddAt(std::move(body), 1);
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
        // The old header is removed at its index and the new one is inserted there. header_ is
        // switched between the two calls, so Remove works on the old header and later code uses
        // the new one.
        int at = ContainerUI::GetItemIndex(header_);
        ContainerUI::Remove(header_);
        header_ = static_cast<ListHeaderUI*>(raw);
        ContainerUI::AddAt(std::move(control), at < 0 ? 0 : at);
        return raw;
    }
    // Column items go to the header whatever `index` is; every other control becomes a row of the
    // body.
    if (control->GetInterface("ListHeaderItem")) return header_->Add(std::move(control));
    // `index` may equal the row count to append. An index out of range answers nullptr, and the
    // control is destroyed with `control`.
    if (index < 0 || index > body_->GetCount()) return nullptr;
    ControlUI* added = body_->AddAt(std::move(control), index);
    // Example: with row 3 selected, inserting at 1 moves the selection to 4, which is still the
    // same row.
    if (added && curSel_ >= index) ++curSel_;
    Reindex();
    return added;
}

bool ListUI::Remove(ControlUI* control) {
    int index = body_->GetItemIndex(control);
    if (index < 0) return false;
    body_->Remove(control);
    // Removing the selected row clears the selection; removing a row above it moves curSel_ up by
    // one.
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
    // Header columns stay; only the rows, the selection and the scroll position are reset.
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
    // The detached row's owner, index and selected state are cleared, so the row no longer refers
    // to this list.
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
    // The selected row is remembered by pointer before the move and looked up again after it.
    // Example: with row 2 selected and moved to 0, curSel_ becomes 0.
    ControlUI* selected = body_->GetItemAt(curSel_);
    if (!body_->SetItemIndex(control, index)) return false;
    curSel_ = selected ? body_->GetItemIndex(selected) : -1;
    Reindex();
    return true;
}

void ListUI::Reindex() {
    // Rows without the ListItem interface still count in the index but get no state.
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
    // -1 is accepted and clears the selection. Selecting the current row again changes nothing and
    // sends nothing.
    if (index < -1 || index >= GetCount()) return false;
    if (index == curSel_) return true;
    int old = curSel_;
    // The previous row, if any, loses its selected state and is repainted. The new row gains the
    // selected state, is repainted and is scrolled into view.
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
    // The body gets the same setting, since the rows are its children rather than the list's.
    VerticalLayoutUI::SetDelayedDestroy(delayed);
    body_->SetDelayedDestroy(delayed);
}

void ListUI::EnsureVisible(int index) {
    ControlUI* c = GetItemAt(index);
    // Nothing happens without a vertical scroll bar. Otherwise the view moves just far enough to
    // line the row's top or bottom edge up with the body's. Example: with the body's top at 100
    // and the row's top at 80, the scroll position moves up by 20.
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

int ListUI::GetColumnsWidth() const {
    // Adds the header's left and right insets, then each shown non-floating column's fixed width
    // (its min width when it has none) with its padding, then the child padding between shown
    // columns. The sum is kept in long long and capped at kMaxLayoutValue * 16. Example: no inset,
    // columns of 100 and 80 without padding, and a child padding of 2 give 182.
    long long width = header_->GetInset().left + header_->GetInset().right;
    int shown = 0;
    for (int i = 0; i < header_->GetCount(); ++i) {
        ControlUI* c = header_->GetItemAt(i);
        if (!c->IsOwnVisible() || c->IsFloat()) continue;
        int w = c->GetFixedWidth() > 0 ? c->GetFixedWidth() : c->GetMinWidth();
        width += w + c->GetPadding().left + c->GetPadding().right;
        ++shown;
    }
    if (shown > 1) width += static_cast<long long>(header_->GetChildPadding()) * (shown - 1);
    return static_cast<int>(std::min<long long>(width, kMaxLayoutValue * 16LL));
}

namespace {

// Width a shown label needs for its single-line text, with the 5 pixels each side a row
// leaves around a label (ListContainerElementUI::PlaceInColumns) and its text padding.
int LabelNeeds(const PaintManager& manager, ControlUI* c) {
    // Buttons and edits answer 0 here; FitColumnsToText counts their fixed width instead.
    if (!c || !c->IsOwnVisible() || !c->GetInterface("Label") || c->GetInterface("Button") ||
        c->GetInterface("Edit") || c->GetText().empty())
        return 0;
    const Size text =
        manager.MeasureText(c->GetText(), c->GetFont(), 0, c->GetTextStyle() | kTextSingleLine);
    return text.cx + c->GetTextPadding().left + c->GetTextPadding().right + 10;
}

}  // namespace

int ListUI::FitColumnsToText(bool growList) {
    PaintManager* manager = GetManager();
    // Text is measured through the paint manager, so a list without one changes nothing and
    // answers 0.
    if (!manager) return 0;
    int grown = 0;
    for (int col = 0; col < header_->GetCount(); ++col) {
        auto* item = dynamic_cast<ListHeaderItemUI*>(header_->GetItemAt(col));
        // Only columns with a fixed width are fitted. The first fixed width seen is kept as the
        // base width, so later calls grow from it rather than from an earlier result.
        if (!item || item->GetFixedWidth() <= 0) continue;
        if (item->GetBaseWidth() <= 0) item->SetBaseWidth(item->GetFixedWidth());
        int need = 0;
        if (!item->GetText().empty()) {
            const Size text = manager->MeasureText(item->GetText(), item->GetFont(), 0,
                                                   item->GetTextStyle() | kTextSingleLine);
            // The header text needs its measured width, its text padding, the separator width and
            // 10 pixels.
            need = text.cx + item->GetTextPadding().left + item->GetTextPadding().right +
                   item->GetSepWidth() + 10;
        }
        bool holdsText = need > 0;
        for (int row = 0; row < body_->GetCount(); ++row) {
            // Only visible container rows are checked, and in each only the cell at this column's
            // index.
            auto* element = dynamic_cast<ContainerUI*>(body_->GetItemAt(row));
            if (!element || !element->IsOwnVisible() || col >= element->GetCount()) continue;
            ControlUI* cell = element->GetItemAt(col);
            const int n = LabelNeeds(*manager, cell);
            holdsText = holdsText || n > 0;
            need = std::max(need, n);
            // A control of fixed width (a value cell, a button) needs that width.
            if (cell && cell->IsOwnVisible() && cell->GetFixedWidth() > 0 &&
                (cell->GetInterface("Button") || cell->GetInterface("Edit") ||
                 cell->GetInterface("Combo")))
                need = std::max(need, cell->GetFixedWidth() + 10);
        }
        // A column that shows no text in its header or in any label cell keeps its width, even
        // when a button cell would need more.
        if (!holdsText) continue;
        // The width never drops below the base width. It is capped at kMaxFittedColumn unless the
        // base width is already larger. `grown` adds up how far each column now is above its base.
        const int width = std::max(
            item->GetBaseWidth(), std::min(need, std::max(kMaxFittedColumn, item->GetBaseWidth())));
        if (width != item->GetFixedWidth()) item->SetFixedWidth(width);
        grown += width - item->GetBaseWidth();
    }
    if (growList) {
        // With growList, the list's own fixed width, recorded on the first call, is set to that
        // base plus the total growth. A list without a fixed width is left alone.
        if (baseListWidth_ < 0) baseListWidth_ = GetFixedWidth();
        if (baseListWidth_ > 0 && GetFixedWidth() != baseListWidth_ + grown)
            SetFixedWidth(baseListWidth_ + grown);
    }
    NeedUpdate();
    return grown;
}

void FitListsToText(ControlUI& root) {
    // A list that is found is fitted and not searched further, so lists inside its rows are not
    // fitted.
    if (auto* list = dynamic_cast<ListUI*>(&root)) {
        list->FitColumnsToText();
        return;
    }
    if (auto* container = dynamic_cast<ContainerUI*>(&root)) {
        for (int i = 0; i < container->GetCount(); ++i)
            if (ControlUI* child = container->GetItemAt(i)) FitListsToText(*child);
    }
}

Rect ListUI::GetColumnRect(int column) const {
    // The rectangle is the header item's current position, so it already includes the header's
    // horizontal scroll shift. An unknown column answers an empty rectangle.
    ControlUI* item = header_->GetItemAt(column);
    if (!item) return {};
    return item->GetPos();
}

// Scroll state and scrolling all belong to the body, which holds the rows.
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
ScrollBarUI* ListUI::GetVerticalScrollBar() const {
    return body_->GetVerticalScrollBar();
}
ScrollBarUI* ListUI::GetHorizontalScrollBar() const {
    return body_->GetHorizontalScrollBar();
}

void ListUI::DoEvent(UiEvent& event) {
    // With no selection, Up and Down both select the first row, because curSel_ - 1 is clamped to
    // 0 and curSel_ + 1 is 0. On an empty list, keys fall through to the scrolling keys below and
    // then to the base class.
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
                // Return activates the selected row. With no selection nothing happens, and the
                // key is consumed either way.
                if (ControlUI* c = GetItemAt(curSel_)) c->Activate();
                return;
            default:
                break;
        }
    }
    if (event.type == EventType::KeyDown) {
        bool horizontal = body_->GetHorizontalScrollBar() != nullptr;
        switch (event.key) {
            case kKeyPageUp:
                PageUp();
                return;
            case kKeyPageDown:
                PageDown();
                return;
            // Left and Right are consumed even when there is no horizontal scroll bar.
            case kKeyLeft:
                if (horizontal) body_->LineLeft();
                return;
            case kKeyRight:
                if (horizontal) body_->LineRight();
                return;
            default:
                break;
        }
    }
    if (event.type == EventType::ScrollWheel) {
        // Shift turns the wheel sideways; without a vertical bar it scrolls sideways too.
        bool sideways = (event.modifiers & kModShift) != 0 || !body_->GetVerticalScrollBar();
        if (sideways && body_->GetHorizontalScrollBar()) {
            if (event.wheelDelta > 0)
                body_->LineLeft();
            else if (event.wheelDelta < 0)
                body_->LineRight();
            return;
        }
        // Shift with no horizontal bar scrolls vertically. With neither bar, the wheel goes on to
        // the base class.
        if (body_->GetVerticalScrollBar()) {
            if (event.wheelDelta > 0)
                LineUp();
            else if (event.wheelDelta < 0)
                LineDown();
            return;
        }
    }
    VerticalLayoutUI::DoEvent(event);
}

void ListUI::SetPos(const Rect& rc, bool needInvalidate) {
    // 1. The header on top at its height (none while it has no columns), as wide as its
    //    columns and shifted by the body's horizontal scroll position; a hidden header is
    //    still laid out, its columns place the rows. 2. The body below it. 3. When the
    //    body's layout clamped its scroll position, the header follows.
    ControlUI::SetPos(rc, needInvalidate);
    Rect inner = InnerRect();
    int headerHeight = header_->EstimateSize({inner.Width(), inner.Height()}).cy;
    int scrollX = body_->GetScrollPos().cx;
    // The header is as wide as the list's inner width, or as wide as all columns when they need
    // more.
    int width = std::max(inner.Width(), GetColumnsWidth());
    header_->SetPos(
        {inner.left - scrollX, inner.top, inner.left - scrollX + width, inner.top + headerHeight},
        false);
    int bodyTop = header_->IsOwnVisible() ? inner.top + headerHeight : inner.top;
    // Example: with an inner top of 0, a bottom of 20 and a visible 24-pixel header, the body
    // starts at 20 and gets zero height rather than a negative one.
    body_->SetPos({inner.left, std::min(bodyTop, inner.bottom), inner.right, inner.bottom}, false);
    int moved = body_->GetScrollPos().cx - scrollX;
    if (moved != 0) header_->Move(-moved, 0, false);
}

// --- property table ----------------------------------------------------------------------

ZMT_UI_DEFINE_CLASS(ListHeaderItemUI) {
    using C = ListHeaderItemUI;
    ClassInfo i = ClassInfo::Make<C, ButtonUI>("ListHeaderItem", "ListHeaderItemUI");
    // dragable and sepwidth feed the resizing grip in InGrip and DoEvent. sepwidth is limited to 0
    // to kMaxLayoutValue.
    i.Interface<C>("ListHeaderItem")
        .Bool<C>("dragable", &C::SetDragable, &C::IsDragable)
        .Int<C>("sepwidth", &C::SetSepWidth, &C::GetSepWidth, 0, kMaxLayoutValue)
        .Accept({"sepimage"});
    return i;
}

ZMT_UI_DEFINE_CLASS(ListHeaderUI) {
    return ClassInfo::Make<ListHeaderUI, HorizontalLayoutUI>("ListHeader", "ListHeaderUI")
        .Interface<ListHeaderUI>("ListHeader");
}

ZMT_UI_DEFINE_CLASS(ListBodyUI) {
    return ClassInfo::Make<ListBodyUI, VerticalLayoutUI>("ListBody", "ListBodyUI")
        .Interface<ListBodyUI>("ListBody");
}

ZMT_UI_DEFINE_CLASS(ListLabelElementUI) {
    using C = ListLabelElementUI;
    // Both element kinds answer the ListItem interface, which Reindex, Detach and SelectItem cast
    // to ListItem.
    return ClassInfo::Make<C, LabelUI>("ListLabelElement", "ListLabelElementUI")
        .Interface<C, ListItem>("ListItem")
        .Interface<C>("ListLabelElement")
        .Interface<C>("ListElement");
}

ZMT_UI_DEFINE_CLASS(ListContainerElementUI) {
    using C = ListContainerElementUI;
    return ClassInfo::Make<C, HorizontalLayoutUI>("ListContainerElement", "ListContainerElementUI")
        .Interface<C, ListItem>("ListItem")
        .Interface<C>("ListContainerElement")
        .Interface<C>("ListElement");
}

ZMT_UI_DEFINE_CLASS(ListUI) {
    using C = ListUI;
    // Builds the setter for one color member. An unparsable value is refused; otherwise the color
    // is stored and the list repainted.
    auto color = [](Color C::*member) {
        return [member](C& c, std::string_view v) {
            auto col = ParseColor(v);
            if (!col) return false;
            c.*member = *col;
            c.Invalidate();
            return true;
        };
    };
    auto getColor = [](Color C::*member) {
        return std::function<std::string(C&)>([member](C& c) { return FormatColor(c.*member); });
    };
    ClassInfo i = ClassInfo::Make<C, VerticalLayoutUI>("List", "ListUI");
    i.Interface<C>("List")
        .Custom<C>(
            "header", PropType::Choice,
            [](C& c, std::string_view v) {
                // Only "hidden" and "visible" are accepted. A hidden header is still laid out,
                // because its columns place the rows.
                if (v != "hidden" && v != "visible") return false;
                c.header_->SetVisible(v == "visible");
                return true;
            },
            [](C& c) { return std::string(c.header_->IsOwnVisible() ? "visible" : "hidden"); })
        .Custom<C>("itemtextcolor", PropType::Color, color(&C::itemTextColor_),
                   getColor(&C::itemTextColor_))
        .Custom<C>("itembkcolor", PropType::Color, color(&C::itemBkColor_),
                   getColor(&C::itemBkColor_))
        .Custom<C>("itemselectedbkcolor", PropType::Color, color(&C::selectedItemBkColor_),
                   getColor(&C::selectedItemBkColor_))
        .Custom<C>("itemselectedtextcolor", PropType::Color, color(&C::selectedItemTextColor_),
                   getColor(&C::selectedItemTextColor_))
        .Custom<C>("itemhotbkcolor", PropType::Color, color(&C::hotItemBkColor_),
                   getColor(&C::hotItemBkColor_))
        .Custom<C>("itemlinecolor", PropType::Color, color(&C::lineColor_),
                   getColor(&C::lineColor_))
        .Custom<C>("itemfont", PropType::Int,
                   [](C& c, std::string_view v) {
                       auto n = ParseClampedInt(v, -1, kMaxLayoutValue);
                       if (!n) return false;
                       c.itemFont_ = *n;
                       return true;
                   })
        .Custom<C>("itemtextpadding", PropType::Rect,
                   [](C& c, std::string_view v) {
                       auto r = ParseClampedRect(v, -kMaxLayoutValue, kMaxLayoutValue);
                       if (!r) return false;
                       c.itemTextPadding_ = *r;
                       return true;
                   })
        .Custom<C>("itemalign", PropType::Choice,
                   [](C& c, std::string_view v) {
                       // 0xFFFFu marks a word that is not an alignment, and that word is refused.
                       // A known word removes any center or right bit before its own bit is added.
                       unsigned bits = v == "left"     ? kTextLeft
                                       : v == "center" ? kTextCenter
                                       : v == "right"  ? kTextRight
                                                       : 0xFFFFu;
                       if (bits == 0xFFFFu) return false;
                       c.itemTextStyle_ = (c.itemTextStyle_ & ~(kTextCenter | kTextRight)) | bits;
                       return true;
                   })
        // State looks of elements that this list draws with the ones above.
        .Accept({"itemshowhtml", "itemhottextcolor", "itemdisabledtextcolor", "itemdisabledbkcolor",
                 "itembkimage", "itemhotimage", "itemselectedimage", "itemdisabledimage",
                 "itemendellipsis"})
        .State<C>("items", PropType::Int, [](C& c) { return std::to_string(c.GetCount()); });
    return i;
}

}  // namespace zmt::ui
