#pragma once
// The grouped list of the new-project wizard ("friends"): a tree shown as a flat list of
// rows built from "friend_list_item.xml". Folders expand and collapse on a click, a
// selected leaf grows and shows its "operation" part, and the mouse wheel scrolls with a
// short animation.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/ListUI.h"
#include "ui/XmlTree.h"

namespace zmt {

inline constexpr const char* kTreeRowLayoutFile = "friend_list_item.xml";
inline constexpr int kTreeRowHeight = 32;
inline constexpr int kTreeSelectedRowHeight = 50;
inline constexpr int kTreeScrollTimerId = 10;
inline constexpr int kTreeScrollTimerMs = 50;

class DeviceTreeList : public ui::ListUI {
    ZMT_UI_DECLARE_CLASS(DeviceTreeList)

  public:
    struct Node {
        int level = -1;  // the hidden root -1, its children 0
        bool folder = false;
        bool expanded = false;
        std::string text;
        std::string value;
        ui::ListContainerElementUI* row = nullptr;  // owned by the list; null for the root
        Node* parent = nullptr;
        std::vector<Node*> children;
        bool HasChildren() const { return folder && !children.empty(); }
    };

    DeviceTreeList();
    ~DeviceTreeList() override;

    // Only rows of class "ListContainerElementUI" join the list.
    ui::ControlUI* AddAt(std::unique_ptr<ui::ControlUI> control, int index) override;
    // Removing a row removes its node's whole subtree.
    bool Remove(ui::ControlUI* control) override;
    void RemoveAll() override;
    void DoEvent(ui::UiEvent& event) override;

    // Adds an item under `parent` (the root when null); nullptr when the row template
    // cannot be built.
    Node* AddNode(const std::string& text, const std::string& value, bool folder,
                  const std::string& image, const std::string& description, Node* parent = nullptr);
    Node* Root() { return &root_; }
    // A click on a row: folders with children expand or collapse, leaves are selected.
    void OnItemClick(ui::ControlUI* row);
    void SetExpanded(Node* node, bool expanded);

    // Wheel steps (positive = up) run the animated scroll; each timer tick advances it.
    void WheelScroll(int notches);
    void ScrollTick();
    // Nodes below the hidden root.
    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    int PendingScroll() const { return scrollAmount_; }
    int RemainingTicks() const { return scrollRemaining_; }

    // The popup menu of a right click (at a client point); none by default.
    void SetMenuOpener(std::function<void(ui::Point)> opener) { menuOpener_ = std::move(opener); }

  private:
    Node* NodeOf(ui::ControlUI* row) const;
    void RewriteNickname(Node* node);
    void UpdateVisibility(Node* node);
    int LastDescendantRowIndex(Node* node) const;
    void RemoveSubtree(Node* node);

    Node root_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::unique_ptr<ui::XmlElement> template_;  // the row layout, parsed once
    bool templateRead_ = false;
    ui::ListContainerElementUI* selectedLeaf_ = nullptr;
    int scrollAmount_ = 0;
    int scrollTotal_ = 0;
    int scrollRemaining_ = 0;
    std::function<void(ui::Point)> menuOpener_;
};

// Fills the list with the wizard's demonstration rows; `text` gives the numbered texts of
// the program's language (the folders' names and the leaves' description).
void AddDemonstrationRows(DeviceTreeList& list, const std::function<std::string(int)>& text);

}  // namespace zmt
