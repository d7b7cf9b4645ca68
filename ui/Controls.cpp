/*
 * Implements the concrete controls: labels with plain or markup text whose size can follow the
 * text, word-wrapped text blocks, buttons with state images and colours, options kept in groups
 * through the paint manager, check boxes, one-line edits that count in UTF-8 code points, a rich
 * edit that appends text and trims from the front, progress bars and scroll bars. Most classes
 * build on LabelUI, which builds on ControlUI. Input arrives through DoEvent. State changes call
 * Invalidate or NeedParentUpdate, and user actions leave as notifications through Notify. An
 * option's group membership lives in the paint manager under group_, so the destructor, SetManager
 * and SetGroup each keep that registration in step with the control. The property-table entries at
 * the end bind layout attribute names to the setters and getters defined above.
 */
#include "ui/Controls.h"

#include <algorithm>
#include <limits>

#include "ui/Markup.h"
#include "ui/Notify.h"
#include "ui/PaintManager.h"
#include "ui/UiThread.h"

namespace zmt::ui {
namespace {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each code point counts
// once: "aé" is three bytes (61 C3 A9) and gives 2.
int CountCodePoints(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Byte offset of code point `index` (the end for index >= count).
size_t ByteOffset(std::string_view s, int index) {
    int n = 0;
    // Walks the lead bytes and returns the offset of the one whose ordinal equals `index`. For
    // "aé!", index 2 gives 3. A negative index never matches and yields the size.
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == index) return i;
            ++n;
        }
    }
    return s.size();
}

// The first `count` code points of `s`.
std::string_view Prefix(std::string_view s, int count) {
    // A count at or past the number of code points gives the whole string, because ByteOffset then
    // returns the size.
    return s.substr(0, ByteOffset(s, count));
}

// A colour whose top byte is zero counts as "not set", so the fallback is used. This lets a
// transparent 0 mean "use the default".
Color Pick(Color preferred, Color fallback) {
    return (preferred >> 24) ? preferred : fallback;
}

// Used by labels, edits and rich edits when their own text colour or disabled text colour is
// unset.
constexpr Color kDefaultTextColor = 0xFF000000;
constexpr Color kDefaultDisabledTextColor = 0xFFA7A6AA;

}  // namespace

// --- LabelUI -----------------------------------------------------------------------------

LabelUI::LabelUI() {
    // A plain label takes no keyboard input. Subclasses that need it, such as buttons and edits,
    // turn it back on.
    SetKeyboardEnabled(false);
}

void LabelUI::SetShowHtml(bool show) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    showHtml_ = show;
    Invalidate();
}

void LabelUI::SetText(std::string text) {
    // Unchanged text returns early, so no repaint or layout request is made.
    if (text == GetText()) return;
    ControlUI::SetText(std::move(text));
    // With auto width the control's width depends on the text, so the window must lay out again.
    if (autoCalcWidth_) NeedParentUpdate();
}

void LabelUI::SetAutoCalcWidth(bool on) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    autoCalcWidth_ = on;
    NeedParentUpdate();
}

// Starts from the base (fixed) size. Growth applies only to a single-line, non-empty, unwrapped
// text and only when a fixed dimension exists. Without a manager the base size is returned.
// Example: fixed width 60, text measuring 70, text padding 4 and 4 gives 78. Auto width replaces
// cx outright, even a fixed one.
Size LabelUI::EstimateSize(Size available) {
    Size sz = ControlUI::EstimateSize(available);
    const bool grow = growWithText_ && (sz.cx > 0 || sz.cy > 0) &&
                      !(GetTextStyle() & kTextWordBreak) && !GetText().empty() &&
                      GetText().find('\n') == std::string::npos;
    if ((autoCalcWidth_ || grow) && manager_) {
        // Markup tags are stripped first so they add no width to the measurement.
        std::string plain = showHtml_ ? MarkupPlainText(GetText()) : GetText();
        Size text = manager_->MeasureText(plain, GetFont(), 0, GetTextStyle() | kTextSingleLine);
        const Rect& tp = GetTextPadding();
        const int needX = text.cx + tp.left + tp.right;
        const int needY = text.cy + tp.top + tp.bottom;
        // Auto width wins over growth. Otherwise the width can only grow, and a stretching width
        // (0) stays 0.
        if (autoCalcWidth_)
            sz.cx = needX;
        else if (sz.cx > 0)
            sz.cx = std::max(sz.cx, needX);
        // Height grows only when the control has a fixed height; a stretching height stays 0.
        if (grow && sz.cy > 0) sz.cy = std::max(sz.cy, needY);
    }
    return sz;
}

Color LabelUI::CurrentTextColor() const {
    return IsEnabled() ? Pick(GetTextColor(), kDefaultTextColor)
                       : Pick(GetDisabledTextColor(), kDefaultDisabledTextColor);
}

