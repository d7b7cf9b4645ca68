/*
 * Keeps the combo's selected index (curSel_) consistent with its child items as they are added and
 * removed, and mirrors it into each ListItem's index and selected state through Reindex. The
 * selection changes with the arrow keys, Home, End, an initial letter or digit, the wheel and the
 * layout attributes. A "cursel" or "selectedid" that names an item not yet built waits in
 * pendingSel_ until AddAt makes that index valid. Activation sends the dropdown notification and
 * then calls the one handler shared by all combos. Painting draws the state image and the selected
 * item's text.
 */
#include "ui/ComboUI.h"

#include <algorithm>

#include "ui/Notify.h"
#include "ui/PaintManager.h"
#include "ui/UiThread.h"

namespace zmt::ui {
namespace {
// A function-local static, so it is built on first use; SetDropDownHandler replaces it for every
// combo at once.
std::function<void(ComboUI*)>& DropDownHandler() {
    static std::function<void(ComboUI*)> handler;
    return handler;
}
}  // namespace

ComboUI::ComboUI() {
    SetTextPadding({4, 1, 20, 1});
    SetTextStyle(kTextLeft | kTextVCenter | kTextSingleLine);
}

unsigned ComboUI::GetControlFlags() const {
    return IsEnabled() ? kFlagTabStop : 0;
}

void ComboUI::SetDropDownHandler(std::function<void(ComboUI*)> handler) {
    DropDownHandler() = std::move(handler);
}

ControlUI* ComboUI::Add(std::unique_ptr<ControlUI> control) {
    return AddAt(std::move(control), GetCount());
}

ControlUI* ComboUI::AddAt(std::unique_ptr<ControlUI> control, int index) {
    ControlUI* added = ContainerUI::AddAt(std::move(control), index);
    // An insert at or before the selected item moves that item one place on, e.g. curSel_ 2 and an
    // insert at 1 give 3; with no selection (-1) nothing shifts.
    if (added && curSel_ >= index) ++curSel_;
    // A selection the layout named before its items existed takes effect with its item.
    if (added && curSel_ < 0 && pendingSel_ >= 0 && pendingSel_ < GetCount()) {
        // E.g. pendingSel_ 2: the first two adds leave count 1 and 2, so nothing happens; the
        // third gives count 3, so 2 is selected. This runs before Reindex so the item is marked
        // selected, and no notification is sent.
        curSel_ = pendingSel_;
        pendingSel_ = -1;
    }
    Reindex();
    return added;
}

bool ComboUI::Remove(ControlUI* control) {
    // The index must be read before ContainerUI::Remove, because afterwards the control is no
    // longer found; removing the selected item clears the selection without a notification.
    int index = GetItemIndex(control);
    if (index < 0) return false;
    ContainerUI::Remove(control);
    if (curSel_ == index)
        curSel_ = -1;
    else if (curSel_ > index)
        --curSel_;
    Reindex();
    Invalidate();
    return true;
}

bool ComboUI::RemoveAt(int index) {
    return Remove(GetItemAt(index));
}

void ComboUI::RemoveAll() {
    ContainerUI::RemoveAll();
    curSel_ = -1;
    pendingSel_ = -1;
    Invalidate();
}

void ComboUI::Reindex() {
    for (int i = 0; i < GetCount(); ++i) {
        // Children that do not expose the ListItem interface are skipped, but they still count in
        // the indices of the others.
        if (auto* item = static_cast<ListItem*>(GetItemAt(i)->GetInterface("ListItem"))) {
            item->SetIndex(i);
            item->SetSelectedState(i == curSel_);
        }
    }
}

bool ComboUI::SelectItem(int index, bool notify) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (index < -1 || index >= GetCount()) return false;
    // Reselecting the current index succeeds without invalidating or notifying; wParam carries the
    // new index and lParam the old one, which may be -1.
    if (index == curSel_) return true;
    int old = curSel_;
    curSel_ = index;
    Reindex();
    Invalidate();
    if (notify) Notify(notify::kItemSelect, static_cast<uintptr_t>(index), old);
    return true;
}

void ComboUI::SelectWhenAdded(int index) {
    // Only an index that SelectItem rejects is parked; AddAt applies it only while nothing is
    // selected.
    if (!SelectItem(index, false)) pendingSel_ = index;
}

