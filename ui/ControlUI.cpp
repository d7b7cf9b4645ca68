/*
 * Implements the base control: state setters, the attribute registry that maps markup names to
 * setters and getters, hit-test search, invalidation, painting, and default event handling. Most
 * setters assert the control thread and store the value. Visual values then repaint through
 * Invalidate, while sizes and layout flags ask the manager for a relayout through
 * NeedParentUpdate. Attribute strings are split by SplitAttributeList, looked up in ClassInfo and
 * run through the matching setter, and ApplyAttributeList collects whatever was rejected.
 * Visibility, invalidation and event bubbling all walk the parent_ chain that SetManager sets up.
 */
#include "ui/ControlUI.h"

#include <cctype>
#include <limits>

#include "ui/ContainerUI.h"
#include "ui/PaintManager.h"
#include "ui/UiThread.h"

namespace zmt::ui {

// Compares ASCII letters without case. The cast to unsigned char keeps negative char values away
// from std::tolower, for which they are undefined. Strings of different lengths never match.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Parses whitespace-separated name="value" or name='value' pairs; the quotes have no escapes, so a
// value may hold the other quote. On the first error it stops and clears *ok, keeping the pairs
// read so far. Example: `width="10" text='a "b"'` gives (width,10) and (text,a "b"); `height=5`
// gives nothing and clears ok. An empty or all-blank list gives no pairs and leaves ok true.
std::vector<std::pair<std::string, std::string>> SplitAttributeList(std::string_view list,
                                                                    bool* ok) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    auto space = [&](size_t k) { return std::isspace(static_cast<unsigned char>(list[k])) != 0; };
    if (ok) *ok = true;
    while (true) {
        while (i < list.size() && space(i)) ++i;
        if (i >= list.size()) break;
        size_t nameStart = i;
        while (i < list.size() && list[i] != '=' && !space(i)) ++i;
        std::string name(list.substr(nameStart, i - nameStart));
        while (i < list.size() && space(i)) ++i;
        // An empty name, as in `="x"`, or a name with no '=' after it ends the parse.
        if (name.empty() || i >= list.size() || list[i] != '=') {
            if (ok) *ok = false;
            break;
        }
        ++i;
        while (i < list.size() && space(i)) ++i;
        // The value must be quoted; a bare value ends the parse.
        if (i >= list.size() || (list[i] != '"' && list[i] != '\'')) {
            if (ok) *ok = false;
            break;
        }
        char quote = list[i++];
        size_t valueStart = i;
        while (i < list.size() && list[i] != quote) ++i;
        // A value with no closing quote is dropped rather than taken to the end of the list.
        if (i >= list.size()) {
            if (ok) *ok = false;
            break;
        }
        out.emplace_back(std::move(name), std::string(list.substr(valueStart, i - valueStart)));
        ++i;
    }
    return out;
}

ControlUI::ControlUI() = default;

ControlUI::~ControlUI() {
    // The control reaps itself from the manager while manager_ is still set. ContainerUI clears
    // its children first, so they do the same while their parent is whole.
    if (manager_) manager_->ReapObjects(this);
}

std::string_view ControlUI::GetClass() const {
    return GetClassInfo().ClassName();
}

void* ControlUI::GetInterface(std::string_view name) {
    return GetClassInfo().Cast(this, name);
}

unsigned ControlUI::GetControlFlags() const {
    return 0;
}

void ControlUI::SetName(std::string name) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // Names are dropped before the rename, because a lookup may now find a different control.
    if (manager_) manager_->ForgetNames();
    name_ = std::move(name);
}

void ControlUI::SetText(std::string text) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // Setting the same text again does not repaint.
    if (text_ == text) return;
    text_ = std::move(text);
    Invalidate();
}

void ControlUI::SetToolTip(std::string text) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    toolTip_ = std::move(text);
}

void ControlUI::SetUserData(std::string data) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    userData_ = std::move(data);
}

void ControlUI::SetClickHandler(ClickHandler handler) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    clickHandler_ = std::move(handler);
}

void ControlUI::SetTag(intptr_t tag) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    tag_ = tag;
}

void ControlUI::SetRegister(int value) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    register_ = value;
}

void ControlUI::SetRegisterAddr(unsigned addr) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    registerAddr_ = addr;
}

void ControlUI::SetDefaultValue(int value) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    defaultValue_ = value;
}