void LabelUI::PaintText(Painter& painter) {
    const std::string& text = GetText();
    if (text.empty()) return;
    Color color = CurrentTextColor();
    Rect r = pos_.Deflate(GetTextPadding());
    if (!showHtml_) {
        painter.DrawText(r, text, GetFont(), color, GetTextStyle());
        return;
    }
    // Markup: runs left to right, line breaks start a new line of the default line height.
    int lineHeight = painter.MeasureText("Ay", GetFont(), 0, kTextSingleLine).cy;
    int x = r.left, y = r.top;
    // Horizontal alignment and word break are dropped because each run is placed by hand at x.
    // Centring would apply inside each run's own cell.
    unsigned base = GetTextStyle() & ~(kTextCenter | kTextRight | kTextWordBreak);
    for (const MarkupRun& run : ParseMarkup(text)) {
        switch (run.kind) {
            case MarkupRun::Kind::Text: {
                unsigned style = base | kTextSingleLine | (run.bold ? kTextBold : 0);
                Size sz = painter.MeasureText(run.text, GetFont(), 0, style);
                // The cell is cut at the right edge of the text area and is at least 1 pixel high.
                Rect cell{x, y, std::min(r.right, x + sz.cx), y + std::max(lineHeight, 1)};
                // Only runs on the first line get the full height of the text area, so single-line
                // markup centres vertically. Runs after a line break stay at their own y.
                if (GetTextStyle() & kTextVCenter && y == r.top) {
                    cell.top = r.top;
                    cell.bottom = r.bottom;
                }
                // A run's own colour from the markup overrides the control's current text colour.
                painter.DrawText(cell, run.text, GetFont(), run.color.value_or(color), style);
                x += sz.cx;
                break;
            }
            case MarkupRun::Kind::Icon: {
                ImageAttr icon;
                icon.file = run.text;
                Size sz = painter.ImageSize(run.text);
                // An icon whose size cannot be read is drawn as a square of the line height.
                if (sz.cx <= 0) sz = {lineHeight, lineHeight};
                // With vertical centring, icons centre on the whole text area whatever line they
                // are on. Otherwise they sit at the current line's top.
                int top = (GetTextStyle() & kTextVCenter) ? r.top + (r.Height() - sz.cy) / 2 : y;
                painter.DrawImage(Rect{x, top, x + sz.cx, top + sz.cy}, icon);
                x += sz.cx;
                break;
            }
            case MarkupRun::Kind::Space:
                x += run.space;
                break;
            // A line break returns x to the left edge of the padded area.
            case MarkupRun::Kind::LineBreak:
                x = r.left;
                y += lineHeight;
                break;
        }
    }
}

// --- TextUI -------------------------------------------------------------------------------

TextUI::TextUI() {
    // A text block keeps its fixed size rather than growing with its text, and wraps from the
    // top-left corner.
    growWithText_ = false;
    SetTextStyle(kTextLeft | kTextTop | kTextWordBreak);
}

// --- ButtonUI -----------------------------------------------------------------------------

ButtonUI::ButtonUI() {
    // Buttons take keyboard input again after LabelUI turned it off, so they can be tab stops and
    // react to Space and Return.
    SetKeyboardEnabled(true);
    SetTextStyle(kTextCenter | kTextVCenter | kTextSingleLine);
}

// A button is a tab stop only while keyboard-enabled, and sets the cursor only while enabled.
unsigned ButtonUI::GetControlFlags() const {
    return (IsKeyboardEnabled() ? kFlagTabStop : 0) | (IsEnabled() ? kFlagSetCursor : 0);
}

// Defines one image setter per use. Text that ParseImageAttr cannot read leaves the old image
// unchanged and triggers no repaint.
#define ZMT_IMAGE_SETTER(Class, Name, member)    \
    void Class::Name(std::string_view image) {   \
        ZMT_UI_ASSERT_CONTROL_THREAD();          \
        if (auto attr = ParseImageAttr(image)) { \
            member = std::move(*attr);           \
            Invalidate();                        \
        }                                        \
    }

ZMT_IMAGE_SETTER(ButtonUI, SetNormalImage, normalImage_)
ZMT_IMAGE_SETTER(ButtonUI, SetHotImage, hotImage_)
ZMT_IMAGE_SETTER(ButtonUI, SetPushedImage, pushedImage_)
ZMT_IMAGE_SETTER(ButtonUI, SetFocusedImage, focusedImage_)
ZMT_IMAGE_SETTER(ButtonUI, SetDisabledImage, disabledImage_)
ZMT_IMAGE_SETTER(OptionUI, SetSelectedImage, selectedImage_)
ZMT_IMAGE_SETTER(OptionUI, SetSelectedHotImage, selectedHotImage_)
ZMT_IMAGE_SETTER(ProgressUI, SetForeImage, foreImage_)

void ButtonUI::SetHotTextColor(Color c) {
    // Like the other colour setters, this only stores the value and repaints. A colour with a zero
    // top byte means "use the fallback" when painting.
    hotTextColor_ = c;
    Invalidate();
}
void ButtonUI::SetPushedTextColor(Color c) {
    pushedTextColor_ = c;
    Invalidate();
}
void ButtonUI::SetHotBkColor(Color c) {
    hotBkColor_ = c;
    Invalidate();
}

void ButtonUI::DoEvent(UiEvent& event) {
    // A button that ignores the mouse lets clicks fall to the base handling, which passes mouse
    // events up to the parent.
    if (!IsMouseEnabled() &&
        (event.type == EventType::ButtonDown || event.type == EventType::ButtonUp ||
         event.type == EventType::DoubleClick)) {
        LabelUI::DoEvent(event);
        return;
    }
    switch (event.type) {
        case EventType::ButtonDown:
        case EventType::DoubleClick:
            // A disabled button swallows the press without becoming pushed, so its later ButtonUp
            // does nothing.
            if (IsEnabled()) SetPushed(true);
            return;
        case EventType::MouseMove:
            // Moves are swallowed, so the pushed state lasts until ButtonUp wherever the pointer
            // goes.
            return;
        case EventType::ButtonUp:
            if (IsPushed()) {
                SetPushed(false);
                // The click fires only if the button is released inside its rectangle. Releasing
                // outside just cancels the pushed look.
                if (pos_.Contains(event.pt)) Activate();
            }
            return;
        case EventType::KeyDown:
            // Space and Return activate the button. All other keys continue to the base handling
            // below.
            if (event.key == kKeySpace || event.key == kKeyReturn) {
                Activate();
                return;
            }
            break;
        case EventType::MouseEnter:
        case EventType::MouseLeave:
            // Repaints so the hot colour and image follow the hot state.
            Invalidate();
            return;
        default:
            break;
    }
    LabelUI::DoEvent(event);
}

bool ButtonUI::Activate() {
    // The base refuses when the control is disabled or hidden. Only a successful activation sends
    // the click notification.
    if (!ControlUI::Activate()) return false;
    Notify(notify::kClick);
    return true;
}

