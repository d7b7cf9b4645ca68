#pragma once
// A control that owns and lays out children. The plain container places every child in its
// inner rectangle (the own rectangle less the inset) at the child's fixed size, or stretched
// where it has none; the layouts derive from it. It scrolls its content when it has scroll
// bars, and hands removed children to the paint manager for delayed destruction unless that
// is switched off.

#include <memory>
#include <vector>

#include "ui/ControlUI.h"

namespace zmt::ui {

class ScrollBarUI;

class ContainerUI : public ControlUI {
    ZMT_UI_DECLARE_CLASS(ContainerUI)

  public:
    ContainerUI();
    ~ContainerUI() override;

    // --- children -----------------------------------------------------------------------
    // Appends `control`; answers the added control, or nullptr when there was none.
    virtual ControlUI* Add(std::unique_ptr<ControlUI> control);
    // Inserts at `index` (0..count); nullptr when the index is out of range.
    virtual ControlUI* AddAt(std::unique_ptr<ControlUI> control, int index);
    // Removes and destroys `control` (delayed, see SetDelayedDestroy). False when it is not
    // a child of this container.
    virtual bool Remove(ControlUI* control);
    virtual bool RemoveAt(int index);
    virtual void RemoveAll();
    // Takes `control` out without destroying it; the caller owns it then.
    virtual std::unique_ptr<ControlUI> Detach(ControlUI* control);
    virtual int GetCount() const;
    virtual ControlUI* GetItemAt(int index) const;       // nullptr when out of range
    virtual int GetItemIndex(ControlUI* control) const;  // -1 when not a child
    virtual bool SetItemIndex(ControlUI* control, int index);

    // When on (the default), removed children are destroyed by the paint manager on its next
    // turn, so a child may remove itself from inside its own event or notification. When off,
    // or without a paint manager, they are destroyed at once.
    bool IsDelayedDestroy() const { return delayedDestroy_; }
    virtual void SetDelayedDestroy(bool delayed);
    bool IsMouseChildEnabled() const { return mouseChildEnabled_; }
    void SetMouseChildEnabled(bool enabled = true);

    // --- layout -------------------------------------------------------------------------
    const Rect& GetInset() const { return inset_; }
    void SetInset(const Rect& inset);
    int GetChildPadding() const { return childPadding_; }  // gap between children
    void SetChildPadding(int padding);
    void SetPos(const Rect& rc, bool needInvalidate = true) override;
    void Move(int dx, int dy, bool needInvalidate = true) override;
    void SetVisible(bool visible = true) override;
    void SetEnabled(bool enabled = true) override;
    void SetManager(PaintManager* manager, ContainerUI* parent, bool init = true) override;
    ControlUI* FindControlImpl(bool (*match)(ControlUI*, const void*), const void* ctx,
                               unsigned flags, Point pt) override;

    // --- scrolling ----------------------------------------------------------------------
    // Scroll position and range in pixels (cx horizontal, cy vertical). The position is
    // always clamped to 0..range.
    virtual Size GetScrollPos() const;
    virtual Size GetScrollRange() const;
    virtual void SetScrollPos(Size pos);
    virtual void LineUp();
    virtual void LineDown();
    virtual void PageUp();
    virtual void PageDown();
    virtual void HomeUp();
    virtual void EndDown();
    virtual void LineLeft();
    virtual void LineRight();
    virtual void PageLeft();
    virtual void PageRight();
    virtual void HomeLeft();
    virtual void EndRight();
    // Creates or removes the scroll bars.
    virtual void EnableScrollBar(bool vertical = true, bool horizontal = false);
    virtual ScrollBarUI* GetVerticalScrollBar() const { return vScroll_.get(); }
    virtual ScrollBarUI* GetHorizontalScrollBar() const { return hScroll_.get(); }
    // Line step of the scroll keys and the wheel; 0 = the default font's height + 8.
    int GetScrollLineSize() const { return scrollLine_; }
    void SetScrollLineSize(int size) { scrollLine_ = size; }

    void DoPaint(Painter& painter, const Rect& dirty) override;
    void DoEvent(UiEvent& event) override;

  protected:
    // Shows, hides and sizes the scroll bars for content of (cxRequired, cyRequired) in the
    // box `rc` (the inner rectangle), updates the ranges and clamps the positions.
    virtual void ProcessScrollBar(const Rect& rc, int cxRequired, int cyRequired);
    // The inner rectangle: own rectangle less inset and visible scroll bars.
    Rect InnerRect() const;
    // Places a floating child relative to this container's top-left corner.
    void SetFloatPos(ControlUI* child);
    // Default line step (font height + 8, or 8 without a paint manager).
    int LineStep() const;
    int VScrollWidth() const;
    int HScrollHeight() const;

    std::vector<std::unique_ptr<ControlUI>> items_;

  private:
    void ReleaseChild(std::unique_ptr<ControlUI> child);

    Rect inset_;
    int childPadding_ = 0;
    bool delayedDestroy_ = true;
    bool mouseChildEnabled_ = true;
    int scrollLine_ = 0;
    std::unique_ptr<ScrollBarUI> vScroll_;
    std::unique_ptr<ScrollBarUI> hScroll_;
};

}  // namespace zmt::ui
