// The diagram's layout arithmetic: the top row, rows of items under their row wires, the
// bus wire, narrow containers, and scrolling that moves items and wires together.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "monitor/DiagramContainer.h"
#include "ui/PaintManager.h"

namespace zmt {
namespace {

// A view that measures the items whose user data is "item", side by side or centred.
class TestDiagram : public DiagramContainer {
  public:
    explicit TestDiagram(RowPlacement placement = RowPlacement::SideBySide)
        : placement_(placement) {
        const auto file = std::filesystem::path(::testing::TempDir()) / "zmt-diagram-card.xml";
        std::ofstream(file) << "<VerticalLayout name=\"Card\" />";
        BuildCard(file.string(), nullptr);
    }
    bool IsMeasuredItem(ui::ControlUI* item) const override {
        return item->GetUserData() == "item";
    }
    RowPlacement GetRowPlacement() const override { return placement_; }

    ui::ControlUI* AddItem(int width, int height = 200, const ui::Rect& padding = {10, 0, 0, 0}) {
        auto item = std::make_unique<ui::ControlUI>();
        item->SetUserData("item");
        item->SetFixedWidth(width);
        item->SetFixedHeight(height);
        item->SetPadding(padding);
        return Add(std::move(item));
    }

  private:
    RowPlacement placement_;
};

// The vertical scroll bar takes 12 pixels and the bus wire 5: a container this wide has a
// row width of `rowWidth`.
int WidthForRow(int rowWidth) {
    return rowWidth + 5 + 12;
}

TEST(DiagramContainerTest, TopRowAndBusWireFollowTheFixedSizes) {
    TestDiagram d;
    d.SetPos({0, 0, WidthForRow(650), 400});
    EXPECT_EQ(d.PcControl()->GetPos(), (ui::Rect{10, 10, 90, 90}));
    ASSERT_EQ(d.Wires().size(), 3u);
    EXPECT_EQ(d.Wires()[0]->GetPos(), (ui::Rect{90, 47, 190, 52}));
    // The card is centred on the PC's height (truncated toward zero).
    EXPECT_EQ(d.CardControl()->GetPos(), (ui::Rect{190, 3, 320, 98}));
    EXPECT_EQ(d.Wires()[1]->GetPos(), (ui::Rect{320, 47, 650, 52}));
    // No rows: the bus runs the top row's height (125) down from wire 0.
    EXPECT_EQ(d.Wires()[2]->GetPos(), (ui::Rect{650, 47, 655, 172}));
}

TEST(DiagramContainerTest, RowsTakeWhatFitsAndAWideItemStandsAlone) {
    struct Case {
        const char* what;
        int rowWidth;
        std::vector<int> widths;     // fixed widths (padding 10 on the left)
        std::vector<int> rowOfItem;  // expected row of each item
    };
    const Case cases[] = {
        {"three 210-pixel items share a row of 650", 650, {200, 200, 200, 200}, {0, 0, 0, 1}},
        {"an item wider than the row stands alone", 650, {200, 700, 200}, {0, 1, 2}},
        {"every item wider than the row: one per row", 650, {700, 700}, {0, 1}},
        {"exactly full", 630, {200, 200, 200, 200}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        TestDiagram d;
        std::vector<ui::ControlUI*> items;
        for (int w : c.widths) items.push_back(d.AddItem(w));
        d.SetPos({0, 0, WidthForRow(c.rowWidth), 2000});
        const int rows = c.rowOfItem.back() + 1;
        ASSERT_EQ(d.Wires().size(), 3u + rows) << c.what;
        for (size_t i = 0; i < items.size(); ++i) {
            const ui::Rect wire = d.Wires()[3 + c.rowOfItem[i]]->GetPos();
            EXPECT_EQ(items[i]->GetPos().top, wire.bottom) << c.what << " item " << i;
        }
        // Side by side from the left edge: the second item of the first row follows the first.
        if (c.rowOfItem.size() > 1 && c.rowOfItem[1] == 0) {
            EXPECT_EQ(items[1]->GetPos().left, items[0]->GetPos().right + 10) << c.what;
        }
    }
}

TEST(DiagramContainerTest, ANarrowContainerLeavesEverythingWhereItWas) {
    TestDiagram d;
    ui::ControlUI* item = d.AddItem(200);
    d.SetPos({0, 0, 800, 600});
    const ui::Rect pc = d.PcControl()->GetPos(), it = item->GetPos();
    ASSERT_EQ(d.Wires().size(), 4u);
    d.SetPos({0, 0, 300, 600});  // less than PC + wire + card + bus (325 + scroll bar)
    EXPECT_EQ(d.PcControl()->GetPos(), pc);
    EXPECT_EQ(item->GetPos(), it);
    EXPECT_EQ(d.Wires().size(), 3u);
}

TEST(DiagramContainerTest, WiresAreThreePlusOnePerRowAfterEveryLayout) {
    TestDiagram d;
    for (int n : {0, 1, 3, 4, 7, 2}) {
        while (d.GetCount() - kDiagramFixedChildren < n) d.AddItem(200);
        while (d.GetCount() - kDiagramFixedChildren > n) d.RemoveAt(d.GetCount() - 1);
        for (int width : {WidthForRow(650), WidthForRow(420), WidthForRow(650)}) {
            d.SetPos({0, 0, width, 3000});
            const int perRow = width == WidthForRow(650) ? 3 : 2;
            const size_t rows = static_cast<size_t>((n + perRow - 1) / perRow);
            EXPECT_EQ(d.Wires().size(), 3u + rows) << n << " items, width " << width;
        }
    }
}

TEST(DiagramContainerTest, CentredItemsSitInTheMiddleOfTheirRowWire) {
    TestDiagram d(DiagramContainer::RowPlacement::Centred);
    ui::ControlUI* item = d.AddItem(300, 150, {0, 0, 0, 0});
    d.SetPos({0, 0, WidthForRow(650), 1000});
    const ui::Rect wire = d.Wires()[3]->GetPos();
    EXPECT_EQ(wire.left, 10);
    EXPECT_EQ(wire.Width(), 645);
    EXPECT_EQ(item->GetPos().left, wire.left + (wire.Width() - 300) / 2);
}

TEST(DiagramContainerTest, ScrollingALineMovesItemsAndWiresUpToTheRange) {
    ui::PaintManager pm;
    auto owned = std::make_unique<TestDiagram>();
    TestDiagram* d = owned.get();
    for (int i = 0; i < 9; ++i) d->AddItem(200);  // three rows of 200: content 125 + 615
    pm.AttachDialog(std::move(owned));
    pm.SetClientSize({WidthForRow(650), 500});
    pm.DoLayout();
    const int line = pm.GetDefaultFont().size + 8;
    const int range = d->GetScrollRange().cy;
    ASSERT_EQ(range, 125 + 3 * 205 - 500);
    ui::ControlUI* item = d->GetItemAt(kDiagramFixedChildren);
    int itemTop = item->GetPos().top;
    std::vector<int> wireTops;
    for (const auto& w : d->Wires()) wireTops.push_back(w->GetPos().top);

    int expected = 0;
    for (int step = 0; step < 20; ++step) {
        d->LineDown();
        const int moved = std::min(expected + line, range) - expected;
        expected += moved;
        EXPECT_EQ(d->GetScrollPos().cy, expected);
        EXPECT_EQ(item->GetPos().top, itemTop - moved);
        for (size_t w = 0; w < d->Wires().size(); ++w)
            EXPECT_EQ(d->Wires()[w]->GetPos().top, wireTops[w] - moved) << "wire " << w;
        itemTop = item->GetPos().top;
        for (size_t w = 0; w < d->Wires().size(); ++w) wireTops[w] = d->Wires()[w]->GetPos().top;
    }
    EXPECT_EQ(d->GetScrollPos().cy, range);
    // A new layout at the end position keeps items and wires together.
    pm.NeedUpdate();
    pm.DoLayout();
    EXPECT_EQ(d->Wires()[3]->GetPos().bottom, d->GetItemAt(kDiagramFixedChildren)->GetPos().top);
}

}  // namespace
}  // namespace zmt