// The state colour and the state images lie under the button's icon (a background image
// placed with `dest`), so a hot, pushed or selected button keeps its icon unfaded. A
// background image that fills the button stays under everything, as on any control.
void ButtonUI::PaintBkColor(Painter& painter) {
    LabelUI::PaintBkColor(painter);
    // The hot fill covers the plain background only while hot and not pushed, and only when
    // hotBkColor_ has a non-zero top byte. It is rounded only when both round sizes are positive.
    if (IsEnabled() && IsHot() && !IsPushed() && (hotBkColor_ >> 24) != 0) {
        if (GetBorderRound().cx > 0 && GetBorderRound().cy > 0)
            painter.FillRoundRect(pos_, GetBorderRound(), hotBkColor_);
        else
            painter.FillRect(pos_, hotBkColor_);
    }
}

void ButtonUI::PaintBkImage(Painter& painter) {
    // A background image placed with `dest` is skipped here and drawn later in PaintStatusImage,
    // above the state image. A filling background image is drawn as usual.
    if (!GetBkImage().dest) LabelUI::PaintBkImage(painter);
}

void ButtonUI::PaintStatusImage(Painter& painter) {
    // The state image first, then the placed icon on top, so the state look stays under the icon.
    PaintStateImage(painter);
    if (GetBkImage().dest) DrawImage(painter, GetBkImage());
}

// Chooses by priority: disabled, then pushed, then hot, then focused. When the chosen image cannot
// be drawn, for example because none was set, it falls back to the normal image.
void ButtonUI::PaintStateImage(Painter& painter) {
    if (!IsEnabled()) {
        if (DrawImage(painter, disabledImage_)) return;
    } else if (IsPushed()) {
        if (DrawImage(painter, pushedImage_)) return;
    } else if (IsHot()) {
        if (DrawImage(painter, hotImage_)) return;
    } else if (IsFocused()) {
        if (DrawImage(painter, focusedImage_)) return;
    }
    DrawImage(painter, normalImage_);
}

// Pushed beats hot. Each falls back to the label's colour when unset, and a disabled button always
// uses the label's disabled colour.
Color ButtonUI::CurrentTextColor() const {
    Color base = LabelUI::CurrentTextColor();
    if (IsEnabled() && IsPushed()) return Pick(pushedTextColor_, base);
    if (IsEnabled() && IsHot()) return Pick(hotTextColor_, base);
    return base;
}

// --- OptionUI -----------------------------------------------------------------------------

OptionUI::~OptionUI() {
    // Removes this option from the manager's group so the group no longer lists a destroyed
    // control.
    if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
}

void OptionUI::SetManager(PaintManager* manager, ContainerUI* parent, bool init) {
    // When moving to a different manager, or to none, the option leaves the old manager's group
    // first.
    if (manager_ && manager_ != manager && !group_.empty())
        manager_->RemoveOptionGroup(group_, this);
    // Computed before the base call, because afterwards manager_ already equals `manager`.
    // Re-attaching to the same manager therefore does not add the option twice.
    bool joined = manager && manager_ != manager;
    ButtonUI::SetManager(manager, parent, init);
    if (joined && !group_.empty()) manager->AddOptionGroup(group_, this);
}

void OptionUI::SetGroup(std::string group) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // The same group name is a no-op, which avoids a remove and re-add.
    if (group == group_) return;
    if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
    group_ = std::move(group);
    if (manager_ && !group_.empty()) manager_->AddOptionGroup(group_, this);
}

void OptionUI::Selected(bool selected, bool notify) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // No change means no repaint and no notification.
    if (selected_ == selected) return;
    selected_ = selected;
    // Selecting an option in a group deselects every other selected member. Deselecting never
    // selects another member, so a group can end up with none selected.
    if (selected && manager_ && !group_.empty()) {
        if (auto* members = manager_->GetOptionGroup(group_)) {
            // A copy: a receiver may change the group while we notify.
            std::vector<OptionUI*> others = *members;
            for (OptionUI* other : others)
                if (other != this && other->IsSelected()) other->Selected(false, notify);
        }
    }
    Invalidate();
    // wParam carries the new state: 1 for selected, 0 for deselected.
    if (notify) Notify(notify::kSelectChanged, selected ? 1 : 0);
}

bool OptionUI::Activate() {
    if (!ButtonUI::Activate()) return false;
    // By this point ButtonUI::Activate has already sent the click. A grouped option only becomes
    // selected, like a radio button, while an ungrouped one toggles.
    if (!group_.empty())
        Selected(true);
    else
        Selected(!selected_);
    return true;
}

void OptionUI::SetSelectedTextColor(Color c) {
    selectedTextColor_ = c;
    Invalidate();
}

void OptionUI::PaintStateImage(Painter& painter) {
    if (selected_) {
        // A selected option tries its selected-hot image, then its selected image, and only then
        // the button's state images.
        if (IsHot() && DrawImage(painter, selectedHotImage_)) return;
        if (DrawImage(painter, selectedImage_)) return;
    }
    ButtonUI::PaintStateImage(painter);
}

Color OptionUI::CurrentTextColor() const {
    // The selected colour applies only while enabled and only when its top byte is non-zero.
    // Otherwise the button's pushed, hot or plain colour is used.
    if (selected_ && IsEnabled() && (selectedTextColor_ >> 24)) return selectedTextColor_;
    return ButtonUI::CurrentTextColor();
}

// --- CheckBoxUI ---------------------------------------------------------------------------

void CheckBoxUI::Selected(bool selected, bool notify) {
    // Without this guard a call that changes nothing would still send kCheckedChanged. When the
    // state does change, kSelectChanged goes out first and kCheckedChanged second.
    if (IsSelected() == selected) return;
    OptionUI::Selected(selected, notify);
    if (notify) Notify(notify::kCheckedChanged, selected ? 1 : 0);
}

