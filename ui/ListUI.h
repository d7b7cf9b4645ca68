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

class ListHeaderItemUI : public ButtonUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;
    bool IsDragable() const { return dragable_; }
    void SetDragable(bool on) { dragable_ = on; }
    int GetSepWidth() const { return sepWidth_; }

  private:
    bool dragable_ = false;
    int sepWidth_ = 0;
};

class ListHeaderUI : public HorizontalLayoutUI {
  public:
    ListHeaderUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    Size EstimateSize(Size available) override;
};

class ListBodyUI : public VerticalLayoutUI {
  public:
    explicit ListBodyUI(ListUI* owner);
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void SetScrollPos(Size pos) override;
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
  public:
    ListLabelElementUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void DoEvent(UiEvent& event) override;
    void DoPaint(Painter& painter, const Rect& dirty) override;
    Size EstimateSize(Size available) override;
    bool Activate() override;
};

// A row of controls. The base places its children side by side like a horizontal layout;
// row classes of the program override SetPos to place child i in column i of the owning
// list (GetOwner()->GetColumnRect(i)).
class ListContainerElementUI : public HorizontalLayoutUI, public ListItem {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void DoEvent(UiEvent& event) override;
    void DoPaint(Painter& painter, const Rect& dirty) override;
    bool Activate() override;
};

class ListUI : public VerticalLayoutUI {
  public:
    ListUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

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

    bool SetAttribute(std::string_view name, std::string_view value) override;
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

}  // namespace zmt::ui
