#pragma once
// The list: a header with one column per header item, and a scrolling body of elements.
// Elements are label elements (one text) or container elements (rows of controls laid out
// in the header's columns). Clicking an element selects it ("itemselect" with wParam = new
// index, lParam = old index, then "itemclick"); a double click or Return sends
// "itemactivate"; Up/Down/Home/End move the selection.

#include <vector>

#include "ui/Controls.h"
#include "ui/Layouts.h"

namespace zmt::ui {

class ListUI;

// One column of the header. Its right edge (the separator, at least kGripWidth pixels wide)
// can be dragged to change the column's width, down to its minimum width (minwidth, else
// kMinColumnWidth).
class ListHeaderItemUI : public ButtonUI {
    ZMT_UI_DECLARE_CLASS(ListHeaderItemUI)

  public:
    static constexpr int kGripWidth = 5;
    static constexpr int kMinColumnWidth = 16;
    void DoEvent(UiEvent& event) override;
    bool IsDragging() const { return dragStartX_ >= 0; }
    bool IsDragable() const { return dragable_; }
    void SetDragable(bool on) { dragable_ = on; }
    int GetSepWidth() const { return sepWidth_; }
    void SetSepWidth(int width) { sepWidth_ = width; }
    // The width the column had before its first fit to its texts (ListUI::FitColumnsToText);
    // 0 until then.
    int GetBaseWidth() const { return baseWidth_; }
    void SetBaseWidth(int width) { baseWidth_ = width; }

  private:
    bool InGrip(Point pt) const;
    bool dragable_ = true;
    int baseWidth_ = 0;
    int sepWidth_ = 0;
    int dragStartX_ = -1;  // pointer x where a drag of the separator began; -1 = none
    int dragStartWidth_ = 0;
};

class ListHeaderUI : public HorizontalLayoutUI {
    ZMT_UI_DECLARE_CLASS(ListHeaderUI)

  public:
    ListHeaderUI();
    Size EstimateSize(Size available) override;
};

class ListBodyUI : public VerticalLayoutUI {
    ZMT_UI_DECLARE_CLASS(ListBodyUI)

  public:
    explicit ListBodyUI(ListUI* owner);
    // Horizontal scrolling moves the owner's header with the rows.
    void SetScrollPos(Size pos) override;
    // Rows are at least as wide as the header's columns.
    void SetPos(const Rect& rc, bool needInvalidate = true) override;
    ListUI* GetOwner() const { return owner_; }

  private:
    ListUI* owner_;  // the list that owns this body
};

// What every list element offers to its list.
class ListItem {
  public:
    virtual ~ListItem() = default;
    ListUI* GetOwner() const { return owner_; }
    void SetOwner(ListUI* owner) { owner_ = owner; }
    int GetIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    bool IsSelected() const { return selected_; }
    // Changes the look only; the list keeps the selection (ListUI::SelectItem).
    void SetSelectedState(bool selected) { selected_ = selected; }
    bool IsExpanded() const { return expanded_; }
    virtual bool Expand(bool expand) {
        expanded_ = expand;
        return true;
    }

  protected:
    ListUI* owner_ = nullptr;  // the list this element is in; nullptr outside a list
    int index_ = -1;
    bool selected_ = false;
    bool expanded_ = false;
};

// An element that shows one text (the combo's items are these too).
class ListLabelElementUI : public LabelUI, public ListItem {
    ZMT_UI_DECLARE_CLASS(ListLabelElementUI)

  public:
    ListLabelElementUI();
    void DoEvent(UiEvent& event) override;
    void DoPaint(Painter& painter, const Rect& dirty) override;
    Size EstimateSize(Size available) override;
    bool Activate() override;
};

// A row of controls. In a list whose header has columns, child i sits in column i (see
// PlaceInColumns); otherwise the children sit side by side like a horizontal layout.
class ListContainerElementUI : public HorizontalLayoutUI, public ListItem {
    ZMT_UI_DECLARE_CLASS(ListContainerElementUI)

  public:
    void SetPos(const Rect& rc, bool needInvalidate = true) override;
    // What to do with a child that is neither a button, check box, option, edit, combo nor
    // label.
    enum class OtherChildren { FillColumn, LeaveAlone };
    // Places child i in column i of the owning list: buttons, check boxes, options, edits
    // and combos at their fixed size, centred in the column and in the row (offsets halved
    // with integer division); labels at their fixed height, centred vertically, from the
    // column's left edge + 5 to its right edge - 5; other children as `others` says. Children
    // beyond the last column are not placed. Row classes of the program call it from their
    // own SetPos.
    void PlaceInColumns(OtherChildren others = OtherChildren::FillColumn);
    void DoEvent(UiEvent& event) override;
    void DoPaint(Painter& painter, const Rect& dirty) override;
    bool Activate() override;
};

class ListUI : public VerticalLayoutUI {
    ZMT_UI_DECLARE_CLASS(ListUI)