void ControlUI::SetManager(PaintManager* manager, ContainerUI* parent, bool init) {
    // joined is true only when moving to a non-null manager other than the current one.
    // Re-parenting under the same manager never reruns DoInit, while a detached control that is
    // added again does run it.
    bool joined = manager != nullptr && manager_ != manager;
    // Any change of manager or parent drops the name caches of both the old and the new manager.
    if (manager_ != manager || parent_ != parent) {
        if (manager_) manager_->ForgetNames();
        if (manager) manager->ForgetNames();
    }
    manager_ = manager;
    parent_ = parent;
    if (joined && init) DoInit();
}

ControlUI* ControlUI::FindControlImpl(bool (*match)(ControlUI*, const void*), const void* ctx,
                                      unsigned flags, Point pt) {
    if ((flags & kFindVisible) && !IsVisible()) return nullptr;
    if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
    // A leaf matches only if it passes every filter; mouse-disabled controls are invisible to hit
    // tests.
    if ((flags & kFindHitTest) && (!mouseEnabled_ || !pos_.Contains(pt))) return nullptr;
    return match(this, ctx) ? this : nullptr;
}

bool ControlUI::IsVisible() const {
    // Effective visibility: this control and every ancestor must have both the own flag and the
    // internal flag set.
    for (const ControlUI* c = this; c; c = c->parent_)
        if (!c->visible_ || !c->internVisible_) return false;
    return true;
}

void ControlUI::SetVisible(bool visible) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (visible_ == visible) return;
    bool wasVisible = IsVisible();
    visible_ = visible;
    if (!visible && manager_) {
        // The focus may sit on this control or anywhere inside it.
        for (ControlUI* c = manager_->GetFocus(); c; c = c->parent_)
            if (c == this) {
                manager_->SetFocus(nullptr);
                break;
            }
    }
    // A relayout is asked for only when effective visibility changed. Example: hiding a child of a
    // hidden parent changes nothing on screen and asks for nothing.
    if (IsVisible() != wasVisible) NeedParentUpdate();
}

void ControlUI::SetInternVisible(bool visible) {
    internVisible_ = visible;
    // Unlike SetVisible, only a focus on this control itself is cleared, and no relayout or
    // repaint is requested.
    if (!visible && focused_ && manager_) manager_->SetFocus(nullptr);
}

void ControlUI::SetEnabled(bool enabled) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Only a focus on this control is dropped; disabling a container leaves a focused child
    // focused.
    if (!enabled && focused_ && manager_) manager_->SetFocus(nullptr);
    Invalidate();
}

void ControlUI::SetMouseEnabled(bool enabled) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    mouseEnabled_ = enabled;
}

void ControlUI::SetKeyboardEnabled(bool enabled) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    keyboardEnabled_ = enabled;
}

void ControlUI::SetFocus() {
    if (manager_) manager_->SetFocus(this);
}

void ControlUI::SetHot(bool hot) {
    if (hot_ == hot) return;
    hot_ = hot;
    Invalidate();
}

void ControlUI::SetPushed(bool pushed) {
    if (pushed_ == pushed) return;
    pushed_ = pushed;
    Invalidate();
}

void ControlUI::SetPos(const Rect& rc, bool needInvalidate) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    Rect r = rc;
    // An inverted rectangle becomes zero width or height. An unchanged one is a no-op, and
    // otherwise both the old and the new area are repainted.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    if (r == pos_) return;
    if (needInvalidate) Invalidate();
    pos_ = r;
    if (needInvalidate) Invalidate();
}

void ControlUI::Move(int dx, int dy, bool needInvalidate) {
    // A zero offset is a no-op; otherwise the old and new areas are repainted when asked.
    if (dx == 0 && dy == 0) return;
    if (needInvalidate) Invalidate();
    pos_ = pos_.Offset(dx, dy);
    if (needInvalidate) Invalidate();
}

void ControlUI::SetFixedWidth(int cx) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // Negative sizes and unchanged values are ignored, so no relayout is requested for them.
    if (cx < 0 || cx == fixedWidth_) return;
    fixedWidth_ = cx;
    NeedParentUpdate();
}

void ControlUI::SetFixedHeight(int cy) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (cy < 0 || cy == fixedHeight_) return;
    fixedHeight_ = cy;
    NeedParentUpdate();
}

