/*
 * Keeps a tree of Node objects, owned by nodes_, next to the flat rows of the underlying list,
 * which owns the rows. Rows are inserted in depth-first order, so a node's subtree fills the rows
 * right after its own. Each row's tag holds its node's address, and NodeOf finds a node by a
 * linear search. Expanding or collapsing only changes row visibility and the expand icon in the
 * nickname text. The selected leaf is tracked by row pointer and cleared when that row is removed,
 * and the wheel animation runs on the paint manager's timer, whose ticks arrive through DoEvent.
 */
#include "app/DeviceTreeList.h"

#include "data/TextNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/Controls.h"
#include "ui/LayoutBuilder.h"
#include "ui/PaintManager.h"

namespace zmt {

namespace {

// Pixels of left padding per tree level, also used as the gap before each nickname.
constexpr int kIndentPerLevel = 10;
// Pending-scroll change per wheel notch in the current direction.
constexpr int kWheelStep = 8;
// Larger change for a notch against the pending direction, so a reversal overcomes the remaining
// motion quickly.
constexpr int kWheelReverseStep = 12;
// Bounds the pending scroll to ±100, which caps the animation at floor(sqrt(100))*5 = 50 ticks.
constexpr int kMaxPendingScroll = 100;

}  // namespace

DeviceTreeList::DeviceTreeList() {
    // The root is an expanded folder, so top-level rows start visible and the root counts as
    // having children once it has any.
    root_.expanded = true;
    root_.folder = true;
    // The body scrolls without a visible bar, so the wheel reaches the list's animation.
    EnableScrollBar(true, false);
    if (ui::ScrollBarUI* bar = GetList()->GetVerticalScrollBar()) bar->SetVisible(false);
}

DeviceTreeList::~DeviceTreeList() {
    // Stops this control's timers, so no scroll tick arrives after destruction.
    if (manager_) manager_->KillTimer(this);
}

// Layout files name the list "FriendList"; the wizard's control factory creates it (and
// gives it its menu), so the class is not entered into the global control table.
ZMT_UI_DEFINE_CLASS(DeviceTreeList) {
    using C = DeviceTreeList;
    // Registers the class as a ListUI with interface "DeviceTree" and a "nodes" state that reports
    // NodeCount as text.
    return ui::ClassInfo::Make<C, ui::ListUI>("FriendList", "DeviceTreeUI")
        .Interface<C>("DeviceTree")
        .State<C>("nodes", ui::PropType::Int, [](C& c) { return std::to_string(c.NodeCount()); });
}

ui::ControlUI* DeviceTreeList::AddAt(std::unique_ptr<ui::ControlUI> control, int index) {
    if (!control) return nullptr;
    if (control->GetInterface("ListHeader") || control->GetInterface("ListHeaderItem"))
        return ui::ListUI::AddAt(std::move(control), index);
    // Any other control is refused, and it is destroyed with its unique_ptr when this returns.
    if (control->GetClass() != "ListContainerElementUI") return nullptr;
    return ui::ListUI::AddAt(std::move(control), index);
}

DeviceTreeList::Node* DeviceTreeList::NodeOf(ui::ControlUI* row) const {
    if (!row) return nullptr;
    // The root is never found, because its row is null and it is not in nodes_.
    for (const auto& n : nodes_)
        if (n->row == row) return n.get();
    return nullptr;
}

bool DeviceTreeList::Remove(ui::ControlUI* control) {
    Node* node = NodeOf(control);
    // Rows that belong to no node, such as headers, go to the plain list removal.
    if (!node) return ui::ListUI::Remove(control);
    RemoveSubtree(node);
    return true;
}

void DeviceTreeList::RemoveSubtree(Node* node) {
    while (!node->children.empty()) RemoveSubtree(node->children.back());
    // The selection must not keep pointing at a row the list is about to destroy.
    if (node->row == selectedLeaf_) selectedLeaf_ = nullptr;
    if (node->row) ui::ListUI::Remove(node->row);
    if (Node* parent = node->parent) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    }
    // Destroys the Node itself, so `node` must not be used after this.
    nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(),
                                [node](const auto& n) { return n.get() == node; }),
                 nodes_.end());
}

void DeviceTreeList::RemoveAll() {
    ui::ListUI::RemoveAll();
    nodes_.clear();
    root_.children.clear();
    selectedLeaf_ = nullptr;
}

int DeviceTreeList::LastDescendantRowIndex(Node* node) const {
    // Returns -1 for the root with no children, so the first top-level row goes in at index 0.
    int last = node->row ? GetItemIndex(node->row) : -1;
    for (Node* child : node->children) last = std::max(last, LastDescendantRowIndex(child));
    return last;
}

