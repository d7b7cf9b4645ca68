#pragma once
// The base control: identity (name, class text, user data, tag), state (enabled, visible,
// focus), geometry (position, fixed and min/max sizes, padding, float), look (colours,
// images, border, text style), attributes set by name, and the register extension every
// control carries (a raw register value, a register address and a default value).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Geometry.h"
#include "ui/ImageAttr.h"
#include "ui/Painter.h"
#include "ui/PropertyTable.h"
#include "ui/UiEvent.h"

namespace zmt::ui {

class ContainerUI;
class PaintManager;

// Control flags (GetControlFlags).
inline constexpr unsigned kFlagTabStop = 1;     // takes part in Tab focus moves
inline constexpr unsigned kFlagSetCursor = 2;   // sets the pointer shape itself
inline constexpr unsigned kFlagWantReturn = 4;  // consumes the Return key

// Search flags of FindControl.
inline constexpr unsigned kFindAll = 0;
inline constexpr unsigned kFindVisible = 1;  // skip invisible controls and their subtrees
inline constexpr unsigned kFindEnabled = 2;  // skip disabled controls and their subtrees
inline constexpr unsigned kFindHitTest =
    4;  // only controls whose rectangle holds the point; mouse-enabled
inline constexpr unsigned kFindTopFirst =
    8;  // search children last-to-first (what is drawn on top first)
inline constexpr unsigned kFindMeFirst = 0x10;  // test the container before its children

class ControlUI {
  public:
    ControlUI();
    virtual ~ControlUI();
    ControlUI(const ControlUI&) = delete;
    ControlUI& operator=(const ControlUI&) = delete;

    // --- identity -----------------------------------------------------------------------
    // The class's entry of the property table (ui/PropertyTable.h).
    static const ClassInfo& StaticClassInfo();
    virtual const ClassInfo& GetClassInfo() const;
    // Class text, e.g. "ButtonUI": the property table's, unless a class answers its own.
    virtual std::string_view GetClass() const;
    // Interface lookup by name ("Control", "Container", "Button", ...): this object when it
    // offers that interface, else nullptr. The property table's interfaces by default.
    virtual void* GetInterface(std::string_view name);
    virtual unsigned GetControlFlags() const;

    const std::string& GetName() const { return name_; }
    void SetName(std::string name);
    virtual const std::string& GetText() const { return text_; }
    virtual void SetText(std::string text);
    const std::string& GetToolTip() const { return toolTip_; }
    void SetToolTip(std::string text);
    // What the control's tooltip must never cover, in client coordinates (a chart's cursor
    // box, which follows the pointer); nothing by default. The tooltip is placed beside it,
    // and goes away when the area moves under it.
    virtual std::optional<Rect> ToolTipKeepClear() const { return std::nullopt; }
    const std::string& GetUserData() const { return userData_; }
    void SetUserData(std::string data);
    intptr_t GetTag() const { return tag_; }
    void SetTag(intptr_t tag);
    // What a click on this control does, bound by the code that builds it: a window's
    // dispatch runs it instead of looking the command up by the control's name or place.
    using ClickHandler = std::function<void(ControlUI& sender)>;
    void SetClickHandler(ClickHandler handler);
    const ClickHandler& GetClickHandler() const { return clickHandler_; }

    // --- register extension -----------------------------------------------------------
    void SetRegister(int value);
    int GetRegister() const { return register_; }
    void SetRegisterAddr(unsigned addr);
    unsigned GetRegisterAddr() const { return registerAddr_; }
    void SetDefaultValue(int value);
    int GetDefaultValue() const { return defaultValue_; }

    // --- tree ---------------------------------------------------------------------------
    ContainerUI* GetParent() const { return parent_; }
    PaintManager* GetManager() const { return manager_; }
    // Called by the container that takes this control and by the paint manager that
    // attaches a tree: sets the manager and the parent on this control and its subtree.
    virtual void SetManager(PaintManager* manager, ContainerUI* parent, bool init = true);
    // Depth-first search of this subtree (this control included) for the first control
    // that `match` accepts, honouring FindFlag. `pt` is used with kFindHitTest.
    template <class Pred>
    ControlUI* FindControl(Pred&& match, unsigned flags, Point pt = {});
    virtual ControlUI* FindControlImpl(bool (*match)(ControlUI*, const void*), const void* ctx,
                                       unsigned flags, Point pt);

