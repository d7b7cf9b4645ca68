// Lists and trees that scroll both ways: the vertical and horizontal bars together, the
// header moving with the rows, the rows as wide as the columns, columns dragged by the
// user, and row children placed in the columns.

#include <gtest/gtest.h>

#include "tests/ui/UiTestUtil.h"
#include "ui/Controls.h"
#include "ui/ListUI.h"
#include "ui/TreeViewUI.h"

namespace zmt::ui {
namespace {

using test::Window;

// A list of `rows` rows under a header of three columns (100, 200 and 300 pixels).
std::string ListLayout(int rows, const std::string& listAttributes) {
    std::string xml = "<VerticalLayout><List name=\"l\" " + listAttributes +
                      "><ListHeader height=\"20\">"
                      "<ListHeaderItem name=\"h0\" width=\"100\"/>"
                      "<ListHeaderItem name=\"h1\" width=\"200\"/>"
                      "<ListHeaderItem name=\"h2\" width=\"300\"/></ListHeader>";
    for (int i = 0; i < rows; ++i) {
        std::string n = std::to_string(i);
        xml += "<ListContainerElement name=\"r" + n +
               "\" height=\"30\">"
               "<Label name=\"a" +
               n +
               "\" text=\"A\" height=\"20\"/>"
               "<Button name=\"b" +
               n +
               "\" width=\"75\" height=\"24\"/>"
               "<Control name=\"c" +
               n + "\"/></ListContainerElement>";
    }
    return xml + "</List></VerticalLayout>";
}

TEST(ListScroll, BothBarsWorkTogetherWithWheelAndKeys) {
    for (const char* element : {"List", "TreeView"}) {
        SCOPED_TRACE(element);
        std::string xml = ListLayout(40, "vscrollbar=\"true\" hscrollbar=\"true\"");
        if (std::string(element) == "TreeView") {
            xml = "<VerticalLayout><TreeView name=\"l\" vscrollbar=\"true\" hscrollbar=\"true\">";
            for (int i = 0; i < 40; ++i) xml += "<TreeNode text=\"n\" width=\"900\"/>";
            xml += "</TreeView></VerticalLayout>";
        }
        Window w(xml, {400, 300});
        auto* list = w.Find<ListUI>("l");
        ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
        ASSERT_NE(list->GetHorizontalScrollBar(), nullptr);
        EXPECT_GT(list->GetScrollRange().cy, 0);
        EXPECT_GT(list->GetScrollRange().cx, 0);

        Point inside{100, 150};
        w.pm.MouseWheel(inside, -1);
        int afterWheel = list->GetScrollPos().cy;
        EXPECT_GT(afterWheel, 0);
        w.pm.MouseWheel(inside, -1, kModShift);
        EXPECT_GT(list->GetScrollPos().cx, 0);
        EXPECT_EQ(list->GetScrollPos().cy, afterWheel);

        list->SetFocus();
        w.pm.Key(kKeyPageDown);
        EXPECT_GT(list->GetScrollPos().cy, afterWheel);
        w.pm.Key(kKeyEnd);
        w.pm.Key(kKeyPageDown);
        EXPECT_EQ(list->GetScrollPos().cy, list->GetScrollRange().cy);
        int x = list->GetScrollPos().cx;
        w.pm.Key(kKeyRight);
        EXPECT_GT(list->GetScrollPos().cx, x);
    }
}

TEST(ListScroll, HeaderAndRowsScrollSidewaysAsOne) {
    Window w(ListLayout(3, "hscrollbar=\"true\""), {400, 300});
    auto* list = w.Find<ListUI>("l");
    // The rows are as wide as the columns: 600 pixels in a 400-pixel list.
    EXPECT_EQ(w.RectOf("r0").Width(), 600);
    EXPECT_EQ(list->GetColumnsWidth(), 600);
    EXPECT_EQ(list->GetScrollRange().cx, 600 - 400);
    EXPECT_EQ(w.RectOf("h1").left, 100);
    EXPECT_EQ(w.RectOf("a0").left, 5);

    list->SetScrollPos({150, 0});
    EXPECT_EQ(list->GetScrollPos().cx, 150);
    EXPECT_EQ(w.RectOf("h1").left, -50);
    EXPECT_EQ(w.RectOf("a0").left, -145);
    EXPECT_EQ(w.RectOf("r2").left, -150);

    // A new layout keeps them together.
    w.pm.SetClientSize({420, 300});
    w.pm.Pump();
    EXPECT_EQ(list->GetScrollPos().cx, 150);
    EXPECT_EQ(w.RectOf("h2").left - w.RectOf("c1").left, 0);

    // Wider than the columns: nothing to scroll, the position snaps back with the header.
    w.pm.SetClientSize({700, 300});
    w.pm.Pump();
    EXPECT_EQ(list->GetScrollPos().cx, 0);
    EXPECT_EQ(w.RectOf("h0").left, 0);
    EXPECT_EQ(w.RectOf("r0").Width(), 700);
}

TEST(ListScroll, RowChildrenSitInTheirColumns) {
    Window w(ListLayout(2, ""), {700, 300});
    Rect row = w.RectOf("r1");
    // Label: 5 pixels inside both edges of column 0, centred vertically at its height.
    EXPECT_EQ(w.RectOf("a1"), (Rect{5, row.top + 5, 95, row.top + 25}));
    // Button 75 x 24 in column 1 (100..300): centred.
    EXPECT_EQ(w.RectOf("b1"), (Rect{100 + 62, row.top + 3, 100 + 62 + 75, row.top + 27}));
    // Other controls take the whole column.
    EXPECT_EQ(w.RectOf("c1"), (Rect{300, row.top, 600, row.bottom}));
}

TEST(ListScroll, ColumnsAreDraggedDownToTheirMinimumWidth) {
    Window w(ListLayout(2, "hscrollbar=\"true\""), {400, 300});
    Rect h0 = w.RectOf("h0");
    Point grip{h0.right - 2, h0.top + 5};
    w.pm.MouseMove(grip);
    w.pm.MouseDown(grip);
    w.pm.MouseMove({grip.x + 40, grip.y});
    w.pm.MouseUp({grip.x + 40, grip.y});
    w.pm.Pump();
    EXPECT_EQ(w.RectOf("h0").Width(), 140);
    EXPECT_EQ(w.RectOf("h1").left, 140);
    EXPECT_EQ(w.RectOf("b0").left, 140 + 62);
    EXPECT_EQ(w.Find<ListUI>("l")->GetColumnsWidth(), 640);
    EXPECT_TRUE(w.recorder.Only({"click"}).empty());

    grip = {w.RectOf("h0").right - 1, grip.y};
    w.pm.MouseDown(grip);
    w.pm.MouseMove({grip.x - 1000, grip.y});
    w.pm.MouseUp({grip.x - 1000, grip.y});
    w.pm.Pump();
    EXPECT_EQ(w.RectOf("h0").Width(), ListHeaderItemUI::kMinColumnWidth);

    // A click in the middle of a column is still a click.
    w.pm.Click(w.Find("h1"));
    EXPECT_EQ(w.recorder.Only({"click"}), (std::vector<std::string>{"click:h1"}));
}

}  // namespace
}  // namespace zmt::ui
