/*
 * Builds each tree node as a two-slot container: slot 0 is a header row holding an indent spacer,
 * the folder toggle, a check box and the item text, and slot 1 is a vertical box that owns the
 * child nodes. Each node records its parent node, so its level, its indent and the enclosing tree
 * view are found by walking upward, and the indent is recomputed down the subtree whenever a node
 * is placed. The expansion state lives in expanded_ and is kept in step with the folder button in
 * both directions. The tree view pushes its folder and check button settings into nodes as they
 * are added, and the property tables expose the parts to markup.
 */
#include "ui/TreeViewUI.h"

#include "ui/Notify.h"
#include "ui/PaintManager.h"
#include "ui/UiThread.h"

namespace zmt::ui {
namespace {

// The folder button: selected while its node is collapsed.
class TreeFolderButton : public CheckBoxUI {
  public:
    explicit TreeFolderButton(TreeNodeUI* node) : node_(node) {}
    // Returning early when the state already matches is what ends the exchange with Expand: Expand
    // sets expanded_ before selecting this button, so the IsExpanded check below then finds
    // nothing to change. A click that selects the button on an expanded node collapses it.
    void Selected(bool selected, bool notify) override {
        if (IsSelected() == selected) return;
        CheckBoxUI::Selected(selected, notify);
        if (node_->IsExpanded() == selected) node_->Expand(!selected);
    }

  private:
    TreeNodeUI* node_;  // the node this button belongs to (its grandparent)
};

}  // namespace

TreeNodeUI::TreeNodeUI() {
    auto header = std::make_unique<HorizontalLayoutUI>();
    header_ = header.get();
    header_->SetFixedHeight(headerHeight_);
    header_->SetMouseEnabled(false);
    // ContainerUI::AddAt is called directly because this class's own AddAt would send a non-node
    // control into header_, which is still null at this point.
    ContainerUI::AddAt(std::move(header), 0);

    auto indent = std::make_unique<ControlUI>();
    indent_ = indent.get();
    // The spacer stays hidden while the node is top-level; UpdateIndent shows it with a width once
    // the node has a parent.
    indent_->SetVisible(false);
    indent_->SetMouseEnabled(false);
    header_->Add(std::move(indent));

    auto folder = std::make_unique<TreeFolderButton>(this);
    folderButton_ = folder.get();
    folderButton_->SetFixedWidth(16);
    folderButton_->SetFixedHeight(16);
    folderButton_->SetPadding({0, 2, 2, 2});
    header_->Add(std::move(folder));

    auto check = std::make_unique<CheckBoxUI>();
    checkBox_ = check.get();
    checkBox_->SetFixedWidth(16);
    checkBox_->SetFixedHeight(16);
    checkBox_->SetPadding({0, 2, 2, 2});
    checkBox_->SetVisible(false);
    header_->Add(std::move(check));

    auto item = std::make_unique<OptionUI>();
    itemButton_ = item.get();
    // Mouse input is disabled on the header, the indent and the item text; of the header parts,
    // only the folder and check buttons take it themselves.
    itemButton_->SetMouseEnabled(false);
    itemButton_->SetTextStyle(kTextLeft | kTextVCenter | kTextSingleLine);
    header_->Add(std::move(item));

    auto box = std::make_unique<VerticalLayoutUI>();
    childBox_ = box.get();
    // Child nodes go into slot 1, below the header; the node paths of Add and AddAt route to
    // childBox_.
    ContainerUI::AddAt(std::move(box), 1);
    expanded_ = true;
}

TreeNodeUI::~TreeNodeUI() = default;

// Walks container parents rather than parentNode_, so a tree is found only after the top-level
// ancestor has been added to a TreeViewUI; a detached subtree answers nullptr.
TreeViewUI* TreeNodeUI::GetTreeView() const {
    for (ContainerUI* c = GetParent(); c; c = c->GetParent())
        if (auto* tree = static_cast<TreeViewUI*>(c->GetInterface("TreeView"))) return tree;
    return nullptr;
}

int TreeNodeUI::GetTreeLevel() const {
    int level = 0;
    // Counts parentNode_ links: a top-level node is 0, its child 1 and a grandchild 2.
    for (TreeNodeUI* p = parentNode_; p; p = p->parentNode_) ++level;
    return level;
}

void TreeNodeUI::UpdateIndent() {
    // A top-level node has no indent (a width of 0 would stretch).
    int width = GetTreeLevel() * indentStep_;
    indent_->SetVisible(width > 0);
    if (width > 0) indent_->SetFixedWidth(width);
    // Recursing keeps descendants in step, because their level rises when this node gains a
    // parent; the cast assumes childBox_ holds nodes only.
    for (int i = 0; i < childBox_->GetCount(); ++i)
        static_cast<TreeNodeUI*>(childBox_->GetItemAt(i))->UpdateIndent();
}

TreeNodeUI* TreeNodeUI::AddChildNode(std::unique_ptr<TreeNodeUI> node) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    if (!node) return nullptr;
    TreeNodeUI* raw = node.get();
    // The parent link is set before UpdateIndent so that the child's level, and the levels of its
    // descendants, count this node.
    raw->SetParentNode(this);
    childBox_->Add(std::move(node));
    raw->UpdateIndent();
    // Added to a node already in a tree: the child takes the tree's buttons.
    if (const TreeViewUI* tree = GetTreeView()) tree->ApplyNodeButtons(raw);
    // Re-applies the expansion state to the box, so a new child of a collapsed node stays hidden.
    childBox_->SetVisible(expanded_);
    NeedUpdate();
    return raw;
}