    // --- state --------------------------------------------------------------------------
    bool IsVisible() const;  // visible itself and inside a visible container
    bool IsOwnVisible() const { return visible_; }
    virtual void SetVisible(bool visible = true);
    // Visibility as set by the container (a tab layout hides its other pages).
    void SetInternVisible(bool visible);
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled = true);
    bool IsMouseEnabled() const { return mouseEnabled_; }
    void SetMouseEnabled(bool enabled = true);
    bool IsKeyboardEnabled() const { return keyboardEnabled_; }
    void SetKeyboardEnabled(bool enabled = true);
    bool IsFocused() const { return focused_; }
    void SetFocus();  // asks the paint manager to focus this control
    bool IsHot() const { return hot_; }
    bool IsPushed() const { return pushed_; }

    // --- geometry -----------------------------------------------------------------------
    const Rect& GetPos() const { return pos_; }
    // Places the control; containers lay their children out here.
    virtual void SetPos(const Rect& rc, bool needInvalidate = true);
    // Moves the control (and its subtree) by (dx, dy) without a new layout.
    virtual void Move(int dx, int dy, bool needInvalidate = true);
    int GetWidth() const { return pos_.Width(); }
    int GetHeight() const { return pos_.Height(); }
    int GetFixedWidth() const { return fixedWidth_; }  // 0 = stretches
    void SetFixedWidth(int cx);
    int GetFixedHeight() const { return fixedHeight_; }
    void SetFixedHeight(int cy);
    int GetMinWidth() const { return minWidth_; }
    void SetMinWidth(int cx);
    int GetMaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int cx);
    int GetMinHeight() const { return minHeight_; }
    void SetMinHeight(int cy);
    int GetMaxHeight() const { return maxHeight_; }
    void SetMaxHeight(int cy);
    // Space kept free around the control inside its container's layout (l, t, r, b).
    const Rect& GetPadding() const { return padding_; }
    void SetPadding(const Rect& padding);
    // A floating control ignores the layout flow: it sits at GetFloatPos relative to its
    // container's top-left corner.
    bool IsFloat() const { return float_; }
    void SetFloat(bool isFloat = true);
    const Rect& GetFloatPos() const { return floatPos_; }
    void SetFloatPos(const Rect& rc);
    // The size the control asks for in a layout with `available` room; 0 in a dimension
    // means "stretch". The base answers the fixed size.
    virtual Size EstimateSize(Size available);
    // Clamps `cx`/`cy` into the min/max sizes.
    int ClampWidth(int cx) const;
    int ClampHeight(int cy) const;

    // --- look ---------------------------------------------------------------------------
    Color GetBkColor() const { return bkColor_; }
    void SetBkColor(Color c);
    const ImageAttr& GetBkImage() const { return bkImage_; }
    void SetBkImage(std::string_view image);  // image attribute text (see ImageAttr)
    Color GetBorderColor() const { return borderColor_; }
    void SetBorderColor(Color c);
    Color GetFocusBorderColor() const { return focusBorderColor_; }
    void SetFocusBorderColor(Color c);
    // Border widths per side (l, t, r, b); SetBorderSize(n) sets all four.
    const Rect& GetBorderRect() const { return borderRect_; }
    void SetBorderSize(int size);
    void SetBorderRect(const Rect& sizes);
    Size GetBorderRound() const { return borderRound_; }
    void SetBorderRound(Size round);
    Color GetTextColor() const { return textColor_; }
    void SetTextColor(Color c);
    Color GetDisabledTextColor() const { return disabledTextColor_; }
    void SetDisabledTextColor(Color c);
    int GetFont() const { return font_; }  // kDefaultFontId = the window's default
    void SetFont(int fontId);
    unsigned GetTextStyle() const { return textStyle_; }
    void SetTextStyle(unsigned style);
    const Rect& GetTextPadding() const { return textPadding_; }
    void SetTextPadding(const Rect& rc);

    // --- attributes ---------------------------------------------------------------------
    // Sets one attribute by its layout-file name. False when the control does not know the
    // attribute (the value is then ignored); a value it cannot read leaves the old value.
    // The base sets the attributes of the property table; classes register theirs there
    // rather than overriding this.
    virtual bool SetAttribute(std::string_view name, std::string_view value);
    enum class AttrResult { Ok, Unknown, BadValue };
    // Sets one attribute the way the layout builder does: through the property table, or the
    // class's own SetAttribute for names the table does not hold. Tells an unknown name from
    // a value that could not be read.
    AttrResult ApplyAttribute(std::string_view name, std::string_view value);
    // The current value of attribute `name` as text; nullopt when it cannot be read back.
    std::optional<std::string> GetAttribute(std::string_view name);
    // Applies a list `name="value" name='value' ...` in order. Returns the names it did not
    // know (or could not read).
    std::vector<std::string> ApplyAttributeList(std::string_view list);

    // --- painting, events ---------------------------------------------------------------
    // Marks the control's rectangle for repaint.
    void Invalidate();
    // Asks for a new layout of the window (size or visibility changed).
    void NeedParentUpdate();
    void NeedUpdate();
    // Paints the control clipped to `dirty`. The base paints background colour, background
    // image, status images, text and border, in that order (the Paint* hooks below).
    virtual void DoPaint(Painter& painter, const Rect& dirty);
    virtual void PaintBkColor(Painter& painter);
    virtual void PaintBkImage(Painter& painter);
    virtual void PaintStatusImage(Painter& painter);
    virtual void PaintText(Painter& painter);
    virtual void PaintBorder(Painter& painter);
    // Draws an image attribute; false when the painter could not load it.
    bool DrawImage(Painter& painter, const ImageAttr& image);

    // Handles one event. The base handles focus, hot tracking, cursor and timer events
    // and passes mouse, wheel and key events it does not handle up to its parent.
    virtual void DoEvent(UiEvent& event);
    // Called once when the control joins a window (after its subtree got the manager).
    virtual void DoInit() {}
    // The control's default action (a button's click). False when disabled or hidden.
    virtual bool Activate();

    // Sends a notification from this control through the paint manager (nothing without one).
    void Notify(std::string_view type, uintptr_t wParam = 0, intptr_t lParam = 0);

  protected:
    // Hot and pushed flags are driven by the paint manager and by DoEvent.
    void SetHot(bool hot);
    void SetPushed(bool pushed);
    friend class PaintManager;

    PaintManager* manager_ = nullptr;
    ContainerUI* parent_ = nullptr;  // the owning container; nullptr for a root
    Rect pos_;

  private:
    std::string name_;
    std::string text_;
    std::string toolTip_;
    std::string userData_;
    intptr_t tag_ = 0;
    ClickHandler clickHandler_;

    int register_ = 0;
    unsigned registerAddr_ = 0;
    int defaultValue_ = 0;

    bool visible_ = true;
    bool internVisible_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    bool keyboardEnabled_ = true;
    bool focused_ = false;
    bool hot_ = false;
    bool pushed_ = false;
    bool float_ = false;

    int fixedWidth_ = 0;
    int fixedHeight_ = 0;
    int minWidth_ = 0;
    int maxWidth_ = 9999;
    int minHeight_ = 0;
    int maxHeight_ = 9999;
    Rect padding_;
    Rect floatPos_;

    Color bkColor_ = 0;
    ImageAttr bkImage_;
    Color borderColor_ = 0;
    Color focusBorderColor_ = 0;
    Rect borderRect_;
    Size borderRound_;
    Color textColor_ = 0;
    Color disabledTextColor_ = 0;
    int font_ = kDefaultFontId;
    unsigned textStyle_ = kTextLeft | kTextVCenter | kTextSingleLine;
    Rect textPadding_;

    friend class ContainerUI;
};

template <class Pred>
ControlUI* ControlUI::FindControl(Pred&& match, unsigned flags, Point pt) {
    using P = std::remove_reference_t<Pred>;
    return FindControlImpl(
        [](ControlUI* c, const void* ctx) {
            return static_cast<bool>((*static_cast<const P*>(ctx))(c));
        },
        &match, flags, pt);
}

// Splits an attribute list `a="x" b='y'` into (name, value) pairs. Stops at text it cannot
// read; `ok` tells whether all of the text was read.
std::vector<std::pair<std::string, std::string>> SplitAttributeList(std::string_view list,
                                                                    bool* ok = nullptr);

// Case-insensitive ASCII comparison of class and element names.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace zmt::ui