// --- EditUI -------------------------------------------------------------------------------

EditUI::EditUI() {
    // Edits keep their fixed size, take the keyboard, and get a white background with 4×3 text
    // padding by default.
    growWithText_ = false;
    SetKeyboardEnabled(true);
    SetTextPadding({4, 3, 4, 3});
    SetBkColor(0xFFFFFFFF);
}

unsigned EditUI::GetControlFlags() const {
    // A disabled edit is neither a tab stop nor sets the cursor.
    return IsEnabled() ? (kFlagTabStop | kFlagSetCursor) : 0;
}

void EditUI::SetReadOnly(bool readOnly) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    readOnly_ = readOnly;
    Invalidate();
}

void EditUI::SetMaxChar(int maxChar) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // Zero or negative limits are ignored, and the old limit stays.
    if (maxChar <= 0) return;
    maxChar_ = maxChar;
    // Shortens existing text to the new limit in code points. EditUI::SetText then moves the caret
    // to the end.
    if (CountCodePoints(GetText()) > maxChar_) SetText(std::string(Prefix(GetText(), maxChar_)));
}

void EditUI::SetPasswordMode(bool on) {
    password_ = on;
    Invalidate();
}

void EditUI::SetNumberOnly(bool on) {
    numberOnly_ = on;
}

void EditUI::SetCaret(int pos) {
    // The caret is a code-point index, clamped to the range 0 to the text's length.
    caret_ = std::clamp(pos, 0, CountCodePoints(GetText()));
}

void EditUI::SetText(std::string text) {
    // Cuts to maxChar_ code points, not bytes: with a limit of 3, "héllo" becomes "hél". This path
    // sends no kTextChanged.
    if (CountCodePoints(text) > maxChar_) text = std::string(Prefix(text, maxChar_));
    LabelUI::SetText(std::move(text));
    // Every whole-text replacement puts the caret at the end and drops the selection.
    caret_ = CountCodePoints(GetText());
    anchor_ = -1;
}

void EditUI::SetSelectionAnchor(int anchor) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // Any negative anchor means no selection and is stored as -1. A larger anchor is pulled back
    // to the text's length.
    anchor_ = anchor < 0 ? -1 : std::min(anchor, CountCodePoints(GetText()));
    Invalidate();
}

std::string EditUI::GetSelectedText() const {
    const std::string& text = GetText();
    // Without a selection the whole text is returned.
    if (!HasSelection()) return text;
    int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    // Converts the code-point bounds to bytes through Prefix. For "aébc" with anchor 3 and caret
    // 1, the bounds are 1 and 3, the bytes are 1 to 4, and the result is "éb".
    size_t from = Prefix(text, a).size(), to = Prefix(text, b).size();
    return text.substr(from, to - from);
}

bool EditUI::DeleteSelection() {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // Nothing happens, and false is returned, when there is no selection or the edit is read-only.
    if (!HasSelection() || readOnly_) return false;
    int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    std::string text = GetText();
    size_t from = Prefix(text, a).size(), to = Prefix(text, b).size();
    text.erase(from, to - from);
    // Calls LabelUI::SetText directly, because EditUI::SetText would move the caret to the end.
    // The caret goes to the selection's lower bound instead.
    LabelUI::SetText(std::move(text));
    caret_ = a;
    anchor_ = -1;
    Notify(notify::kTextChanged);
    return true;
}

void EditUI::SetComposition(std::string text) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // Repaints only when the composition text actually changes.
    if (text == composition_) return;
    composition_ = std::move(text);
    Invalidate();
}

void EditUI::InsertText(std::string_view text) {
    // The selection anchor is dropped first, even when nothing ends up being inserted.
    anchor_ = -1;
    std::string filtered;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) continue;  // no control characters in a one-line field
        // Number-only mode keeps ASCII digits alone. This also drops every byte of a multi-byte
        // character.
        if (numberOnly_ && !(c >= '0' && c <= '9')) continue;
        filtered.push_back(static_cast<char>(c));
    }
    // Room is counted in code points. Example: with maxChar_ 5 and text "abc", inserting "xyz"
    // leaves room for 2, so "xy" goes in at the caret.
    int room = maxChar_ - CountCodePoints(GetText());
    if (room <= 0 || filtered.empty()) return;
    std::string_view add = Prefix(filtered, room);
    std::string now = GetText();
    // The caret is a code-point index, so it is turned into a byte offset before the insert.
    size_t at = ByteOffset(now, caret_);
    now.insert(at, add);
    int newCaret = caret_ + CountCodePoints(add);
    // LabelUI::SetText keeps EditUI::SetText from moving the caret to the end. The caret is then
    // placed just after the inserted text.
    LabelUI::SetText(std::move(now));
    caret_ = newCaret;
    Notify(notify::kTextChanged);
}

