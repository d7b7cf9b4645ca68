#pragma once
// Box layouts: children stacked top to bottom (vertical) or left to right (horizontal).
// Fixed children take their fixed size; the rest share what is left equally, within their
// min/max sizes; the child padding separates neighbours and each child's padding is kept
// around it. A tab layout shows one child (the current page) in its whole inner rectangle.

#include "ui/ContainerUI.h"

namespace zmt::ui {

// What the vertical and horizontal layouts share: one line of children along an axis.
class BoxLayoutUI : public ContainerUI {
  protected:
    enum class Axis { Vertical, Horizontal };
    // Places the children along `axis` inside `rc` and updates the scroll range.
    void LayOutLine(const Rect& rc, bool needInvalidate, Axis axis);
    // Smallest extent across the line that stretching children get (the content width of a
    // list body comes from its header's columns); 0 = the inner rectangle's.
    int minAcross_ = 0;
};

class VerticalLayoutUI : public BoxLayoutUI {
    ZMT_UI_DECLARE_CLASS(VerticalLayoutUI)

  public:
    void SetPos(const Rect& rc, bool needInvalidate = true) override;
};

class HorizontalLayoutUI : public BoxLayoutUI {
    ZMT_UI_DECLARE_CLASS(HorizontalLayoutUI)

  public:
    void SetPos(const Rect& rc, bool needInvalidate = true) override;
};

class TabLayoutUI : public ContainerUI {
    ZMT_UI_DECLARE_CLASS(TabLayoutUI)

  public:
    ControlUI* Add(std::unique_ptr<ControlUI> control) override;
    ControlUI* AddAt(std::unique_ptr<ControlUI> control, int index) override;
    bool Remove(ControlUI* control) override;
    void RemoveAll() override;
    std::unique_ptr<ControlUI> Detach(ControlUI* control) override;

    int GetCurSel() const { return curSel_; }  // -1 when there are no pages
    // Shows page `index` and hides the others; sends "tabselect" (wParam new, lParam old).
    // False when the index is out of range; selecting the current page changes nothing.
    bool SelectItem(int index);
    bool SelectItem(ControlUI* page);

    void SetPos(const Rect& rc, bool needInvalidate = true) override;

  private:
    void ShowOnly(int index);
    int curSel_ = -1;
    int initSel_ = 0;  // "selectedid" before the pages exist
};

// Distributes `available` pixels over items along one axis: fixed sizes first, then equal
// shares of the rest for the stretching ones, clamped to their min/max with the excess
// handed on. Returns the sizes; used by the box layouts and exposed for tests.
struct AxisItem {
    int fixed = 0;  // 0 = stretches
    int min = 0;
    int max = 9999;
};
std::vector<int> DistributeAxis(const std::vector<AxisItem>& items, int available);

}  // namespace zmt::ui
