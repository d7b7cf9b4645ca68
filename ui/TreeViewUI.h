#pragma once
// A tree: a list whose elements are nodes. A node is a list container element with a header
// row (indent, folder button, check box, item text) and a vertical box of child nodes it
// owns. The folder button is a check box that is selected while the node is collapsed;
// clicking it toggles the node. Nodes can be built with their children before they join a
// tree.

#include "ui/ListUI.h"

namespace zmt::ui {

class TreeViewUI;

class TreeNodeUI : public ListContainerElementUI {
    ZMT_UI_DECLARE_CLASS(TreeNodeUI)

  public:
    TreeNodeUI();
    ~TreeNodeUI() override;
    void SetPos(const Rect& rc, bool needInvalidate = true) override;
    Size EstimateSize(Size available) override;
    void DoEvent(UiEvent& event) override;
    void DoPaint(Painter& painter, const Rect& dirty) override;
    bool Expand(bool expand) override;

    // Child nodes. Add/AddAt of a TreeNodeUI adds a child node; other controls join the
    // header row. AddChildNode answers the added node, nullptr when `node` is null.
    TreeNodeUI* AddChildNode(std::unique_ptr<TreeNodeUI> node);
    ControlUI* Add(std::unique_ptr<ControlUI> control) override;
    ControlUI* AddAt(std::unique_ptr<ControlUI> control, int index) override;
    void RemoveAllChildNodes();
    int GetCountChild() const;
    TreeNodeUI* GetChildNode(int index) const;
    TreeNodeUI* GetParentNode() const { return parentNode_; }
    TreeViewUI* GetTreeView() const;
    int GetTreeLevel() const;

    void SetItemText(std::string text);
    const std::string& GetItemText() const;
    // The node's text is its item text.
    void SetText(std::string text) override { SetItemText(std::move(text)); }
    const std::string& GetText() const override { return GetItemText(); }
    void SetItemTextColor(Color c);

    CheckBoxUI* GetFolderButton() const { return folderButton_; }
    CheckBoxUI* GetCheckBox() const { return checkBox_; }
    OptionUI* GetItemButton() const { return itemButton_; }
    HorizontalLayoutUI* GetTreeNodeHoriznotal() const { return header_; }
    VerticalLayoutUI* GetChildBox() const { return childBox_; }
    void SetVisibleFolderBtn(bool visible);
    bool GetVisibleFolderBtn() const;
    void SetVisibleCheckBtn(bool visible);
    bool GetVisibleCheckBtn() const;
    // Checks or unchecks the node's check box (and, with `recursive`, its descendants).
    void SetChecked(bool checked, bool recursive = false);
    bool IsChecked() const;

    int GetHeaderHeight() const { return headerHeight_; }

  private:
    void SetParentNode(TreeNodeUI* parent) { parentNode_ = parent; }
    void UpdateIndent();

    HorizontalLayoutUI* header_ = nullptr;  // the row: indent, folder, check box, item
    ControlUI* indent_ = nullptr;
    CheckBoxUI* folderButton_ = nullptr;
    CheckBoxUI* checkBox_ = nullptr;
    OptionUI* itemButton_ = nullptr;
    VerticalLayoutUI* childBox_ = nullptr;  // the child nodes, owned here
    TreeNodeUI* parentNode_ = nullptr;      // the node above; nullptr for a top-level node
    int headerHeight_ = 20;
    int indentStep_ = 16;
};

class TreeViewUI : public ListUI {
    ZMT_UI_DECLARE_CLASS(TreeViewUI)

  public:
    TreeViewUI();

    // Top-level nodes.
    ControlUI* Add(std::unique_ptr<ControlUI> control) override;
    ControlUI* AddAt(std::unique_ptr<ControlUI> control, int index) override;

    bool IsVisibleFolderBtn() const { return visibleFolderBtn_; }
    bool IsVisibleCheckBtn() const { return visibleCheckBtn_; }
    void SetVisibleFolderBtn(bool on) { visibleFolderBtn_ = on; }
    void SetVisibleCheckBtn(bool on) { visibleCheckBtn_ = on; }

    // Gives `node` and the nodes below it the tree's folder and check buttons: every node
    // shows a check box when the tree does; a node below the top level without children
    // has nothing to open and shows no folder button.
    void ApplyNodeButtons(TreeNodeUI* node) const;

  private:
    bool visibleFolderBtn_ = true;
    bool visibleCheckBtn_ = false;
};

}  // namespace zmt::ui