void EditUI::DoEvent(UiEvent& event) {
    switch (event.type) {
        case EventType::ButtonDown:
        case EventType::DoubleClick:
            // A press focuses the edit. Presses and the other mouse events below are consumed here
            // and are not passed to the parent.
            if (IsEnabled()) SetFocus();
            return;
        case EventType::ButtonUp:
        case EventType::MouseMove:
        case EventType::MouseEnter:
        case EventType::MouseLeave:
            return;
        case EventType::SetFocus:
            // Gaining focus puts the caret at the end of the text.
            caret_ = CountCodePoints(GetText());
            break;
        case EventType::KillFocus:
            // Losing focus clears the selection and any unfinished composition.
            anchor_ = -1;
            composition_.clear();
            Invalidate();
            break;
        case EventType::Char:
            // Typed characters go through InsertText's filter and limit. A read-only or disabled
            // edit ignores them.
            if (!readOnly_ && IsEnabled()) InsertText(event.text);
            return;
        case EventType::KeyDown: {
            if (!IsEnabled()) return;
            std::string now = GetText();
            int len = CountCodePoints(now);
            switch (event.key) {
                case kKeyReturn:
                    // Return never inserts a line. It only notifies, so the window can act on it.
                    Notify(notify::kReturn);
                    return;
                case kKeyLeft:
                    // The arrow keys move the caret by one code point and leave the selection
                    // anchor as it is.
                    caret_ = std::max(0, caret_ - 1);
                    return;
                case kKeyRight:
                    caret_ = std::min(len, caret_ + 1);
                    return;
                case kKeyHome:
                    caret_ = 0;
                    return;
                case kKeyEnd:
                    caret_ = len;
                    return;
                case kKeyBack:
                case kKeyDelete: {
                    if (readOnly_) return;
                    // Back removes the code point before the caret and Delete the one at it.
                    // Example: in "abc" with the caret at 3, Back erases bytes 2 to 3, giving "ab"
                    // with the caret at 2. Back at position 0 and Delete at the end do nothing.
                    int at = event.key == kKeyBack ? caret_ - 1 : caret_;
                    if (at < 0 || at >= len) return;
                    size_t from = ByteOffset(now, at), to = ByteOffset(now, at + 1);
                    now.erase(from, to - from);
                    LabelUI::SetText(std::move(now));
                    caret_ = at;
                    Notify(notify::kTextChanged);
                    return;
                }
                default:
                    // Other keys go on to the base handling.
                    break;
            }
            break;
        }
        default:
            break;
    }
    LabelUI::DoEvent(event);
}

void EditUI::PaintText(Painter& painter) {
    if (!password_) {
        LabelUI::PaintText(painter);
        return;
    }
    // One '*' per code point, so a multi-byte character still shows as a single mask character.
    std::string masked(static_cast<size_t>(CountCodePoints(GetText())), '*');
    painter.DrawText(pos_.Deflate(GetTextPadding()), masked, GetFont(), CurrentTextColor(),
                     GetTextStyle());
}

// --- RichEditUI ---------------------------------------------------------------------------

RichEditUI::RichEditUI() {
    // Rich edits wrap words from the top-left corner, with the same text padding as an edit.
    SetTextStyle(kTextLeft | kTextTop | kTextWordBreak);
    SetTextPadding({4, 3, 4, 3});
}

unsigned RichEditUI::GetControlFlags() const {
    // A rich edit that wants Return reports kFlagWantReturn along with tab stop and cursor, but
    // only while enabled.
    return IsEnabled() ? (kFlagTabStop | kFlagSetCursor | (wantReturn_ ? kFlagWantReturn : 0)) : 0;
}

void RichEditUI::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
}
void RichEditUI::SetWantReturn(bool on) {
    wantReturn_ = on;
}
void RichEditUI::SetLimitText(int limit) {
    // Zero or negative limits are ignored. A new limit trims existing text straight away.
    if (limit <= 0) return;
    limitText_ = limit;
    Trim();
}

int RichEditUI::GetTextLength() const {
    return CountCodePoints(GetText());
}

// Keeps the last limitText_ code points and drops from the front. Example: with a limit of 5,
// "abcdefg" (7) keeps from code point 2, giving "cdefg".
void RichEditUI::Trim() {
    int len = CountCodePoints(GetText());
    if (len <= limitText_) return;
    const std::string& now = GetText();
    SetText(now.substr(ByteOffset(now, len - limitText_)));
}

void RichEditUI::AppendText(std::string_view text) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (text.empty()) return;
    // Appended text always goes at the end, and the oldest text is trimmed after that.
    SetText(GetText() + std::string(text));
    Trim();
}

void RichEditUI::DoEvent(UiEvent& event) {
    switch (event.type) {
        case EventType::ButtonDown:
        case EventType::DoubleClick:
            if (IsEnabled()) SetFocus();
            return;
        case EventType::ButtonUp:
        case EventType::MouseMove:
        case EventType::MouseEnter:
        case EventType::MouseLeave:
            return;
        case EventType::Char:
            // Keeps every byte from 0x20 up, which includes multi-byte characters, plus newline
            // and tab. Typed text is always appended at the end.
            if (!readOnly_ && IsEnabled()) {
                std::string clean;
                for (char c : event.text)
                    if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t')
                        clean.push_back(c);
                if (!clean.empty()) {
                    AppendText(clean);
                    Notify(notify::kTextChanged);
                }
            }
            return;
        case EventType::KeyDown:
            if (event.key == kKeyReturn) {
                // A new line is appended only when Return is wanted and the control is editable
                // and enabled. Otherwise kReturn is sent, even from a disabled or read-only
                // control.
                if (wantReturn_ && !readOnly_ && IsEnabled()) {
                    AppendText("\n");
                    Notify(notify::kTextChanged);
                } else {
                    Notify(notify::kReturn);
                }
                return;
            }
            // Back always removes the last code point, since input here only appends at the end.
            if (event.key == kKeyBack && !readOnly_ && IsEnabled()) {
                std::string now = GetText();
                int len = CountCodePoints(now);
                if (len > 0) {
                    now.erase(ByteOffset(now, len - 1));
                    SetText(std::move(now));
                    Notify(notify::kTextChanged);
                }
                return;
            }
            break;
        default:
            break;
    }
    // RichEditUI builds directly on ControlUI, so unhandled events go to its base handling.
    ControlUI::DoEvent(event);
}

void RichEditUI::PaintText(Painter& painter) {
    if (GetText().empty()) return;
    // Uses the same defaults as labels, because this class is not a LabelUI and has no
    // CurrentTextColor of its own.
    Color color = IsEnabled() ? Pick(GetTextColor(), kDefaultTextColor)
                              : Pick(GetDisabledTextColor(), kDefaultDisabledTextColor);
    painter.DrawText(pos_.Deflate(GetTextPadding()), GetText(), GetFont(), color, GetTextStyle());
}

