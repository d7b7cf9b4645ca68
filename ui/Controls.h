#pragma once
// The library's leaf controls: label (with markup), text, button, option, check box, edit,
// rich edit, progress bar and scroll bar. The combo box is in ui/ComboUI.h, the list in
// ui/ListUI.h, the tree in ui/TreeViewUI.h.

#include <string>

#include "ui/ContainerUI.h"

namespace zmt::ui {

// Labels show text and take no keyboard focus (a click on one takes the focus away from
// the control that had it).
class LabelUI : public ControlUI {
    ZMT_UI_DECLARE_CLASS(LabelUI)

  public:
    LabelUI();
    void PaintText(Painter& painter) override;
    Size EstimateSize(Size available) override;
    // A label as wide as its text (autocalcwidth) has its parent lay out anew when the
    // text changes.
    void SetText(std::string text) override;

    bool IsShowHtml() const { return showHtml_; }
    void SetShowHtml(bool show = true);
    // Auto width: the label asks for the width of its text (needs a painter at layout,
    // so the paint manager measures through its text measurer).
    bool IsAutoCalcWidth() const { return autoCalcWidth_; }
    void SetAutoCalcWidth(bool on);
    // The colour the text is drawn in now (state colours of buttons and options).
    virtual Color CurrentTextColor() const;

  private:
    bool showHtml_ = false;
    bool autoCalcWidth_ = false;

  protected:
    // A label of one line with a fixed size never gets less room than its text needs (so a
    // larger font widens buttons and heightens headings instead of cutting their text).
    // Edit boxes and wrapping texts keep their size.
    bool growWithText_ = true;
};

class TextUI : public LabelUI {
    ZMT_UI_DECLARE_CLASS(TextUI)

  public:
    TextUI();
};

// A label that reacts to the mouse: hot and pushed look, "click" on release inside.
class ButtonUI : public LabelUI {
    ZMT_UI_DECLARE_CLASS(ButtonUI)

  public:
    ButtonUI();
    unsigned GetControlFlags() const override;
    void DoEvent(UiEvent& event) override;
    bool Activate() override;
    void PaintBkColor(Painter& painter) override;
    void PaintBkImage(Painter& painter) override;
    void PaintStatusImage(Painter& painter) override;
    Color CurrentTextColor() const override;

    const ImageAttr& GetNormalImage() const { return normalImage_; }
    void SetNormalImage(std::string_view image);
    const ImageAttr& GetHotImage() const { return hotImage_; }
    void SetHotImage(std::string_view image);
    const ImageAttr& GetPushedImage() const { return pushedImage_; }
    void SetPushedImage(std::string_view image);
    const ImageAttr& GetFocusedImage() const { return focusedImage_; }
    void SetFocusedImage(std::string_view image);
    const ImageAttr& GetDisabledImage() const { return disabledImage_; }
    void SetDisabledImage(std::string_view image);
    Color GetHotTextColor() const { return hotTextColor_; }
    void SetHotTextColor(Color c);
    Color GetPushedTextColor() const { return pushedTextColor_; }
    void SetPushedTextColor(Color c);
    Color GetHotBkColor() const { return hotBkColor_; }
    void SetHotBkColor(Color c);

  protected:
    // The image of the button's state (normal, hot, pushed, focused, disabled), painted over
    // the state colour and under the icon.
    virtual void PaintStateImage(Painter& painter);
    ImageAttr normalImage_, hotImage_, pushedImage_, focusedImage_, disabledImage_;
    Color hotTextColor_ = 0, pushedTextColor_ = 0, hotBkColor_ = 0;
};

// A button with a selected state. In a group (the "group" attribute) exactly one option of
// the window's group is selected and clicking selects; without a group clicking toggles.
// A change of the selected state sends "selectchanged".
class OptionUI : public ButtonUI {
    ZMT_UI_DECLARE_CLASS(OptionUI)

  public:
    ~OptionUI() override;
    void SetManager(PaintManager* manager, ContainerUI* parent, bool init = true) override;
    bool Activate() override;
    Color CurrentTextColor() const override;

    const std::string& GetGroup() const { return group_; }
    void SetGroup(std::string group);
    bool IsSelected() const { return selected_; }
    // Changes the selected state; `notify` says whether "selectchanged" is sent.
    virtual void Selected(bool selected, bool notify = true);

    const ImageAttr& GetSelectedImage() const { return selectedImage_; }
    void SetSelectedImage(std::string_view image);
    const ImageAttr& GetSelectedHotImage() const { return selectedHotImage_; }
    void SetSelectedHotImage(std::string_view image);
    Color GetSelectedTextColor() const { return selectedTextColor_; }
    void SetSelectedTextColor(Color c);

  protected:
    void PaintStateImage(Painter& painter) override;
    std::string group_;
    bool selected_ = false;
    ImageAttr selectedImage_, selectedHotImage_;
    Color selectedTextColor_ = 0;
};

// An option without group that toggles; a change sends "selectchanged" then
// "checkedchanged".
class CheckBoxUI : public OptionUI {
    ZMT_UI_DECLARE_CLASS(CheckBoxUI)

  public:
    void Selected(bool selected, bool notify = true) override;
    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool check, bool notify = true) { Selected(check, notify); }
};