const std::string& ComboUI::GetText() const {
    // A static empty string keeps the returned reference valid when there is no selection.
    static const std::string kEmpty;
    if (ControlUI* item = GetItemAt(curSel_)) return item->GetText();
    return kEmpty;
}

bool ComboUI::SelectByInitial(int key) {
    // A letter or digit selects the next item whose text starts with it (either case),
    // after the selected one and round to the first.
    const bool letter = key >= 'A' && key <= 'Z';
    if (!letter && !(key >= '0' && key <= '9')) return false;
    const int count = GetCount();
    for (int step = 1; step <= count; ++step) {
        // The search starts after the selection and wraps, so the selected item is tried last.
        // E.g. count 4 and curSel_ 2 try 3, 0, 1, 2, so repeated presses cycle through the items
        // with that initial. Without a selection it starts at 0; with no items the loop is
        // skipped.
        const int index = ((curSel_ < 0 ? -1 : curSel_) + step) % count;
        const std::string& text = GetItemAt(index)->GetText();
        if (text.empty()) continue;
        int first = static_cast<unsigned char>(text[0]);
        // Key codes for letters are uppercase, so only the item's lowercase first letter is
        // folded; digits are compared as they are.
        if (letter && first >= 'a' && first <= 'z') first -= 'a' - 'A';
        if (first == key) {
            if (index != curSel_) SelectItem(index);
            return true;
        }
    }
    return true;  // no item starts with it: the key is still the combo's
}

bool ComboUI::Activate() {
    if (!ControlUI::Activate()) return false;
    Notify(notify::kDropDown);
    if (DropDownHandler()) DropDownHandler()(this);
    return true;
}

void ComboUI::SetPos(const Rect& rc, bool needInvalidate) {
    // The items are shown by the drop-down, not inside the combo.
    ControlUI::SetPos(rc, needInvalidate);
}

void ComboUI::DoEvent(UiEvent& event) {
    switch (event.type) {
        case EventType::ButtonDown:
            if (IsEnabled()) SetPushed(true);
            return;
        case EventType::ButtonUp:
            if (IsPushed()) {
                SetPushed(false);
                // Activation only happens when the button is released over the combo; releasing
                // elsewhere only clears the pushed state.
                if (pos_.Contains(event.pt)) Activate();
            }
            return;
        case EventType::MouseMove:
        case EventType::MouseEnter:
        case EventType::MouseLeave:
            Invalidate();
            return;
        case EventType::KeyDown:
            if (!IsEnabled()) return;
            switch (event.key) {
                case kKeyUp:
                    if (curSel_ > 0) SelectItem(curSel_ - 1);
                    return;
                case kKeyDown:
                    if (curSel_ + 1 < GetCount()) SelectItem(curSel_ + 1);
                    return;
                case kKeyHome:
                    if (GetCount() > 0) SelectItem(0);
                    return;
                case kKeyEnd:
                    if (GetCount() > 0) SelectItem(GetCount() - 1);
                    return;
                case kKeySpace:
                case kKeyReturn:
                    Activate();
                    return;
                default:
                    // SelectByInitial claims every letter and digit, even without a match, so only
                    // other unhandled keys reach ControlUI::DoEvent.
                    if (SelectByInitial(event.key)) return;
                    break;
            }
            break;
        case EventType::ScrollWheel:
            // The wheel steps through the items like the arrow keys (up: the previous one).
            if (!IsEnabled() || GetCount() == 0 || event.wheelDelta == 0) return;
            // Subtracting makes a positive delta go to the previous item, e.g. curSel_ 3 with a
            // delta of 1 selects 2. Large deltas are clamped to the first or last item, and with
            // no selection a delta of -1 selects item 0.
            SelectItem(std::clamp(curSel_ - event.wheelDelta, 0, GetCount() - 1));
            return;
        default:
            break;
    }
    ControlUI::DoEvent(event);
}

