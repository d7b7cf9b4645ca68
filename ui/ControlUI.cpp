#include "ui/ControlUI.h"

#include <cctype>

#include "ui/ContainerUI.h"
#include "ui/PaintManager.h"
#include "ui/UiThread.h"

namespace zmt::ui {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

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
        if (name.empty() || i >= list.size() || list[i] != '=') {
            if (ok) *ok = false;
            break;
        }
        ++i;
        while (i < list.size() && space(i)) ++i;
        if (i >= list.size() || (list[i] != '"' && list[i] != '\'')) {
            if (ok) *ok = false;
            break;
        }
        char quote = list[i++];
        size_t valueStart = i;
        while (i < list.size() && list[i] != quote) ++i;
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
    if (manager_) manager_->ReapObjects(this);
}

std::string_view ControlUI::GetClass() const {
    return "ControlUI";
}

void* ControlUI::GetInterface(std::string_view name) {
    if (name == "Control") return this;
    return nullptr;
}

unsigned ControlUI::GetControlFlags() const {
    return 0;
}

void ControlUI::SetName(std::string name) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    name_ = std::move(name);
}

void ControlUI::SetText(std::string text) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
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
    bool joined = manager != nullptr && manager_ != manager;
    manager_ = manager;
    parent_ = parent;
    if (joined && init) DoInit();
}

ControlUI* ControlUI::FindControlImpl(bool (*match)(ControlUI*, const void*), const void* ctx,
                                      unsigned flags, Point pt) {
    if ((flags & kFindVisible) && !IsVisible()) return nullptr;
    if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
    if ((flags & kFindHitTest) && (!mouseEnabled_ || !pos_.Contains(pt))) return nullptr;
    return match(this, ctx) ? this : nullptr;
}

bool ControlUI::IsVisible() const {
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
    if (IsVisible() != wasVisible) NeedParentUpdate();
}

void ControlUI::SetInternVisible(bool visible) {
    internVisible_ = visible;
    if (!visible && focused_ && manager_) manager_->SetFocus(nullptr);
}

void ControlUI::SetEnabled(bool enabled) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (enabled_ == enabled) return;
    enabled_ = enabled;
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
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    if (r == pos_) return;
    if (needInvalidate) Invalidate();
    pos_ = r;
    if (needInvalidate) Invalidate();
}

void ControlUI::Move(int dx, int dy, bool needInvalidate) {
    if (dx == 0 && dy == 0) return;
    if (needInvalidate) Invalidate();
    pos_ = pos_.Offset(dx, dy);
    if (needInvalidate) Invalidate();
}

void ControlUI::SetFixedWidth(int cx) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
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
    return {fixedWidth_, fixedHeight_};
}