// A one-line text field. Typing inserts at the caret, Backspace/Delete remove a character,
// Left/Right/Home/End move the caret; every change sends "textchanged", Return sends
// "return", losing the focus sends "killfocus" (from the paint manager).
class EditUI : public LabelUI {
    ZMT_UI_DECLARE_CLASS(EditUI)

  public:
    EditUI();
    unsigned GetControlFlags() const override;
    void SetText(std::string text) override;
    void DoEvent(UiEvent& event) override;
    void PaintText(Painter& painter) override;

    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly = true);
    // Maximum length in code points; longer text is cut. Default 255.
    int GetMaxChar() const { return maxChar_; }
    void SetMaxChar(int maxChar);
    bool IsPasswordMode() const { return password_; }
    void SetPasswordMode(bool on);
    bool IsNumberOnly() const { return numberOnly_; }
    void SetNumberOnly(bool on);
    // Caret position in code points.
    int GetCaret() const { return caret_; }
    void SetCaret(int pos);
    // The selection runs from its anchor to the caret (code points); -1: no selection. The
    // box keeps it while it has the focus; losing the focus or a new text drops it.
    int GetSelectionAnchor() const { return anchor_; }
    void SetSelectionAnchor(int anchor);
    bool HasSelection() const { return anchor_ >= 0 && anchor_ != caret_; }
    // The selected text (all of it when nothing is selected).
    std::string GetSelectedText() const;
    // Removes the selected text (not in a read-only box); true when something was removed.
    bool DeleteSelection();
    // Text being composed in an input method, shown at the caret until it is committed.
    const std::string& GetComposition() const { return composition_; }
    void SetComposition(std::string text);

  protected:
    void InsertText(std::string_view text);
    int anchor_ = -1;
    std::string composition_;
    bool readOnly_ = false;
    bool password_ = false;
    bool numberOnly_ = false;
    int maxChar_ = 255;
    int caret_ = 0;
};

// A multi-line text field, usually read-only, that text is appended to.
class RichEditUI : public ControlUI {
    ZMT_UI_DECLARE_CLASS(RichEditUI)

  public:
    RichEditUI();
    unsigned GetControlFlags() const override;
    void DoEvent(UiEvent& event) override;
    void PaintText(Painter& painter) override;

    void AppendText(std::string_view text);
    int GetTextLength() const;  // code points
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly = true);
    bool IsWantReturn() const { return wantReturn_; }
    void SetWantReturn(bool on);
    int GetLimitText() const { return limitText_; }  // code points; older text is dropped
    void SetLimitText(int limit);

  private:
    void Trim();
    bool readOnly_ = false;
    bool wantReturn_ = true;
    int limitText_ = 1 << 20;
};

class ProgressUI : public LabelUI {
    ZMT_UI_DECLARE_CLASS(ProgressUI)

  public:
    ProgressUI();
    void PaintStatusImage(Painter& painter) override;

    bool IsHorizontal() const { return horizontal_; }
    void SetHorizontal(bool horizontal = true);
    int GetMinValue() const { return min_; }
    void SetMinValue(int min);
    int GetMaxValue() const { return max_; }
    void SetMaxValue(int max);
    int GetValue() const { return value_; }
    // Stored as given; drawn clamped into min..max.
    void SetValue(int value);
    const ImageAttr& GetForeImage() const { return foreImage_; }
    void SetForeImage(std::string_view image);
    Color GetForeColor() const { return foreColor_; }
    void SetForeColor(Color c);
    // The filled part of the control's rectangle for the current value.
    Rect FillRect() const;

  private:
    bool horizontal_ = true;
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    ImageAttr foreImage_;
    Color foreColor_ = 0;
};

// A scroll bar owned by a container: arrows at both ends, a thumb sized by the visible share
// of the content. Clicking an arrow scrolls a line, clicking the track a page, dragging the
// thumb scrolls to match.
class ScrollBarUI : public ControlUI {
    ZMT_UI_DECLARE_CLASS(ScrollBarUI)

  public:
    ScrollBarUI();
    void DoEvent(UiEvent& event) override;
    void DoPaint(Painter& painter, const Rect& dirty) override;
    void SetPos(const Rect& rc, bool needInvalidate = true) override;

    bool IsHorizontal() const { return horizontal_; }
    void SetHorizontal(bool horizontal = true);
    ContainerUI* GetOwner() const { return owner_; }
    void SetOwner(ContainerUI* owner) { owner_ = owner; }
    int GetScrollRange() const { return range_; }
    void SetScrollRange(int range);  // negative counts as 0; the position is clamped
    int GetScrollPos() const { return pos_value_; }
    void SetScrollPos(int pos);  // clamped to 0..range
    int GetLineSize() const { return lineSize_; }
    void SetLineSize(int size);
    // Parts of the bar, valid after SetPos.
    Rect Button1Rect() const;  // up / left arrow
    Rect Button2Rect() const;  // down / right arrow
    Rect ThumbRect() const;

  private:
    void ScrollOwnerTo(int pos);
    ContainerUI* owner_ = nullptr;  // the container that owns this bar
    bool horizontal_ = false;
    int range_ = 100;
    int pos_value_ = 0;
    int lineSize_ = 8;
    int dragStartPos_ = -1;
    Point dragStart_;
    ImageAttr thumbImage_, railImage_, button1Image_, button2Image_;
    Color thumbColor_ = 0xFFC0C0C0;
};

}  // namespace zmt::ui