ControlUI* TreeNodeUI::Add(std::unique_ptr<ControlUI> control) {
    // Node controls are recognised by their TreeNode interface rather than by type; release
    // followed by static_cast moves ownership into a TreeNodeUI pointer.
    if (control && control->GetInterface("TreeNode")) {
        return AddChildNode(
            std::unique_ptr<TreeNodeUI>(static_cast<TreeNodeUI*>(control.release())));
    }
    return header_->Add(std::move(control));
}

ControlUI* TreeNodeUI::AddAt(std::unique_ptr<ControlUI> control, int index) {
    // The index counts within childBox_ for nodes and within header_ for any other control.
    if (control && control->GetInterface("TreeNode")) {
        TreeNodeUI* raw = static_cast<TreeNodeUI*>(control.get());
        raw->SetParentNode(this);
        if (!childBox_->AddAt(std::move(control), index)) return nullptr;
        raw->UpdateIndent();
        return raw;
    }
    return header_->AddAt(std::move(control), index);
}

void TreeNodeUI::RemoveAllChildNodes() {
    // Removes the child nodes only; controls in the header row stay.
    childBox_->RemoveAll();
}

int TreeNodeUI::GetCountChild() const {
    return childBox_->GetCount();
}

TreeNodeUI* TreeNodeUI::GetChildNode(int index) const {
    return static_cast<TreeNodeUI*>(childBox_->GetItemAt(index));
}

void TreeNodeUI::SetItemText(std::string text) {
    itemButton_->SetText(std::move(text));
}

const std::string& TreeNodeUI::GetItemText() const {
    return itemButton_->GetText();
}

void TreeNodeUI::SetItemTextColor(Color c) {
    itemButton_->SetTextColor(c);
}

void TreeNodeUI::SetVisibleFolderBtn(bool visible) {
    folderButton_->SetVisible(visible);
}
bool TreeNodeUI::GetVisibleFolderBtn() const {
    // Answers the button's own flag, which ApplyNodeButtons reads and combines with the tree's
    // setting.
    return folderButton_->IsOwnVisible();
}
void TreeNodeUI::SetVisibleCheckBtn(bool visible) {
    checkBox_->SetVisible(visible);
}
bool TreeNodeUI::GetVisibleCheckBtn() const {
    return checkBox_->IsOwnVisible();
}

// With recursive set, every descendant gets the same state, depth first, whether or not its check
// box is visible.
void TreeNodeUI::SetChecked(bool checked, bool recursive) {
    checkBox_->Selected(checked);
    if (!recursive) return;
    for (int i = 0; i < GetCountChild(); ++i) GetChildNode(i)->SetChecked(checked, true);
}