void DeviceTreeList::RewriteNickname(Node* node) {
    if (!node->row) return;
    ui::ControlUI* nickname =
        manager_ ? manager_->FindSubControlByName(node->row, "nickname") : nullptr;
    if (!nickname) {
        // Without a window the row's own subtree is searched.
        nickname = node->row->FindControl(
            [](ui::ControlUI* c) { return c->GetName() == "nickname"; }, ui::kFindAll);
    }
    if (!nickname) return;
    std::string html;
    // Only a folder with children shows the expand or collapse icon. Level indentation comes from
    // the row padding, not from this text.
    if (node->HasChildren()) html += node->expanded ? "<i list_icon_b.png>" : "<i list_icon_a.png>";
    char indent[32];
    std::snprintf(indent, sizeof indent, "<x %d>", kIndentPerLevel);
    html += indent;
    html += node->text;
    nickname->SetText(html);
}

DeviceTreeList::Node* DeviceTreeList::AddNode(const std::string& text, const std::string& value,
                                              bool folder, const std::string& image,
                                              const std::string& description, Node* parent) {
    if (!parent) parent = &root_;
    // The row template is read once and built for every row.
    if (!templateRead_) {
        // Set before loading, so a template that fails to load is never retried and every later
        // call returns nullptr.
        templateRead_ = true;
        ui::XmlDocument doc;
        if (doc.LoadFromFile(ui::PaintManager::GetResourcePath() + kTreeRowLayoutFile) &&
            doc.GetRoot())
            template_ = std::make_unique<ui::XmlElement>(*doc.GetRoot());
    }
    if (!template_) return nullptr;
    ui::LayoutBuilder builder;
    std::unique_ptr<ui::ControlUI> built =
        builder.BuildTree(*template_, kTreeRowLayoutFile, nullptr, manager_);
    if (!built || built->GetClass() != "ListContainerElementUI") return nullptr;
    auto* row = static_cast<ui::ListContainerElementUI*>(built.get());

    auto owned = std::make_unique<Node>();
    Node* node = owned.get();
    node->level = parent->level + 1;
    node->folder = folder;
    node->text = text;
    node->value = value;
    node->row = row;
    node->parent = parent;

    // Level 0 gets 10 pixels of left padding, level 1 gets 20, and level 2 gets 30.
    row->SetPadding({kIndentPerLevel + kIndentPerLevel * node->level, 0, 0, 0});
    row->SetFixedHeight(kTreeRowHeight);
    row->SetTag(reinterpret_cast<intptr_t>(node));
    // A new row is visible only when its parent is expanded and the parent's row is itself
    // visible. Top-level rows depend only on root_.expanded.
    const bool parentShown = parent->expanded && (!parent->row || parent->row->IsOwnVisible());
    row->SetVisible(parentShown);
    auto find = [row](const char* name) {
        return row->FindControl([name](ui::ControlUI* c) { return c->GetName() == name; },
                                ui::kFindAll);
    };
    // A leaf with an image shows it in "logo"; folders, and leaves without an image, hide the
    // whole logo container instead.
    if (ui::ControlUI* logo = find("logo"); logo && !folder && !image.empty()) {
        logo->SetBkImage(image);
    } else if (ui::ControlUI* container = find("logo_container")) {
        container->SetVisible(false);
    }
    if (ui::ControlUI* desc = find("description"); desc && !folder && !description.empty()) {
        desc->SetText("<x 20><c #808080>" + description + "</c>");
    }
    // The operation part stays hidden until the leaf is selected.
    if (ui::ControlUI* operation = find("operation")) operation->SetVisible(false);

    // Right after the parent's last descendant (after the parent row when it has none, at
    // the top for the first top-level node).
    const int at = LastDescendantRowIndex(parent) + 1;
    parent->children.push_back(node);
    nodes_.push_back(std::move(owned));
    if (!ui::ListUI::AddAt(std::move(built), std::min(at, GetCount()))) {
        RemoveSubtree(node);
        return nullptr;
    }
    RewriteNickname(node);
    // The parent may have just gained its first child and so now needs the expand icon.
    if (parent != &root_) RewriteNickname(parent);
    return node;
}

void DeviceTreeList::UpdateVisibility(Node* node) {
    for (Node* child : node->children) {
        // Reads the node's own row visibility, which the recursion has already updated. Collapsing
        // a folder therefore hides its grandchildren even under an expanded child.
        const bool shown = node->expanded && (!node->row || node->row->IsOwnVisible());
        if (child->row) child->row->SetVisible(shown);
        UpdateVisibility(child);
    }
}

void DeviceTreeList::SetExpanded(Node* node, bool expanded) {
    // Leaves, childless folders and unchanged states do nothing.
    if (!node || !node->HasChildren() || node->expanded == expanded) return;
    node->expanded = expanded;
    RewriteNickname(node);
    UpdateVisibility(node);
    // The list must lay out again because rows appeared or vanished.
    NeedUpdate();
}