void ControlUI::SetMinWidth(int cx) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // Unlike the fixed sizes, an unchanged limit still requests a relayout.
    if (cx < 0) return;
    minWidth_ = cx;
    NeedParentUpdate();
}
void ControlUI::SetMaxWidth(int cx) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (cx < 0) return;
    maxWidth_ = cx;
    NeedParentUpdate();
}
void ControlUI::SetMinHeight(int cy) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (cy < 0) return;
    minHeight_ = cy;
    NeedParentUpdate();
}
void ControlUI::SetMaxHeight(int cy) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (cy < 0) return;
    maxHeight_ = cy;
    NeedParentUpdate();
}

void ControlUI::SetPadding(const Rect& padding) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    padding_ = padding;
    NeedParentUpdate();
}

void ControlUI::SetFloat(bool isFloat) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    float_ = isFloat;
    NeedParentUpdate();
}

void ControlUI::SetFloatPos(const Rect& rc) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    floatPos_ = rc;
    NeedParentUpdate();
}

Size ControlUI::EstimateSize(Size) {
    // The base estimate ignores the available size and returns the fixed size. A 0 on an axis
    // means none, and the container then stretches the child on that axis.
    return {fixedWidth_, fixedHeight_};
}

int ControlUI::ClampWidth(int cx) const {
    // Min is applied before max, so max wins when they conflict. Example: min 50, max 30 and cx 10
    // give 30.
    if (cx < minWidth_) cx = minWidth_;
    if (cx > maxWidth_) cx = maxWidth_;
    return cx;
}

int ControlUI::ClampHeight(int cy) const {
    if (cy < minHeight_) cy = minHeight_;
    if (cy > maxHeight_) cy = maxHeight_;
    return cy;
}

void ControlUI::SetBkColor(Color c) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (bkColor_ == c) return;
    bkColor_ = c;
    Invalidate();
}

void ControlUI::SetBkImage(std::string_view image) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (auto attr = ParseImageAttr(image)) {
        bkImage_ = std::move(*attr);
        Invalidate();
    }
}

void ControlUI::SetBorderColor(Color c) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    borderColor_ = c;
    Invalidate();
}
void ControlUI::SetFocusBorderColor(Color c) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    focusBorderColor_ = c;
    Invalidate();
}
void ControlUI::SetBorderSize(int size) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // Negative sizes become 0, and one size is used for all four sides.
    if (size < 0) size = 0;
    borderRect_ = {size, size, size, size};
    Invalidate();
}
void ControlUI::SetBorderRect(const Rect& sizes) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    borderRect_ = sizes;
    Invalidate();
}
void ControlUI::SetBorderRound(Size round) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    borderRound_ = round;
    Invalidate();
}
void ControlUI::SetTextColor(Color c) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    textColor_ = c;
    Invalidate();
}
void ControlUI::SetDisabledTextColor(Color c) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    disabledTextColor_ = c;
    Invalidate();
}
void ControlUI::SetFont(int fontId) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    font_ = fontId;
    Invalidate();
}
void ControlUI::SetTextStyle(unsigned style) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    textStyle_ = style;
    Invalidate();
}
void ControlUI::SetTextPadding(const Rect& rc) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    textPadding_ = rc;
    Invalidate();
}

bool ControlUI::SetAttribute(std::string_view name, std::string_view value) {
    const PropertyInfo* p = GetClassInfo().Find(name);
    // Answers false for an unknown name or one without a setter. The setter's own result is
    // ignored here.
    if (!p || !p->set) return false;
    p->set(*this, value);
    return true;
}

ControlUI::AttrResult ControlUI::ApplyAttribute(std::string_view name, std::string_view value) {
    const PropertyInfo* p = GetClassInfo().Find(name);
    // Separates a rejected value (BadValue) from a name with no registered setter.
    if (p && p->set) return p->set(*this, value) ? AttrResult::Ok : AttrResult::BadValue;
    // When the registry holds no setter for the name, the result comes from SetAttribute: Ok only
    // if it accepts the name.
    return SetAttribute(name, value) ? AttrResult::Ok : AttrResult::Unknown;
}

std::optional<std::string> ControlUI::GetAttribute(std::string_view name) {
    const PropertyInfo* p = GetClassInfo().Find(name);
    // Write-only properties such as bkimage, align and valign answer nullopt, the same as unknown
    // names.
    if (!p || !p->get) return std::nullopt;
    return p->get(*this);
}