bool TreeNodeUI::IsChecked() const {
    return checkBox_->IsSelected();
}

bool TreeNodeUI::Expand(bool expand) {
    ZMT_UI_ASSERT_CONTROL_THREAD();
    // Answers true whether or not anything changed; an unchanged state sends no notification.
    if (expanded_ == expand) return true;
    // expanded_ is set before the folder button is selected, so the button's Selected already sees
    // IsExpanded() matching and does not call back into Expand.
    expanded_ = expand;
    childBox_->SetVisible(expand);
    if (folderButton_->IsSelected() == expand) folderButton_->Selected(!expand, false);
    NeedUpdate();
    // kItemExpand or kItemCollapse goes out after layout has been requested; a double-click then
    // also sends kItemActivate.
    Notify(expand ? notify::kItemExpand : notify::kItemCollapse);
    return true;
}

Size TreeNodeUI::EstimateSize(Size available) {
    // Example: an expanded node with a header of 20 and two visible leaf children of 20 each gives
    // 20 + 20 + 20 = 60. A hidden header counts 0, a collapsed node counts only its header, and
    // the width is the fixed width rather than a measured one.
    int h = header_->IsOwnVisible() ? headerHeight_ : 0;
    if (expanded_) {
        for (int i = 0; i < GetCountChild(); ++i) {
            TreeNodeUI* child = GetChildNode(i);
            if (child->IsOwnVisible()) h += child->EstimateSize(available).cy;
        }
    }
    return {GetFixedWidth(), h};
}

void TreeNodeUI::SetPos(const Rect& rc, bool needInvalidate) {
    // The header takes the top headerHeight_ pixels and the child box takes the rest; a collapsed
    // node leaves childBox_, which is hidden, where it was last placed.
    ControlUI::SetPos(rc, needInvalidate);
    Rect r = rc;
    header_->SetPos({r.left, r.top, r.right, r.top + headerHeight_}, false);
    if (expanded_) childBox_->SetPos({r.left, r.top + headerHeight_, r.right, r.bottom}, false);
}

void TreeNodeUI::DoEvent(UiEvent& event) {
    // A double-click toggles only a node that has children and is not passed on to the base class;
    // every other event goes to ListContainerElementUI.
    if (event.type == EventType::DoubleClick && IsEnabled() && GetCountChild() > 0) {
        Expand(!expanded_);
        Notify(notify::kItemActivate);
        return;
    }
    ListContainerElementUI::DoEvent(event);
}

void TreeNodeUI::DoPaint(Painter& painter, const Rect& dirty) {
    ListContainerElementUI::DoPaint(painter, dirty);
}

// --- tree view ---------------------------------------------------------------------------

TreeViewUI::TreeViewUI() = default;

ControlUI* TreeViewUI::Add(std::unique_ptr<ControlUI> control) {
    // Appends through AddAt at the end index, so buttons are applied on both paths.
    return AddAt(std::move(control), GetCount());
}

ControlUI* TreeViewUI::AddAt(std::unique_ptr<ControlUI> control, int index) {
    if (!control) return nullptr;
    // A non-node control gets no buttons but is still added to the list.
    auto* node = static_cast<TreeNodeUI*>(control->GetInterface("TreeNode"));
    // Buttons are applied before the node enters the list, across the whole subtree built
    // beforehand.
    if (node) ApplyNodeButtons(node);
    return ListUI::AddAt(std::move(control), index);
}

void TreeViewUI::ApplyNodeButtons(TreeNodeUI* node) const {
    if (!node) return;
    // Example: a leaf under another node loses its folder button, while a top-level leaf keeps it,
    // as does an inner node that has children.
    const bool leafBelowTop = node->GetParentNode() && node->GetCountChild() == 0;
    // The folder button is only ever hidden here, never shown: a node whose own flag is off stays
    // off even when the tree's flag is on. The check box below is only turned on, never off.
    node->SetVisibleFolderBtn(node->GetVisibleFolderBtn() && visibleFolderBtn_ && !leafBelowTop);
    if (visibleCheckBtn_) node->SetVisibleCheckBtn(true);
    for (int i = 0; i < node->GetCountChild(); ++i) ApplyNodeButtons(node->GetChildNode(i));
}