void DeviceTreeList::OnItemClick(ui::ControlUI* row) {
    Node* node = NodeOf(row);
    if (!node) return;
    if (node->HasChildren()) {
        SetExpanded(node, !node->expanded);
        return;
    }
    // A folder without children ignores clicks.
    if (node->folder) return;
    // A selected leaf grows and shows its operation part; the previous one shrinks.
    auto operation = [](ui::ControlUI* r) {
        return r->FindControl([](ui::ControlUI* c) { return c->GetName() == "operation"; },
                              ui::kFindAll);
    };
    // Clicking the already selected leaf keeps it selected and expanded.
    if (selectedLeaf_ && selectedLeaf_ != node->row) {
        selectedLeaf_->SetFixedHeight(kTreeRowHeight);
        if (ui::ControlUI* op = operation(selectedLeaf_)) op->SetVisible(false);
    }
    selectedLeaf_ = node->row;
    selectedLeaf_->SetFixedHeight(kTreeSelectedRowHeight);
    if (ui::ControlUI* op = operation(selectedLeaf_)) op->SetVisible(true);
}

void DeviceTreeList::WheelScroll(int notches) {
    if (notches == 0) return;
    // Only the sign of `notches` matters; several notches in one event count as one step.
    const int direction = notches > 0 ? -1 : 1;  // up scrolls toward the top
    const bool reverses =
        scrollRemaining_ > 0 && scrollAmount_ != 0 && ((scrollAmount_ > 0) != (direction > 0));
    scrollAmount_ += direction * (reverses ? kWheelReverseStep : kWheelStep);
    scrollAmount_ = std::clamp(scrollAmount_, -kMaxPendingScroll, kMaxPendingScroll);
    // The tick count grows with the square root of the pending amount. From rest, one up notch
    // gives -8 and floor(sqrt(8))*5 = 10 ticks. A second notch gives -16 and 20 ticks. A down
    // notch at -16 gives -4 and 10 ticks.
    scrollTotal_ = static_cast<int>(std::floor(std::sqrt(std::abs(scrollAmount_)))) * 5;
    scrollRemaining_ = scrollTotal_;
    if (manager_ && scrollRemaining_ > 0)
        manager_->SetTimer(this, kTreeScrollTimerId, kTreeScrollTimerMs);
}

void DeviceTreeList::ScrollTick() {
    if (scrollRemaining_ <= 0 || scrollTotal_ <= 0) {
        scrollAmount_ = 0;
        if (manager_) manager_->KillTimer(this, kTreeScrollTimerId);
        return;
    }
    --scrollRemaining_;
    // Each step shrinks with the square of the remaining share. With an amount of -8 over 10
    // ticks, the first step is trunc(-8*0.81) = -6, and the steps reach 0 near the end.
    const double share = static_cast<double>(scrollRemaining_) / scrollTotal_;
    const int step = static_cast<int>(scrollAmount_ * share * share);
    const ui::Size pos = GetScrollPos();
    const int range = GetScrollRange().cy;
    const int target = std::clamp(pos.cy + step, 0, range);
    SetScrollPos({pos.cx, target});
    // The animation also ends at either edge, since further steps would only clamp.
    if (scrollRemaining_ == 0 || target == 0 || target == range) {
        scrollRemaining_ = 0;
        scrollAmount_ = 0;
        if (manager_) manager_->KillTimer(this, kTreeScrollTimerId);
    }
}

void DeviceTreeList::DoEvent(ui::UiEvent& event) {
    if (event.type == ui::EventType::ScrollWheel) {
        WheelScroll(event.wheelDelta);
        return;
    }
    if (event.type == ui::EventType::Timer && event.timerId == kTreeScrollTimerId) {
        ScrollTick();
        return;
    }
    if (event.type == ui::EventType::RightButtonDown) {
        // A right click is consumed even when no menu opener is set.
        if (menuOpener_) menuOpener_(event.pt);
        return;
    }
    ui::ListUI::DoEvent(event);
}

void AddDemonstrationRows(DeviceTreeList& list, const std::function<std::string(int)>& text) {
    const std::string leafText = text(kTextDemoLeafDescription);
    // Folder and leaf values are passed as given. The final folder has no children, so it shows no
    // expand icon and ignores clicks.
    DeviceTreeList::Node* inverters = list.AddNode(text(kTextDemoInverters), "3", true, "", "");
    for (const char* name : {"MX31", "MX32"})
        list.AddNode(name, "2", false, "demo.png", leafText, inverters);
    DeviceTreeList::Node* servos = list.AddNode(text(kTextDemoServos), "3", true, "", "");
    for (int i = 0; i < 10; ++i) list.AddNode("7.5KW", "2", false, "demo.png", leafText, servos);
    DeviceTreeList::Node* custom = list.AddNode(text(kTextDemoCustomDevices), "4", true, "", "");
    for (int i = 0; i < 10; ++i) list.AddNode("7.5KW", "2", false, "demo.png", leafText, custom);
    list.AddNode(text(kTextDemoCardSelection), "4", true, "", "");
}

}  // namespace zmt