namespace {

// The text style bits an alignment word stands for; nullopt for an unknown word.
std::optional<unsigned> AlignBits(std::string_view v) {
    if (v == "left") return kTextLeft;
    if (v == "center") return kTextCenter;
    if (v == "right") return kTextRight;
    return std::nullopt;
}
std::optional<unsigned> VAlignBits(std::string_view v) {
    if (v == "top") return kTextTop;
    // "center" also means vertical center, so one word works for both align and valign.
    if (v == "vcenter" || v == "center") return kTextVCenter;
    if (v == "bottom") return kTextBottom;
    return std::nullopt;
}

}  // namespace

const ClassInfo& ControlUI::StaticClassInfo() {
    // Built once, on the first call, in a function-local static whose initialisation C++ makes
    // thread-safe.
    static const ClassInfo info = [] {
        using C = ControlUI;
        constexpr int kIntMin = std::numeric_limits<int>::min();
        constexpr int kIntMax = std::numeric_limits<int>::max();
        ClassInfo i = ClassInfo::Make<C, C>("Control", "ControlUI");
        i.Interface<C>("Control");
        i.Text<C>("name", &C::SetName, &C::GetName)
            .Text<C>("text", &C::SetText, &C::GetText)
            .Text<C>("tooltip", &C::SetToolTip, &C::GetToolTip)
            .Text<C>("userdata", &C::SetUserData, &C::GetUserData)
            .Int<C>("tag", &C::SetTag, &C::GetTag, kIntMin, kIntMax)
            .Int<C>("register", &C::SetRegister, &C::GetRegister, kIntMin, kIntMax)
            .Int<C>("registeraddr", &C::SetRegisterAddr, &C::GetRegisterAddr, 0, kIntMax)
            .Int<C>("defaultvalue", &C::SetDefaultValue, &C::GetDefaultValue, kIntMin, kIntMax)
            .Bool<C>("visible", &C::SetVisible, &C::IsOwnVisible)
            .Bool<C>("enabled", &C::SetEnabled, &C::IsEnabled)
            .Bool<C>("mouse", &C::SetMouseEnabled, &C::IsMouseEnabled)
            .Bool<C>("keyboard", &C::SetKeyboardEnabled, &C::IsKeyboardEnabled)
            .Int<C>("width", &C::SetFixedWidth, &C::GetFixedWidth, 0, kMaxLayoutValue)
            .Int<C>("height", &C::SetFixedHeight, &C::GetFixedHeight, 0, kMaxLayoutValue)
            .Int<C>("minwidth", &C::SetMinWidth, &C::GetMinWidth, 0, kMaxLayoutValue)
            .Int<C>("maxwidth", &C::SetMaxWidth, &C::GetMaxWidth, 0, kMaxLayoutValue)
            .Int<C>("minheight", &C::SetMinHeight, &C::GetMinHeight, 0, kMaxLayoutValue)
            .Int<C>("maxheight", &C::SetMaxHeight, &C::GetMaxHeight, 0, kMaxLayoutValue)
            .RectProp<C>("padding", &C::SetPadding, &C::GetPadding)
            .Bool<C>("float", &C::SetFloat, &C::IsFloat)
            .Custom<C>(
                "pos", PropType::Rect,
                [](C& c, std::string_view v) {
                    // Float position, and for floating controls their size.
                    auto r = ParseClampedRect(v, -kMaxLayoutValue, kMaxLayoutValue);
                    // pos sets both the float rectangle and the fixed size. Example: a rectangle
                    // of width 100 and height 50 also fixes the width at 100 and the height at 50.
                    // An inverted rectangle's negative size is clamped to 0.
                    if (!r) return false;
                    c.SetFloatPos(*r);
                    c.SetFixedWidth(std::clamp(r->Width(), 0, kMaxLayoutValue));
                    c.SetFixedHeight(std::clamp(r->Height(), 0, kMaxLayoutValue));
                    return true;
                },
                [](C& c) { return FormatRect(c.GetFloatPos()); })
            .ColorProp<C>("bkcolor", &C::SetBkColor, &C::GetBkColor)
            .ColorProp<C>("bkcolor1", &C::SetBkColor, &C::GetBkColor)
            .ImageProp<C>("bkimage", &C::SetBkImage)
            .ColorProp<C>("bordercolor", &C::SetBorderColor, &C::GetBorderColor)
            .ColorProp<C>("focusbordercolor", &C::SetFocusBorderColor, &C::GetFocusBorderColor)
            .Custom<C>(
                "bordersize", PropType::Other,
                [](C& c, std::string_view v) {
                    // A four-value rectangle is tried first, then a single integer applied to all
                    // sides.
                    if (auto r = ParseClampedRect(v, 0, kMaxLayoutValue)) {
                        c.SetBorderRect(*r);
                        return true;
                    }
                    if (auto n = ParseClampedInt(v, 0, kMaxLayoutValue)) {
                        c.SetBorderSize(*n);
                        return true;
                    }
                    return false;
                },
                [](C& c) { return FormatRect(c.GetBorderRect()); })
            .SizeProp<C>("borderround", &C::SetBorderRound, &C::GetBorderRound, 0, kMaxLayoutValue)
            .ColorProp<C>("textcolor", &C::SetTextColor, &C::GetTextColor)
            .ColorProp<C>("disabledtextcolor", &C::SetDisabledTextColor, &C::GetDisabledTextColor)
            .Int<C>("font", &C::SetFont, &C::GetFont, -1, kMaxLayoutValue)
            .RectProp<C>("textpadding", &C::SetTextPadding, &C::GetTextPadding)
            .Custom<C>("align", PropType::Choice,
                       [](C& c, std::string_view v) {
                           auto bits = AlignBits(v);
                           if (!bits) return false;
                           // The other horizontal alignment bits are cleared first, so the words
                           // replace one another instead of combining.
                           c.SetTextStyle((c.GetTextStyle() & ~(kTextCenter | kTextRight)) | *bits);
                           return true;
                       })
            .Custom<C>(
                "valign", PropType::Choice,
                [](C& c, std::string_view v) {
                    auto bits = VAlignBits(v);
                    if (!bits) return false;
                    c.SetTextStyle((c.GetTextStyle() & ~(kTextVCenter | kTextBottom)) | *bits);
                    return true;
                })
            .Custom<C>("endellipsis", PropType::Bool, [](C& c, std::string_view v) {
                auto b = ParseBool(v);
                if (!b) return false;
                unsigned s = c.GetTextStyle();
                // Only the ellipsis bit changes; the other style bits stay.
                c.SetTextStyle(*b ? (s | kTextEndEllipsis) : (s & ~kTextEndEllipsis));
                return true;
            });
        auto multiline = [](C& c, std::string_view v) {
            auto b = ParseBool(v);
            if (!b) return false;
            // Single-line and word-break are kept exclusive: true sets word break, false sets
            // single line, and the other bit is cleared each time.
            unsigned s = c.GetTextStyle() & ~(kTextSingleLine | kTextWordBreak);
            c.SetTextStyle(*b ? (s | kTextWordBreak) : (s | kTextSingleLine));
            return true;
        };
        // multiline and wordbreak are two names for the same setter.
        i.Custom<C>("multiline", PropType::Bool, multiline)
            .Custom<C>("wordbreak", PropType::Bool, multiline);
        return i;
    }();
    return info;
}