// --- ProgressUI ---------------------------------------------------------------------------

ProgressUI::ProgressUI() {
    // Any text on a progress bar is centred on one line.
    SetTextStyle(kTextCenter | kTextVCenter | kTextSingleLine);
}

void ProgressUI::SetHorizontal(bool horizontal) {
    horizontal_ = horizontal;
    Invalidate();
}
void ProgressUI::SetMinValue(int min) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    min_ = min;
    Invalidate();
}
void ProgressUI::SetMaxValue(int max) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    max_ = max;
    Invalidate();
}
void ProgressUI::SetValue(int value) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (value_ == value) return;
    value_ = value;
    Invalidate();
}
void ProgressUI::SetForeColor(Color c) {
    foreColor_ = c;
    Invalidate();
}

Rect ProgressUI::FillRect() const {
    // When max is not above min, the fill has zero width, so nothing is drawn.
    if (max_ <= min_) return {pos_.left, pos_.top, pos_.left, pos_.bottom};
    // The value is clamped into the range, and the arithmetic uses 64 bits because min and max may
    // span the whole int range. Example: min 0, max 200, value 50, width 100, horizontal gives a
    // right edge at left + 25. A vertical bar fills upward from the bottom.
    long long v = std::clamp(value_, min_, max_) - static_cast<long long>(min_);
    long long span = static_cast<long long>(max_) - min_;
    Rect r = pos_;
    if (horizontal_)
        r.right = pos_.left + static_cast<int>(pos_.Width() * v / span);
    else
        r.top = pos_.bottom - static_cast<int>(pos_.Height() * v / span);
    return r;
}

void ProgressUI::PaintStatusImage(Painter& painter) {
    Rect fill = FillRect();
    if (fill.IsEmpty()) return;
    // The fore colour is used only when its top byte is non-zero. The fore image, if any, is drawn
    // over it.
    if ((foreColor_ >> 24) != 0) painter.FillRect(fill, foreColor_);
    if (!foreImage_.IsEmpty()) {
        // The fore image is drawn over the filled part only.
        painter.PushClip(fill);
        painter.DrawImage(pos_, foreImage_);
        painter.PopClip();
    }
}

// --- ScrollBarUI --------------------------------------------------------------------------

ScrollBarUI::ScrollBarUI() {
    // A new scroll bar is vertical, 12 pixels wide, on a light fill.
    SetFixedWidth(12);
    SetBkColor(0xFFF0F0F0);
}

void ScrollBarUI::SetHorizontal(bool horizontal) {
    if (horizontal_ == horizontal) return;
    horizontal_ = horizontal;
    // Switching orientation moves the fixed thickness to the other dimension, so a vertical bar 12
    // wide becomes a horizontal bar 12 high. A missing thickness becomes 12.
    if (horizontal) {
        SetFixedHeight(GetFixedWidth() > 0 ? GetFixedWidth() : 12);
        SetFixedWidth(0);
    } else {
        SetFixedWidth(GetFixedHeight() > 0 ? GetFixedHeight() : 12);
        SetFixedHeight(0);
    }
}

void ScrollBarUI::SetScrollRange(int range) {
    // A negative range becomes 0, and a position past the new range is pulled back to it.
    range_ = std::max(0, range);
    if (pos_value_ > range_) pos_value_ = range_;
    Invalidate();
}

void ScrollBarUI::SetScrollPos(int pos) {
    // The position is clamped to 0 to range_. An unchanged value causes no repaint.
    int clamped = std::clamp(pos, 0, range_);
    if (clamped == pos_value_) return;
    pos_value_ = clamped;
    Invalidate();
}

void ScrollBarUI::SetLineSize(int size) {
    // Zero or negative line sizes are ignored.
    if (size > 0) lineSize_ = size;
}

void ScrollBarUI::SetPos(const Rect& rc, bool needInvalidate) {
    ControlUI::SetPos(rc, needInvalidate);
}

Rect ScrollBarUI::Button1Rect() const {
    // Each end button is a square with the bar's thickness as its side, at the start (Button1) or
    // end (Button2) of the bar.
    if (horizontal_) return {pos_.left, pos_.top, pos_.left + pos_.Height(), pos_.bottom};
    return {pos_.left, pos_.top, pos_.right, pos_.top + pos_.Width()};
}

Rect ScrollBarUI::Button2Rect() const {
    if (horizontal_) return {pos_.right - pos_.Height(), pos_.top, pos_.right, pos_.bottom};
    return {pos_.left, pos_.bottom - pos_.Width(), pos_.right, pos_.bottom};
}

Rect ScrollBarUI::ThumbRect() const {
    Rect b1 = Button1Rect(), b2 = Button2Rect();
    int trackStart = horizontal_ ? b1.right : b1.bottom;
    int trackEnd = horizontal_ ? b2.left : b2.top;
    // The track is the space between the two buttons. It is never negative, even on a bar shorter
    // than its two buttons.
    int track = std::max(0, trackEnd - trackStart);
    int view = horizontal_ ? pos_.Width() : pos_.Height();
    long long content = static_cast<long long>(view) + range_;
    // The thumb's length is view/(view+range) of the track, and it is at least 10 unless the track
    // is shorter. Example: a vertical bar 12 wide and 200 high with range 300 has a 176 track and
    // a thumb of 176·200/500 = 70. At position 150 the offset is 106·150/300 = 53, so the thumb
    // spans top+65 to top+135.
    int thumb =
        content > 0 ? static_cast<int>(track * static_cast<long long>(view) / content) : track;
    thumb = std::clamp(thumb, std::min(track, 10), track);
    int offset = range_ > 0
                     ? static_cast<int>(static_cast<long long>(track - thumb) * pos_value_ / range_)
                     : 0;
    if (horizontal_)
        return {trackStart + offset, pos_.top, trackStart + offset + thumb, pos_.bottom};
    return {pos_.left, trackStart + offset, pos_.right, trackStart + offset + thumb};
}

