#pragma once
// A drop-down list. Its children are the items (usually list label elements); they are not
// laid out inside the combo but shown by the back end's drop-down when the combo is
// activated. Selecting an item sends "itemselect" (wParam new index, lParam old index) and
// the combo shows the item's text. The arrows, Home, End, a letter (the next item starting
// with it) and the wheel change the selection, with the drop-down open or not.

#include <functional>

#include "ui/ListUI.h"

namespace zmt::ui {

class ComboUI : public ContainerUI {
    ZMT_UI_DECLARE_CLASS(ComboUI)

  public:
    ComboUI();
    unsigned GetControlFlags() const override;

    ControlUI* Add(std::unique_ptr<ControlUI> control) override;
    ControlUI* AddAt(std::unique_ptr<ControlUI> control, int index) override;
    bool Remove(ControlUI* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;

    int GetCurSel() const { return curSel_; }
    // -1 clears the selection. False when out of range.
    bool SelectItem(int index, bool notify = true);
    // Selects item `index` (no notification), or, when it does not exist yet, as soon as it
    // is added.
    void SelectWhenAdded(int index);
    // The text of the selected item (empty without a selection).
    const std::string& GetText() const override;

    // Opening the drop-down: the back end installs a handler that shows the items; without
    // one, activation only sends "dropdown".
    static void SetDropDownHandler(std::function<void(ComboUI*)> handler);
    bool Activate() override;

    void SetPos(const Rect& rc, bool needInvalidate = true) override;
    void DoEvent(UiEvent& event) override;
    void PaintText(Painter& painter) override;
    void PaintStatusImage(Painter& painter) override;
    void DoPaint(Painter& painter, const Rect& dirty) override;

    const Rect& GetDropBoxSize() const { return dropBox_; }
    const ImageAttr& GetNormalImage() const { return normalImage_; }

    // Selects the next item whose text starts with the letter or digit `key` (a Key code);
    // false for any other key.
    bool SelectByInitial(int key);

  private:
    void Reindex();
    int curSel_ = -1;
    int pendingSel_ = -1;  // "selectedid" of an item not added yet
    Rect dropBox_{0, 0, 0, 150};
    ImageAttr normalImage_, hotImage_, pushedImage_, disabledImage_;
};

}  // namespace zmt::ui