int ControlUI::ClampWidth(int cx) const {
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
    auto setRect = [&](auto setter) {
        if (auto r = ParseRect(value)) (this->*setter)(*r);
        return true;
    };
    auto setInt = [&](auto setter) {
        if (auto v = ParseInt(value)) (this->*setter)(*v);
        return true;
    };
    auto setColor = [&](auto setter) {
        if (auto c = ParseColor(value)) (this->*setter)(*c);
        return true;
    };
    auto setBool = [&](auto setter) {
        if (auto b = ParseBool(value)) (this->*setter)(*b);
        return true;
    };
    if (name == "name")
        SetName(std::string(value));
    else if (name == "text")
        SetText(std::string(value));
    else if (name == "tooltip")
        SetToolTip(std::string(value));
    else if (name == "userdata")
        SetUserData(std::string(value));
    else if (name == "tag") {
        if (auto v = ParseInt(value)) SetTag(*v);
    } else if (name == "register")
        return setInt(&ControlUI::SetRegister);
    else if (name == "registeraddr") {
        if (auto v = ParseInt(value); v && *v >= 0) SetRegisterAddr(static_cast<unsigned>(*v));
    } else if (name == "defaultvalue")
        return setInt(&ControlUI::SetDefaultValue);
    else if (name == "visible")
        return setBool(&ControlUI::SetVisible);
    else if (name == "enabled")
        return setBool(&ControlUI::SetEnabled);
    else if (name == "mouse")
        return setBool(&ControlUI::SetMouseEnabled);
    else if (name == "keyboard")
        return setBool(&ControlUI::SetKeyboardEnabled);
    else if (name == "pos") {
        // Float position, and for floating controls their size.
        if (auto r = ParseRect(value)) {
            SetFloatPos(*r);
            SetFixedWidth(std::max(0, r->Width()));
            SetFixedHeight(std::max(0, r->Height()));
        }
    } else if (name == "float")
        return setBool(&ControlUI::SetFloat);
    else if (name == "padding")
        return setRect(&ControlUI::SetPadding);
    else if (name == "width")
        return setInt(&ControlUI::SetFixedWidth);
    else if (name == "height")
        return setInt(&ControlUI::SetFixedHeight);
    else if (name == "minwidth")
        return setInt(&ControlUI::SetMinWidth);
    else if (name == "maxwidth")
        return setInt(&ControlUI::SetMaxWidth);
    else if (name == "minheight")
        return setInt(&ControlUI::SetMinHeight);
    else if (name == "maxheight")
        return setInt(&ControlUI::SetMaxHeight);
    else if (name == "bkcolor" || name == "bkcolor1")
        return setColor(&ControlUI::SetBkColor);
    else if (name == "bkimage")
        SetBkImage(value);
    else if (name == "bordercolor")
        return setColor(&ControlUI::SetBorderColor);
    else if (name == "focusbordercolor")
        return setColor(&ControlUI::SetFocusBorderColor);
    else if (name == "bordersize") {
        if (auto r = ParseRect(value))
            SetBorderRect(*r);
        else if (auto v = ParseInt(value))
            SetBorderSize(*v);
    } else if (name == "borderround") {
        if (auto s = ParseSize(value)) SetBorderRound(*s);
    } else if (name == "textcolor")
        return setColor(&ControlUI::SetTextColor);
    else if (name == "disabledtextcolor")
        return setColor(&ControlUI::SetDisabledTextColor);
    else if (name == "font")
        return setInt(&ControlUI::SetFont);
    else if (name == "textpadding")
        return setRect(&ControlUI::SetTextPadding);
    else if (name == "align") {
        unsigned style = textStyle_ & ~(kTextLeft | kTextCenter | kTextRight);
        if (value == "left")
            style |= kTextLeft;
        else if (value == "center")
            style |= kTextCenter;
        else if (value == "right")
            style |= kTextRight;
        else
            return true;
        SetTextStyle(style);
    } else if (name == "valign") {
        unsigned style = textStyle_ & ~(kTextTop | kTextVCenter | kTextBottom);
        if (value == "top")
            style |= kTextTop;
        else if (value == "vcenter" || value == "center")
            style |= kTextVCenter;
        else if (value == "bottom")
            style |= kTextBottom;
        else
            return true;
        SetTextStyle(style);
    } else if (name == "endellipsis") {
        if (auto b = ParseBool(value))
            SetTextStyle(*b ? (textStyle_ | kTextEndEllipsis) : (textStyle_ & ~kTextEndEllipsis));
    } else if (name == "multiline" || name == "wordbreak") {
        if (auto b = ParseBool(value)) {
            unsigned s = textStyle_ & ~(kTextSingleLine | kTextWordBreak);
            SetTextStyle(*b ? (s | kTextWordBreak) : (s | kTextSingleLine));
        }
    } else
        return false;
    return true;
}

std::vector<std::string> ControlUI::ApplyAttributeList(std::string_view list) {
    std::vector<std::string> rejected;
    bool ok = true;
    for (const auto& [name, value] : SplitAttributeList(list, &ok))
        if (!SetAttribute(name, value)) rejected.push_back(name);
    if (!ok) rejected.push_back("(unreadable attribute list)");
    return rejected;
}

void ControlUI::Invalidate() {
    if (!manager_ || !IsVisible()) return;
    Rect r = pos_;
    // Clip to every container above so that scrolled-out parts are not repainted.
    for (ControlUI* p = parent_; p; p = p->parent_) {
        r = r.Intersect(p->pos_);
        if (r.IsEmpty()) return;
    }
    manager_->Invalidate(r);
}

void ControlUI::NeedParentUpdate() {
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
    if (clip) painter.PushClip(pos_, borderRound_);
    PaintBkColor(painter);
    PaintBkImage(painter);
    PaintStatusImage(painter);
    PaintText(painter);
    PaintBorder(painter);
    if (clip) painter.PopClip();
}

void ControlUI::PaintBkColor(Painter& painter) {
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
    Color color = (focused_ && (focusBorderColor_ >> 24)) ? focusBorderColor_ : borderColor_;
    const Rect& b = borderRect_;
    if (b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0) return;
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
    if (image.IsEmpty()) return false;
    return painter.DrawImage(pos_, image);
}

void ControlUI::DoEvent(UiEvent& event) {
    switch (event.type) {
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
        UiEvent up = event;
        up.sender = parent_;
        parent_->DoEvent(up);
    }
}

bool ControlUI::Activate() {
    return IsVisible() && IsEnabled();
}

void ControlUI::Notify(std::string_view type, uintptr_t wParam, intptr_t lParam) {
    if (manager_) manager_->SendNotify(this, type, wParam, lParam);
}

}  // namespace zmt::ui