void ScrollBarUI::ScrollOwnerTo(int pos) {
    // The target is clamped first. With an owner, only the owner's scroll position changes, on
    // this bar's axis, and the bar's own position is left as it is. Without an owner the bar moves
    // itself.
    pos = std::clamp(pos, 0, range_);
    if (owner_) {
        Size p = owner_->GetScrollPos();
        if (horizontal_)
            p.cx = pos;
        else
            p.cy = pos;
        owner_->SetScrollPos(p);
    } else {
        SetScrollPos(pos);
    }
}

void ScrollBarUI::DoEvent(UiEvent& event) {
    switch (event.type) {
        case EventType::ButtonDown:
        case EventType::DoubleClick: {
            if (!IsEnabled()) return;
            Rect thumb = ThumbRect();
            // A click in the track pages by the bar's full length, buttons included, toward the
            // side the click fell on.
            int step = horizontal_ ? pos_.Width() : pos_.Height();
            if (Button1Rect().Contains(event.pt))
                ScrollOwnerTo(pos_value_ - lineSize_);
            else if (Button2Rect().Contains(event.pt))
                ScrollOwnerTo(pos_value_ + lineSize_);
            else if (thumb.Contains(event.pt)) {
                // A press on the thumb starts a drag. A dragStartPos_ of 0 or more marks the drag
                // as active until ButtonUp.
                dragStartPos_ = pos_value_;
                dragStart_ = event.pt;
            } else if (horizontal_ ? event.pt.x < thumb.left : event.pt.y < thumb.top)
                ScrollOwnerTo(pos_value_ - step);
            else
                ScrollOwnerTo(pos_value_ + step);
            return;
        }
        case EventType::MouseMove:
            if (dragStartPos_ >= 0) {
                Rect b1 = Button1Rect(), b2 = Button2Rect(), thumb = ThumbRect();
                int track = horizontal_ ? b2.left - b1.right : b2.top - b1.bottom;
                // Pixels moved are scaled by range/free, where free is the track minus the thumb.
                // Example: with free 106 and range 300, a move of 53 pixels scrolls by 150 from
                // where the drag started.
                int free = track - (horizontal_ ? thumb.Width() : thumb.Height());
                int moved = horizontal_ ? event.pt.x - dragStart_.x : event.pt.y - dragStart_.y;
                if (free > 0)
                    ScrollOwnerTo(dragStartPos_ +
                                  static_cast<int>(static_cast<long long>(moved) * range_ / free));
            }
            return;
        case EventType::ButtonUp:
            // Any release ends the drag. A press on a button or the track only scrolls once.
            dragStartPos_ = -1;
            return;
        case EventType::ScrollWheel:
            // The wheel scrolls by whole line sizes per wheel unit. A positive delta moves back
            // toward position 0.
            ScrollOwnerTo(pos_value_ - event.wheelDelta * lineSize_);
            return;
        default:
            break;
    }
    ControlUI::DoEvent(event);
}

// Replaces the base painting entirely: background colour, rail, buttons, then the thumb. No text,
// status images or border are drawn. A thumb without an image is filled with thumbColor_.
void ScrollBarUI::DoPaint(Painter& painter, const Rect& dirty) {
    if (!pos_.Intersects(dirty)) return;
    PaintBkColor(painter);
    if (!railImage_.IsEmpty()) painter.DrawImage(pos_, railImage_);
    if (!button1Image_.IsEmpty()) painter.DrawImage(Button1Rect(), button1Image_);
    if (!button2Image_.IsEmpty()) painter.DrawImage(Button2Rect(), button2Image_);
    Rect thumb = ThumbRect();
    if (!thumbImage_.IsEmpty())
        painter.DrawImage(thumb, thumbImage_);
    else
        painter.FillRect(thumb, thumbColor_);
}

// --- property table -----------------------------------------------------------------------

ZMT_UI_DEFINE_CLASS(LabelUI) {
    using C = LabelUI;
    // The label's entry names ControlUI as its parent class and adds the two label switches.
    ClassInfo i = ClassInfo::Make<C, ControlUI>("Label", "LabelUI");
    i.Interface<C>("Label")
        .Bool<C>("showhtml", &C::SetShowHtml, &C::IsShowHtml)
        .Bool<C>("autocalcwidth", &C::SetAutoCalcWidth, &C::IsAutoCalcWidth);
    return i;
}

ZMT_UI_DEFINE_CLASS(TextUI) {
    return ClassInfo::Make<TextUI, LabelUI>("Text", "TextUI").Interface<TextUI>("Text");
}

ZMT_UI_DEFINE_CLASS(ButtonUI) {
    using C = ButtonUI;
    // Binds the button's state images and colours to their setters. An image attribute that cannot
    // be read leaves the old image.
    ClassInfo i = ClassInfo::Make<C, LabelUI>("Button", "ButtonUI");
    i.Interface<C>("Button")
        .ImageProp<C>("normalimage", &C::SetNormalImage)
        .ImageProp<C>("hotimage", &C::SetHotImage)
        .ImageProp<C>("pushedimage", &C::SetPushedImage)
        .ImageProp<C>("focusedimage", &C::SetFocusedImage)
        .ImageProp<C>("disabledimage", &C::SetDisabledImage)
        .ColorProp<C>("hottextcolor", &C::SetHotTextColor, &C::GetHotTextColor)
        .ColorProp<C>("pushedtextcolor", &C::SetPushedTextColor, &C::GetPushedTextColor)
        .ColorProp<C>("hotbkcolor", &C::SetHotBkColor, &C::GetHotBkColor)
        .Accept({"focusedtextcolor"});
    return i;
}