const ClassInfo& ControlUI::GetClassInfo() const {
    return StaticClassInfo();
}

std::vector<std::string> ControlUI::ApplyAttributeList(std::string_view list) {
    std::vector<std::string> rejected;
    bool ok = true;
    // Pairs read before a parse error are still applied; only the rest of the list is lost.
    for (const auto& [name, value] : SplitAttributeList(list, &ok)) {
        AttrResult r = ApplyAttribute(name, value);
        if (r == AttrResult::Unknown)
            rejected.push_back(name);
        else if (r == AttrResult::BadValue)
            rejected.push_back(name + "=\"" + value + "\" (unreadable value)");
    }
    // A parse error is reported once, as the last entry, after any rejected names.
    if (!ok) rejected.push_back("(unreadable attribute list)");
    return rejected;
}

void ControlUI::Invalidate() {
    // Nothing is repainted without a manager or while the control is effectively hidden.
    if (!manager_ || !IsVisible()) return;
    Rect r = pos_;
    // Clip to every container above so that scrolled-out parts are not repainted.
    for (ControlUI* p = parent_; p; p = p->parent_) {
        // Example: a child spanning y 0..300 inside a parent spanning 0..100 repaints only 0..100.
        // If the area becomes empty at any level, nothing is repainted.
        r = r.Intersect(p->pos_);
        if (r.IsEmpty()) return;
    }
    manager_->Invalidate(r);
}

