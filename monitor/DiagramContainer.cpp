/*
 * Lays out a network diagram: child 0 is a PC picture, child 1 is a card built from a layout file,
 * and every later child is an item placed in rows below the top row. The PC-to-card wire, the
 * card-to-bus wire and the bus are kept in wires_, together with one row wire per row, and are not
 * children. SetPos rebuilds the row wires on each layout, so Move, DoPaint and SetScrollPos must
 * shift and paint every wire themselves to keep it in line with the children. Scrolling is
 * vertical only and is driven by the content height that SetPos measures.
 */
#include "monitor/DiagramContainer.h"

#include <algorithm>

#include "ui/Controls.h"
#include "ui/LayoutBuilder.h"

namespace zmt {

namespace {

// Width of a scroll bar that names none of its own (the library's default).
constexpr int kDefaultScrollBarWidth = 12;

// The room a control takes in the diagram: its fixed size plus its padding.
int W(const ui::ControlUI* c) {
    // Counts the fixed size, not the current position, so a control with no fixed width measures
    // as its padding alone.
    const ui::Rect& p = c->GetPadding();
    return c->GetFixedWidth() + p.left + p.right;
}
int H(const ui::ControlUI* c) {
    const ui::Rect& p = c->GetPadding();
    return c->GetFixedHeight() + p.top + p.bottom;
}

// Builds a wire that the container owns directly; it is never added as a child, so nothing else
// lays it out, moves it or paints it.
std::unique_ptr<NetWire> MakeWire(NetWire::Orientation o, int width, int height, ui::Color color,
                                  const ui::Rect& padding) {
    auto wire = std::make_unique<NetWire>(o);
    wire->SetFixedWidth(width);
    wire->SetFixedHeight(height);
    wire->SetBkColor(color);
    wire->SetPadding(padding);
    return wire;
}

// Sets the position without invalidating; a full layout pass repaints as a whole.
void PlaceAt(ui::ControlUI* c, int left, int top, int width, int height) {
    c->SetPos({left, top, left + width, top + height}, false);
}

}  // namespace

// Registers NetWire under two class names and reports its orientation as the text "vertical" or
// "horizontal".
ZMT_UI_DEFINE_CLASS(NetWire) {
    return ui::ClassInfo::Make<NetWire, ui::ControlUI>("NetWire", "NetWireUI")
        .Interface<NetWire>("NetWire")
        .State<NetWire>("orientation", ui::PropType::Choice, [](NetWire& w) {
            return std::string(w.GetOrientation() == NetWire::kVertical ? "vertical"
                                                                        : "horizontal");
        });
}

// Registers the container and reports RowCount as its "rows" state.
ZMT_UI_DEFINE_CLASS(DiagramContainer) {
    using C = DiagramContainer;
    return ui::ClassInfo::Make<C, ui::ContainerUI>("DiagramContainer", "DiagramContainerUI")
        .Interface<C>("DiagramContainer")
        .State<C>("rows", ui::PropType::Int, [](C& c) { return std::to_string(c.RowCount()); });
}

// Adds the PC first, so PcControl finds it at index 0; BuildCard later inserts the card at index
// 1.
DiagramContainer::DiagramContainer() {
    // Child 0: the PC.
    auto pc = std::make_unique<ui::ControlUI>();
    pc->SetFixedWidth(kDiagramPcSize);
    pc->SetFixedHeight(kDiagramPcSize);
    pc->SetBkImage("file='pc.png' ");
    pc->SetBorderColor(kDiagramPcBorder);
    // The left and top padding offset the PC from the corner, and the bottom 20 adds to the top
    // row's height through H.
    pc->SetPadding({10, 10, 0, 20});
    pc->SetVisible(true);
    Add(std::move(pc));
    // The three fixed wires: PC to card, card to bus, the bus.
    const int t = kDiagramWireThickness;
    wires_.push_back(MakeWire(NetWire::kHorizontal, kDiagramPcWireLength, t, kDiagramWireColor,
                              {0, 100, 0, 20}));
    // The card-to-bus wire has width 0 here because SetPos stretches it to reach the bus; its W
    // counts only padding.
    wires_.push_back(MakeWire(NetWire::kHorizontal, 0, t, kDiagramWireColor, {0, 100, 0, 20}));
    // The bus has height 0 until SetPos sets its length from the content height.
    wires_.push_back(MakeWire(NetWire::kVertical, t, 0, kDiagramWireColor, {0, 100, 0, 0}));
    EnableScrollBar(true, false);
}

DiagramContainer::~DiagramContainer() = default;

// A card that fails to build is replaced by an empty control, so index 1 is still a card slot and
// the items still start at the same index.
void DiagramContainer::BuildCard(const std::string& cardLayoutFile, ui::ControlFactory* factory) {
    ui::LayoutBuilder builder;
    std::unique_ptr<ui::ControlUI> card = builder.BuildFile(cardLayoutFile, factory);
    if (card) {
        card->SetFixedHeight(kDiagramCardHeight);
        card->SetFixedWidth(kDiagramCardWidth);
    } else {
        // Nothing is reported; the layout measures the empty child with size 0.
        card = std::make_unique<ui::ControlUI>();
    }
    AddAt(std::move(card), 1);
}

unsigned DiagramContainer::GetControlFlags() const {
    return IsEnabled() ? ui::kFlagSetCursor : 0;
}

void DiagramContainer::SetPos(const ui::Rect& rc, bool needInvalidate) {
    // 1. The own rectangle and the usable box.
    ui::ControlUI::SetPos(rc, needInvalidate);
    const ui::Rect& inset = GetInset();
    const ui::ScrollBarUI* vBar = GetVerticalScrollBar();
    // A bar with no fixed width counts as 12 pixels. For example, with pos_ from 0 to 400, insets
    // of 5 and a default bar, l is 5, r is 383 and aw is 378.
    const int vBarWidth = !vBar                       ? 0
                          : vBar->GetFixedWidth() > 0 ? vBar->GetFixedWidth()
                                                      : kDefaultScrollBarWidth;
    const int l = pos_.left + inset.left;
    const int r = pos_.right - inset.right - vBarWidth;
    const int aw = r - l;
    const int x0 = l;
    // Subtracts the scroll offset so that content scrolled down 30 pixels starts 30 pixels above
    // the inset.
    const int y0 = pos_.top + inset.top - GetScrollPos().cy;
    // Kept to detect the clamp that ProcessScrollBar may apply at the end.
    const ui::Size scrollBefore = GetScrollPos();

    // 2. The row wires of the previous layout go.
    if (wires_.size() > kDiagramFixedWires) wires_.resize(kDiagramFixedWires);

    ui::ControlUI* pc = PcControl();
    ui::ControlUI* card = CardControl();
    NetWire* wire0 = wires_[0].get();
    NetWire* wire1 = wires_[1].get();
    NetWire* wire2 = wires_[2].get();
    int contentHeight = 0;

    // 3.-4. The top row must fit, or nothing is placed.
    if (pc && card && aw >= W(pc) + W(wire0) + W(card) + W(wire1) + W(wire2)) {
        const int topHeight = std::max({H(pc), H(wire0), H(wire1), H(card)});
        // 5. PC, wire 0, card, wire 1.
        const int pcTop = y0 + pc->GetPadding().top;
        PlaceAt(pc, x0 + pc->GetPadding().left, pcTop, pc->GetFixedWidth(), pc->GetFixedHeight());
        const int pcH = pc->GetFixedHeight();
        // Centres the wire on the PC: a PC 80 high and a wire 2 thick give an offset of 39.
        const int wire0Top = pcTop + (pcH - wire0->GetFixedHeight()) / 2;
        PlaceAt(wire0, pc->GetPos().right + pc->GetPadding().right + wire0->GetPadding().left,
                wire0Top, wire0->GetFixedWidth(), wire0->GetFixedHeight());
        PlaceAt(card, wire0->GetPos().right + wire0->GetPadding().right + card->GetPadding().left,
                pcTop + (pcH - card->GetFixedHeight()) / 2, card->GetFixedWidth(),
                card->GetFixedHeight());
        const int wire1Left = card->GetPos().right + card->GetPadding().right;
        // Stretches the wire from the card's right padding edge up to the bus's left edge.
        wire1->SetPos({wire1Left, pcTop + (pcH - wire1->GetFixedHeight()) / 2, r - W(wire2),
                       pcTop + (pcH - wire1->GetFixedHeight()) / 2 + wire1->GetFixedHeight()},
                      false);

        // 6. The items in rows, each under its row wire.
        const int rowWidth = aw - W(wire2);
        int y = y0 + topHeight;
        const int count = GetCount();
        // Items start after the PC and the card; the outer loop makes one row per pass until every
        // item is taken.
        int i = kDiagramFixedChildren;
        while (i < count) {
            std::vector<ui::ControlUI*> row;
            int sum = 0, rowHeight = 0;
            bool anyMeasured = false;
            for (; i < count; ++i) {
                ui::ControlUI* item = GetItemAt(i);
                if (!item->IsOwnVisible()) continue;
                const bool measured = IsMeasuredItem(item);
                // An item that IsMeasuredItem rejects is placed in the row but adds nothing to its
                // width or height.
                const int w = measured ? W(item) : 0;
                // The first measured item always enters a row even when it is wider than rowWidth,
                // so each pass takes at least one item; the break leaves i on the item that opens
                // the next row.
                if (measured && anyMeasured && sum + w > rowWidth) break;
                row.push_back(item);
                sum += w;
                if (measured) {
                    anyMeasured = true;
                    rowHeight = std::max(rowHeight, H(item));
                }
            }
            // Reached when only hidden items remain, so no empty row wire is made.
            if (row.empty()) break;
            auto rowWire =
                MakeWire(NetWire::kHorizontal, rowWidth - W(wire2), kDiagramWireThickness,
                         kDiagramRowWireColor, {kDiagramRowWireIndent, 0, 0, 0});
            PlaceAt(rowWire.get(), x0 + kDiagramRowWireIndent, y, rowWire->GetFixedWidth(),
                    kDiagramWireThickness);
            const ui::Rect wirePos = rowWire->GetPos();
            int cursor = x0;
            for (ui::ControlUI* item : row) {
                const int top = wirePos.bottom + item->GetPadding().top;
                int left;
                // In centred placement every item of a row is centred on the same wire, and the
                // cursor does not advance.
                if (GetRowPlacement() == RowPlacement::Centred) {
                    left = wirePos.left + (wirePos.Width() - item->GetFixedWidth()) / 2;
                } else {
                    left = cursor + item->GetPadding().left;
                    // Only measured items advance the cursor, so an unmeasured item shares its
                    // left edge with the next one.
                    if (IsMeasuredItem(item)) cursor += W(item);
                }
                PlaceAt(item, left, top, item->GetFixedWidth(), item->GetFixedHeight());
            }
            wires_.push_back(std::move(rowWire));
            y += rowHeight;
            contentHeight += rowHeight + kDiagramWireThickness;
        }
        // 7. The top row's height.
        contentHeight += topHeight;
        // 8. The bus wire down the right-hand edge.
        const int busLeft = l + rowWidth + wire2->GetPadding().left;
        // The bus starts at wire 0's top and runs down the content height less its bottom padding.
        wire2->SetPos({busLeft, wire0->GetPos().top, busLeft + W(wire2),
                       wire0->GetPos().top + contentHeight - wire2->GetPadding().bottom},
                      false);
    }

    // 9. The scroll bar takes the content height; there is no horizontal scrolling. When the
    //    range shrank below the position, the children follow the clamp and so do the wires.
    ProcessScrollBar(pos_.Deflate(inset), 0, contentHeight);
    // Positive when the clamp moved content down; the wires follow by the same amount, as the
    // children already did.
    const int moved = scrollBefore.cy - GetScrollPos().cy;
    if (moved != 0)
        for (auto& wire : wires_) wire->Move(0, moved, false);
}

void DiagramContainer::Move(int dx, int dy, bool needInvalidate) {
    // Wires are not children, so they are shifted here as well; otherwise they would stay behind
    // when the container moves.
    ui::ContainerUI::Move(dx, dy, needInvalidate);
    for (auto& wire : wires_) wire->Move(dx, dy, false);
}

void DiagramContainer::DoPaint(ui::Painter& painter, const ui::Rect& dirty) {
    if (!pos_.Intersects(dirty)) return;
    ui::ContainerUI::DoPaint(painter, dirty);
    // Wires are painted after the children, so they are drawn over them, clipped to the inner
    // rectangle so that none spills onto the scroll bar.
    const ui::Rect clip = InnerRect().Intersect(dirty);
    if (clip.IsEmpty()) return;
    painter.PushClip(clip);
    for (auto& wire : wires_) wire->DoPaint(painter, clip);
    painter.PopClip();
}

void DiagramContainer::SetScrollPos(ui::Size pos) {
    const ui::ScrollBarUI* vBar = GetVerticalScrollBar();
    const int before = GetScrollPos().cy;
    // Visibility is taken before the base call; when the bar is hidden the wires stay where they
    // are.
    const bool visible = vBar && vBar->IsOwnVisible();
    ui::ContainerUI::SetScrollPos(pos);
    if (!visible) return;
    const int moved = GetScrollPos().cy - before;
    if (moved == 0) return;
    // A scroll position that grows moves content up, hence the negative shift.
    for (auto& wire : wires_) wire->Move(0, -moved, false);
    Invalidate();
}

bool DiagramContainer::HandleScrollEvent(ui::UiEvent& event) {
    const ui::ScrollBarUI* vBar = GetVerticalScrollBar();
    // Returns false when there is no usable bar, so the event goes on to the base container.
    if (!vBar || !vBar->IsVisible() || !vBar->IsEnabled()) return false;
    if (event.type == ui::EventType::ScrollWheel) {
        // A wheel event with delta 0 scrolls nothing but is still consumed.
        if (event.wheelDelta > 0)
            LineUp();
        else if (event.wheelDelta < 0)
            LineDown();
        return true;
    }
    if (event.type != ui::EventType::KeyDown) return false;
    switch (event.key) {
        case ui::kKeyPageUp:
            PageUp();
            return true;
        case ui::kKeyPageDown:
            PageDown();
            return true;
        case ui::kKeyEnd:
            EndDown();
            return true;
        case ui::kKeyHome:
            HomeUp();
            return true;
        case ui::kKeyUp:
            LineUp();
            return true;
        case ui::kKeyDown:
            LineDown();
            return true;
        default:
            return false;
    }
}

void DiagramContainer::DoEvent(ui::UiEvent& event) {
    // Scroll keys and wheel turns are taken before the base handler sees them.
    if (HandleScrollEvent(event)) return;
    ui::ContainerUI::DoEvent(event);
}

}  // namespace zmt