ZMT_UI_DEFINE_CLASS(OptionUI) {
    using C = OptionUI;
    ClassInfo i = ClassInfo::Make<C, ButtonUI>("Option", "OptionUI");
    i.Interface<C>("Option")
        .Text<C>("group", &C::SetGroup, &C::GetGroup)
        .Custom<C>(
            "selected", PropType::Bool,
            [](C& c, std::string_view v) {
                auto b = ParseBool(v);
                if (!b) return false;
                c.Selected(*b, false);
                return true;
            },
            [](C& c) { return FormatBool(c.IsSelected()); }, kPropInTree)
        .ImageProp<C>("selectedimage", &C::SetSelectedImage)
        .ImageProp<C>("selectedhotimage", &C::SetSelectedHotImage)
        .ColorProp<C>("selectedtextcolor", &C::SetSelectedTextColor, &C::GetSelectedTextColor)
        .Accept({"selectedbkcolor", "foreimage"});
    return i;
}

ZMT_UI_DEFINE_CLASS(CheckBoxUI) {
    return ClassInfo::Make<CheckBoxUI, OptionUI>("CheckBox", "CheckBoxUI")
        .Interface<CheckBoxUI>("CheckBox");
}

ZMT_UI_DEFINE_CLASS(EditUI) {
    using C = EditUI;
    ClassInfo i = ClassInfo::Make<C, LabelUI>("Edit", "EditUI");
    i.Interface<C>("Edit")
        .Bool<C>("readonly", &C::SetReadOnly, &C::IsReadOnly)
        .Int<C>("maxchar", &C::SetMaxChar, &C::GetMaxChar, 1, 1 << 20)
        .Bool<C>("password", &C::SetPasswordMode, &C::IsPasswordMode)
        .Bool<C>("numberonly", &C::SetNumberOnly, &C::IsNumberOnly)
        .ImageProp<C>("normalimage", &C::SetBkImage)
        .Accept({"nativebkcolor", "hotimage", "focusedimage", "disabledimage"});
    return i;
}

ZMT_UI_DEFINE_CLASS(RichEditUI) {
    using C = RichEditUI;
    // The rich edit's entry names ControlUI as its parent class, matching its code, which calls
    // the ControlUI base directly.
    ClassInfo i = ClassInfo::Make<C, ControlUI>("RichEdit", "RichEditUI");
    i.Interface<C>("RichEdit")
        .Bool<C>("readonly", &C::SetReadOnly, &C::IsReadOnly)
        .Bool<C>("wantreturn", &C::SetWantReturn, &C::IsWantReturn)
        .Int<C>("limittext", &C::SetLimitText, &C::GetLimitText, 1, 1 << 24)
        .Accept({"rich", "vscrollbar", "hscrollbar", "autovscroll", "wanttab"});
    return i;
}

ZMT_UI_DEFINE_CLASS(ProgressUI) {
    using C = ProgressUI;
    // min, max and value accept the whole int range. ProgressUI::FillRect uses 64-bit arithmetic
    // so such values still work.
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    ClassInfo i = ClassInfo::Make<C, LabelUI>("Progress", "ProgressUI");
    i.Interface<C>("Progress")
        .Bool<C>("hor", &C::SetHorizontal, &C::IsHorizontal)
        .Int<C>("min", &C::SetMinValue, &C::GetMinValue, kMin, kMax)
        .Int<C>("max", &C::SetMaxValue, &C::GetMaxValue, kMin, kMax)
        .Int<C>("value", &C::SetValue, &C::GetValue, kMin, kMax, kPropInTree)
        .ImageProp<C>("foreimage", &C::SetForeImage)
        .ColorProp<C>("forecolor", &C::SetForeColor, &C::GetForeColor)
        .Accept({"isstretchfore"});
    return i;
}

ZMT_UI_DEFINE_CLASS(ScrollBarUI) {
    using C = ScrollBarUI;
    // Makes a setter for one ImageAttr member. Text that cannot be read returns false and keeps
    // the old image, and a good value repaints.
    auto image = [](ImageAttr C::*member) {
        return [member](C& c, std::string_view v) {
            auto a = ParseImageAttr(v);
            if (!a) return false;
            c.*member = std::move(*a);
            c.Invalidate();
            return true;
        };
    };
    ClassInfo i = ClassInfo::Make<C, ControlUI>("ScrollBar", "ScrollBarUI");
    i.Interface<C>("ScrollBar")
        .Bool<C>("hor", &C::SetHorizontal, &C::IsHorizontal)
        .Int<C>("range", &C::SetScrollRange, &C::GetScrollRange, 0, 1 << 30)
        .Int<C>("value", &C::SetScrollPos, &C::GetScrollPos, 0, 1 << 30)
        .Int<C>("linesize", &C::SetLineSize, &C::GetLineSize, 1, kMaxLayoutValue)
        .Custom<C>("thumbcolor", PropType::Color,
                   [](C& c, std::string_view v) {
                       // An unreadable colour returns false and leaves thumbColor_ unchanged.
                       auto col = ParseColor(v);
                       if (!col) return false;
                       c.thumbColor_ = *col;
                       c.Invalidate();
                       return true;
                   })
        .Custom<C>("thumbnormalimage", PropType::Image, image(&C::thumbImage_))
        .Custom<C>("railnormalimage", PropType::Image, image(&C::railImage_))
        .Custom<C>("button1normalimage", PropType::Image, image(&C::button1Image_))
        .Custom<C>("button2normalimage", PropType::Image, image(&C::button2Image_))
        // State images of the parts: accepted, drawn with the normal ones.
        .Accept({"thumbhotimage", "thumbpushedimage", "thumbdisabledimage", "railhotimage",
                 "railpushedimage", "raildisabledimage", "button1hotimage", "button1pushedimage",
                 "button1disabledimage", "button2hotimage", "button2pushedimage",
                 "button2disabledimage", "bknormalimage", "bkhotimage", "bkpushedimage",
                 "bkdisabledimage", "showbutton1", "showbutton2"});
    return i;
}

}  // namespace zmt::ui