void ControlUI::NeedParentUpdate() {
    // Asks for a relayout and repaints the control's current area; without a manager it does
    // nothing.
    if (manager_) {
        manager_->NeedUpdate();
        Invalidate();
    }
}

void ControlUI::NeedUpdate() {
    NeedParentUpdate();
}

void ControlUI::DoPaint(Painter& painter, const Rect& dirty) {
    if (!pos_.Intersects(dirty)) return;
    bool clip = borderRound_.cx > 0 && borderRound_.cy > 0;
    // With rounded corners every layer is clipped to the rounded rectangle. The layers are painted
    // in order, so the border lies on top.
    if (clip) painter.PushClip(pos_, borderRound_);
    PaintBkColor(painter);
    PaintBkImage(painter);
    PaintStatusImage(painter);
    PaintText(painter);
    PaintBorder(painter);
    if (clip) painter.PopClip();
}

void ControlUI::PaintBkColor(Painter& painter) {
    // A color whose top eight bits are zero is not painted.
    if ((bkColor_ >> 24) == 0) return;
    if (borderRound_.cx > 0 && borderRound_.cy > 0)
        painter.FillRoundRect(pos_, borderRound_, bkColor_);
    else
        painter.FillRect(pos_, bkColor_);
}

void ControlUI::PaintBkImage(Painter& painter) {
    if (!bkImage_.IsEmpty()) painter.DrawImage(pos_, bkImage_);
}

void ControlUI::PaintStatusImage(Painter&) {}

void ControlUI::PaintText(Painter&) {}

void ControlUI::PaintBorder(Painter& painter) {
    // The focus border color is used only while focused and only if its top eight bits are
    // non-zero; otherwise the normal border color is used.
    Color color = (focused_ && (focusBorderColor_ >> 24)) ? focusBorderColor_ : borderColor_;
    const Rect& b = borderRect_;
    if (b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0) return;
    // Equal sides are drawn as one outline of that thickness. Unequal sides are drawn as separate
    // strips inside pos_, which overlap at the corners.
    if (b.left == b.top && b.top == b.right && b.right == b.bottom) {
        if (borderRound_.cx > 0 && borderRound_.cy > 0)
            painter.DrawRoundRect(pos_, borderRound_, b.left, color);
        else
            painter.DrawRect(pos_, b.left, color);
        return;
    }
    if (b.left > 0) painter.FillRect({pos_.left, pos_.top, pos_.left + b.left, pos_.bottom}, color);
    if (b.top > 0) painter.FillRect({pos_.left, pos_.top, pos_.right, pos_.top + b.top}, color);
    if (b.right > 0)
        painter.FillRect({pos_.right - b.right, pos_.top, pos_.right, pos_.bottom}, color);
    if (b.bottom > 0)
        painter.FillRect({pos_.left, pos_.bottom - b.bottom, pos_.right, pos_.bottom}, color);
}

bool ControlUI::DrawImage(Painter& painter, const ImageAttr& image) {
    // An empty image draws nothing and answers false.
    if (image.IsEmpty()) return false;
    return painter.DrawImage(pos_, image);
}

void ControlUI::DoEvent(UiEvent& event) {
    switch (event.type) {
        // Focus changes only set the flag and repaint, and they never bubble.
        case EventType::SetFocus:
            focused_ = true;
            Invalidate();
            return;
        case EventType::KillFocus:
            focused_ = false;
            Invalidate();
            return;
        case EventType::MouseEnter:
        case EventType::MouseLeave:
        case EventType::SetCursor:
        case EventType::Timer:
            return;
        default:
            break;
    }
    // Mouse, wheel and keys this control does not handle go to its container.
    if (parent_) {
        // The parent gets a copy with itself as sender. Since ContainerUI::DoEvent also ends here,
        // an unhandled event climbs up to the root.
        UiEvent up = event;
        up.sender = parent_;
        parent_->DoEvent(up);
    }
}

bool ControlUI::Activate() {
    // The effective visibility of all ancestors counts, but only this control's own enabled state.
    return IsVisible() && IsEnabled();
}

void ControlUI::Notify(std::string_view type, uintptr_t wParam, intptr_t lParam) {
    // Without a manager the notification is dropped.
    if (manager_) manager_->SendNotify(this, type, wParam, lParam);
}

}  // namespace zmt::ui
