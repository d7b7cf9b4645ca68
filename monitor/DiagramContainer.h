#pragma once
// The picture of the installation that the bus view and the monitor area share: at the top
// left the PC, a wire, the communication card and a wire running on to a vertical bus wire
// at the right-hand edge; below, the view's items (device cards or monitor groups) in rows,
// each row hanging under a horizontal row wire.
//
// Children: 0 the PC, 1 the card (built from the view's card layout file), from 2 on the
// view's items in the order they were added. The wires are not children: the container
// owns them in its wire list (0 PC-card, 1 card-bus, 2 the bus, from 3 on one row wire per
// row of the last layout) and paints them over its children.

#include <memory>
#include <string>
#include <vector>

#include "ui/ContainerUI.h"
#include "ui/Notify.h"

namespace zmt {

// A wire of the diagram: a plain control drawn as its background colour.
class NetWire : public ui::ControlUI {
    ZMT_UI_DECLARE_CLASS(NetWire)

  public:
    enum Orientation { kHorizontal = 1, kVertical = 2 };
    explicit NetWire(Orientation orientation) : orientation_(orientation) {}
    Orientation GetOrientation() const { return orientation_; }

  private:
    Orientation orientation_;
};

// Fixed items and wires of the top row.
inline constexpr int kDiagramPcSize = 80;
inline constexpr ui::Color kDiagramPcBorder = 0x0000FFFF;
inline constexpr int kDiagramCardWidth = 130;
inline constexpr int kDiagramCardHeight = 95;
inline constexpr int kDiagramWireThickness = 5;
inline constexpr int kDiagramPcWireLength = 100;
inline constexpr ui::Color kDiagramWireColor = 0xFF654321;
inline constexpr ui::Color kDiagramRowWireColor = 0xFF123456;
inline constexpr int kDiagramRowWireIndent = 10;
// Children before the first item, and wires before the first row wire.
inline constexpr int kDiagramFixedChildren = 2;
inline constexpr int kDiagramFixedWires = 3;

class DiagramContainer : public ui::ContainerUI {
    ZMT_UI_DECLARE_CLASS(DiagramContainer)

  public:
    // How the items of one row are placed.
    enum class RowPlacement { Centred, SideBySide };

    DiagramContainer();
    ~DiagramContainer() override;

    unsigned GetControlFlags() const override;
    void SetPos(const ui::Rect& rc, bool needInvalidate = true) override;
    void Move(int dx, int dy, bool needInvalidate = true) override;
    void DoPaint(ui::Painter& painter, const ui::Rect& dirty) override;
    void SetScrollPos(ui::Size pos) override;
    void DoEvent(ui::UiEvent& event) override;

    ui::ControlUI* PcControl() const { return GetItemAt(0); }
    ui::ControlUI* CardControl() const { return GetItemAt(1); }
    const std::vector<std::unique_ptr<NetWire>>& Wires() const { return wires_; }
    // Rows of the last layout (one row wire each).
    int RowCount() const { return static_cast<int>(wires_.size()) - kDiagramFixedWires; }

  protected:
    // Builds child 1 from the view's card layout file with `factory` (the view's creation
    // callback). A file that cannot be built leaves an empty child of size 0.
    void BuildCard(const std::string& cardLayoutFile, ui::ControlFactory* factory);
    // Whether the layout measures `item` (the view's item classes); other items join the
    // current row with size 0.
    virtual bool IsMeasuredItem(ui::ControlUI* item) const = 0;
    virtual RowPlacement GetRowPlacement() const = 0;
    // The scroll keys and the mouse wheel while the vertical scroll bar is usable; true when
    // the event was one of them (it ends there).
    bool HandleScrollEvent(ui::UiEvent& event);

  private:
    std::vector<std::unique_ptr<NetWire>> wires_;
};

}  // namespace zmt