// --- property table ----------------------------------------------------------------------

ZMT_UI_DEFINE_CLASS(TreeNodeUI) {
    using C = TreeNodeUI;
    // Builds a setter for one header part from a pointer to member. The whole attribute text goes
    // to that part's ApplyAttributeList, and the answer is whether SplitAttributeList reported it
    // as well-formed.
    auto list = [](auto part) {
        return [part](C& c, std::string_view v) {
            bool ok = true;
            SplitAttributeList(v, &ok);
            (c.*part)->ApplyAttributeList(v);
            return ok;
        };
    };
    auto itemHeight = [](C& c, std::string_view v) {
        // The height is clamped to 1..kMaxLayoutValue, stored in headerHeight_ for EstimateSize
        // and SetPos, and also fixed on the header.
        auto n = ParseClampedInt(v, 1, kMaxLayoutValue);
        if (!n) return false;
        c.headerHeight_ = *n;
        c.header_->SetFixedHeight(*n);
        c.NeedUpdate();
        return true;
    };
    auto expand = [](C& c, std::string_view v) {
        auto b = ParseBool(v);
        if (!b) return false;
        // Goes through Expand, so the property sends the expand or collapse notification and keeps
        // the folder button in step.
        c.Expand(*b);
        return true;
    };
    ClassInfo i = ClassInfo::Make<C, ListContainerElementUI>("TreeNode", "TreeNodeUI");
    // text and itemtext, expand and expanded, and itemheight and height are pairs of names for the
    // same setter.
    i.Interface<C>("TreeNode")
        .Text<C>("text", &C::SetItemText, &C::GetItemText)
        .Text<C>("itemtext", &C::SetItemText, &C::GetItemText)
        .Custom<C>("folderattr", PropType::AttrList, list(&C::folderButton_))
        .Custom<C>("checkboxattr", PropType::AttrList, list(&C::checkBox_))
        .Custom<C>("itemattr", PropType::AttrList, list(&C::itemButton_))
        .Custom<C>("horizattr", PropType::AttrList, list(&C::header_))
        .Custom<C>("expand", PropType::Bool, expand)
        .Custom<C>("expanded", PropType::Bool, expand)
        .Bool<C>("visiblefolderbtn", &C::SetVisibleFolderBtn, &C::GetVisibleFolderBtn)
        .Bool<C>("visiblecheckbtn", &C::SetVisibleCheckBtn, &C::GetVisibleCheckBtn)
        .Custom<C>("itemheight", PropType::Int, itemHeight,
                   [](C& c) { return std::to_string(c.headerHeight_); })
        .Custom<C>("height", PropType::Int, itemHeight,
                   [](C& c) { return std::to_string(c.headerHeight_); })
        .Custom<C>("indent", PropType::Int,
                   [](C& c, std::string_view v) {
                       // The indent step is clamped to 0..1000, and the whole subtree is
                       // re-indented at once.
                       auto n = ParseClampedInt(v, 0, 1000);
                       if (!n) return false;
                       c.indentStep_ = *n;
                       c.UpdateIndent();
                       return true;
                   })
        .Custom<C>("itemtextcolor", PropType::Color, [](C& c, std::string_view v) {
            auto col = ParseColor(v);
            if (!col) return false;
            c.SetItemTextColor(*col);
            return true;
        });
    return i;
}

ZMT_UI_DEFINE_CLASS(TreeViewUI) {
    using C = TreeViewUI;
    // These properties only store the flags; nodes pick them up when they are added afterwards.
    ClassInfo i = ClassInfo::Make<C, ListUI>("TreeView", "TreeViewUI");
    i.Interface<C>("TreeView")
        .Bool<C>("visiblefolderbtn", &C::SetVisibleFolderBtn, &C::IsVisibleFolderBtn)
        .Bool<C>("visiblecheckbtn", &C::SetVisibleCheckBtn, &C::IsVisibleCheckBtn);
    return i;
}

}  // namespace zmt::ui