  public:
    ListUI();

    ListHeaderUI* GetHeader() const { return header_; }
    ListBodyUI* GetList() const { return body_; }

    // A ListHeader element replaces the header, a ListHeaderItem joins the header; anything
    // else becomes an element of the body. Counts, indices and removal below are those of
    // the body's elements.
    ControlUI* Add(std::unique_ptr<ControlUI> control) override;
    ControlUI* AddAt(std::unique_ptr<ControlUI> control, int index) override;
    bool Remove(ControlUI* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;
    std::unique_ptr<ControlUI> Detach(ControlUI* control) override;
    int GetCount() const override;
    ControlUI* GetItemAt(int index) const override;
    int GetItemIndex(ControlUI* control) const override;
    bool SetItemIndex(ControlUI* control, int index) override;

    // Selection. SelectItem sends "itemselect" when the selection changes; -1 clears it.
    // False for an index out of range.
    int GetCurSel() const { return curSel_; }
    bool SelectItem(int index, bool notify = true);
    // Applies to the elements (they live in the body).
    void SetDelayedDestroy(bool delayed) override;
    void EnsureVisible(int index);

    // Columns: the rectangles of the header items as last laid out, with the rows' top and
    // bottom; a row asks for column i when it lays itself out. Columns of hidden headers
    // still count (the header keeps its widths).
    int GetColumnCount() const;
    Rect GetColumnRect(int column) const;
    // Width the header's columns need (fixed widths, minimum widths of stretching columns,
    // paddings, gaps and the header's inset); the rows are at least this wide.
    int GetColumnsWidth() const;
    // Widens each column of fixed width that holds text so that the header's text, the
    // text of every shown label in that column of the rows and every shown button, edit
    // or combo of fixed width fit in the current fonts; a
    // column never becomes narrower than its width before the first fit, nor wider than
    // kMaxFittedColumn. When `growList` is set, a list of fixed width grows (and shrinks
    // back) by what its columns grew. Call it after the rows' texts or the fonts changed.
    // Answers how many pixels the columns grew in all over their first widths.
    static constexpr int kMaxFittedColumn = 480;
    int FitColumnsToText(bool growList = false);

    Size GetScrollPos() const override;
    Size GetScrollRange() const override;
    void SetScrollPos(Size pos) override;
    void LineUp() override;
    void LineDown() override;
    void PageUp() override;
    void PageDown() override;
    void HomeUp() override;
    void EndDown() override;
    void EnableScrollBar(bool vertical = true, bool horizontal = false) override;
    // The bars are the body's.
    ScrollBarUI* GetVerticalScrollBar() const override;
    ScrollBarUI* GetHorizontalScrollBar() const override;

    void DoEvent(UiEvent& event) override;
    void SetPos(const Rect& rc, bool needInvalidate = true) override;

    // Look of the elements (the "item..." attributes).
    Color GetItemTextColor() const { return itemTextColor_; }
    Color GetItemBkColor() const { return itemBkColor_; }
    Color GetSelectedItemBkColor() const { return selectedItemBkColor_; }
    Color GetSelectedItemTextColor() const { return selectedItemTextColor_; }
    Color GetHotItemBkColor() const { return hotItemBkColor_; }
    Color GetLineColor() const { return lineColor_; }
    int GetItemFont() const { return itemFont_; }
    unsigned GetItemTextStyle() const { return itemTextStyle_; }
    const Rect& GetItemTextPadding() const { return itemTextPadding_; }

    // Keeps indices and owners of the elements in step after a change of the body.
    void Reindex();

  private:
    ListHeaderUI* header_ = nullptr;  // child 0, owned by this list
    ListBodyUI* body_ = nullptr;      // child 1, owned by this list
    int curSel_ = -1;
    int baseListWidth_ = -1;  // the list's fixed width before its first growing fit
    Color itemTextColor_ = 0xFF000000;
    Color itemBkColor_ = 0;
    Color selectedItemBkColor_ = 0xFFC1E3FF;
    Color selectedItemTextColor_ = 0xFF000000;
    Color hotItemBkColor_ = 0xFFE9F5FF;
    Color lineColor_ = 0;
    int itemFont_ = kDefaultFontId;
    unsigned itemTextStyle_ = kTextLeft | kTextVCenter | kTextSingleLine;
    Rect itemTextPadding_{4, 0, 4, 0};
};

// Finds the list that `control` belongs to by walking its parents; nullptr when none.
ListUI* OwningList(ControlUI* control);

// Fits the columns of every list in the tree under `root` to their texts (see
// ListUI::FitColumnsToText), after the fonts changed.
void FitListsToText(ControlUI& root);

}  // namespace zmt::ui