void ComboUI::PaintStatusImage(Painter& painter) {
    const ImageAttr* img = &normalImage_;
    // The order of precedence is disabled, then pushed, then hot; each state falls back to the
    // next one when its image is empty.
    if (!IsEnabled() && !disabledImage_.IsEmpty())
        img = &disabledImage_;
    else if (IsPushed() && !pushedImage_.IsEmpty())
        img = &pushedImage_;
    else if (IsHot() && !hotImage_.IsEmpty())
        img = &hotImage_;
    if (!img->IsEmpty()) painter.DrawImage(pos_, *img);
}

void ComboUI::PaintText(Painter& painter) {
    const std::string& text = GetText();
    if (text.empty()) return;
    // A colour whose alpha byte is zero counts as unset and is replaced by the fixed default for
    // enabled or disabled text.
    Color c = IsEnabled() ? ((GetTextColor() >> 24) ? GetTextColor() : 0xFF000000)
                          : ((GetDisabledTextColor() >> 24) ? GetDisabledTextColor() : 0xFFA7A6AA);
    painter.DrawText(pos_.Deflate(GetTextPadding()), text, GetFont(), c, GetTextStyle());
}

void ComboUI::DoPaint(Painter& painter, const Rect& dirty) {
    ControlUI::DoPaint(painter, dirty);
}

ZMT_UI_DEFINE_CLASS(ComboUI) {
    using C = ComboUI;
    auto image = [](ImageAttr C::*member) {
        return [member](C& c, std::string_view v) {
            auto a = ParseImageAttr(v);
            if (!a) return false;
            c.*member = std::move(*a);
            c.Invalidate();
            return true;
        };
    };
    auto dropBox = [](C& c, std::string_view v) {
        // A full rectangle is tried first; a plain size becomes a rectangle at the origin with
        // both sides clamped to 0..kMaxLayoutValue. "dropbox" and "dropboxsize" share this parser.
        if (auto r = ParseClampedRect(v, -kMaxLayoutValue, kMaxLayoutValue))
            c.dropBox_ = *r;
        else if (auto s = ParseSize(v))
            c.dropBox_ = {0, 0, std::clamp(s->cx, 0, kMaxLayoutValue),
                          std::clamp(s->cy, 0, kMaxLayoutValue)};
        else
            return false;
        return true;
    };
    auto select = [](C& c, std::string_view v) {
        // Accepts -1 (no selection) up to 2^30.
        auto n = ParseClampedInt(v, -1, 1 << 30);
        if (!n) return false;
        // The items are the combo's child elements, built after its attributes.
        c.SelectWhenAdded(*n);
        return true;
    };
    // Both selection attributes read back the current selection, not a value that is still
    // pending.
    auto cursel = [](C& c) { return std::to_string(c.GetCurSel()); };
    ClassInfo i = ClassInfo::Make<C, ContainerUI>("Combo", "ComboUI");
    i.Interface<C>("Combo")
        .Custom<C>("normalimage", PropType::Image, image(&C::normalImage_))
        .Custom<C>("hotimage", PropType::Image, image(&C::hotImage_))
        .Custom<C>("pushedimage", PropType::Image, image(&C::pushedImage_))
        .Custom<C>("disabledimage", PropType::Image, image(&C::disabledImage_))
        .Custom<C>("dropbox", PropType::Other, dropBox)
        .Custom<C>("dropboxsize", PropType::Other, dropBox)
        .Custom<C>("selectedid", PropType::Int, select, cursel)
        .Custom<C>("cursel", PropType::Int, select, cursel)
        // Looks of the drop-down list, drawn by the back end.
        .Accept({"focusedimage",
                 "vscrollbar",
                 "hscrollbar",
                 "itemtextcolor",
                 "itembkcolor",
                 "itemselectedtextcolor",
                 "itemselectedbkcolor",
                 "itemhottextcolor",
                 "itemhotbkcolor",
                 "itemdisabledtextcolor",
                 "itemdisabledbkcolor",
                 "itemlinecolor",
                 "itemfont",
                 "itemtextpadding",
                 "itemalign",
                 "itemshowhtml",
                 "itembkimage",
                 "itemhotimage",
                 "itemselectedimage",
                 "itemdisabledimage",
                 "itemendellipsis",
                 "vscrollbarstyle",
                 "hscrollbarstyle"})
        .State<C>("items", PropType::Int, [](C& c) { return std::to_string(c.GetCount()); });
    return i;
}

}  // namespace zmt::ui
