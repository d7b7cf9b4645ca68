// Layout computations: a table of small layouts and the rectangles they must give.

#include <gtest/gtest.h>

#include "tests/ui/UiTestUtil.h"
#include "ui/Layouts.h"

namespace zmt::ui {
namespace {

using test::Window;

// One case: a description, a layout, and the rectangle expected for each named control. The window
// used gives a 400 x 300 client area, as the expected rectangles show.
struct LayoutCase {
    const char* what;
    const char* xml;
    std::vector<std::pair<const char*, Rect>> expect;
};

// Worked example for the first case: 300 - 50 = 250 is split between b and c, 125 each, giving
// 50..175 and 175..300. For the inset case, the width is 400 - 10 - 30 = 360 (10..370), a takes
// 20..60, and b starts after 5 pixels of child padding at 65 and ends at 300 - 40 = 260. In the
// min-height case, b keeps 50 pixels although only 20 are left, so it overflows to 330.
const LayoutCase kCases[] = {
    {"vertical: fixed, stretch share the rest",
     R"(<VerticalLayout><Control name="a" height="50"/><Control name="b"/><Control name="c"/></VerticalLayout>)",
     {{"a", {0, 0, 400, 50}}, {"b", {0, 50, 400, 175}}, {"c", {0, 175, 400, 300}}}},
    {"vertical: odd remainder goes to the last stretching child",
     R"(<VerticalLayout><Control name="a"/><Control name="b"/></VerticalLayout>)",
     {{"a", {0, 0, 400, 150}}, {"b", {0, 150, 400, 300}}}},
    {"vertical: inset and child padding",
     R"(<VerticalLayout inset="10,20,30,40" childpadding="5"><Control name="a" height="40"/><Control name="b"/></VerticalLayout>)",
     {{"a", {10, 20, 370, 60}}, {"b", {10, 65, 370, 260}}}},
    {"vertical: padding is kept around the child",
     R"(<VerticalLayout><Control name="a" height="40" width="100" padding="7,3,0,2"/><Control name="b"/></VerticalLayout>)",
     {{"a", {7, 3, 107, 43}}, {"b", {0, 45, 400, 300}}}},
    {"vertical: max height caps a stretching child, the other takes the excess",
     R"(<VerticalLayout><Control name="a" maxheight="60"/><Control name="b"/></VerticalLayout>)",
     {{"a", {0, 0, 400, 60}}, {"b", {0, 60, 400, 300}}}},
    {"vertical: min height wins over a small share",
     R"(<VerticalLayout><Control name="a" height="280"/><Control name="b" minheight="50"/></VerticalLayout>)",
     {{"a", {0, 0, 400, 280}}, {"b", {0, 280, 400, 330}}}},
    {"vertical: hidden children take no room",
     R"(<VerticalLayout><Control name="a" visible="false" height="100"/><Control name="b"/></VerticalLayout>)",
     {{"b", {0, 0, 400, 300}}}},
    {"horizontal: fixed widths, stretch, child padding",
     R"(<HorizontalLayout childpadding="10"><Control name="a" width="100"/><Control name="b"/><Control name="c" width="50" height="20"/></HorizontalLayout>)",
     {{"a", {0, 0, 100, 300}}, {"b", {110, 0, 340, 300}}, {"c", {350, 0, 400, 20}}}},
    {"horizontal: min width of a stretching child",
     R"(<HorizontalLayout><Control name="a" minwidth="300"/><Control name="b"/></HorizontalLayout>)",
     {{"a", {0, 0, 300, 300}}, {"b", {300, 0, 400, 300}}}},
    {"float: placed by pos relative to the container, out of the flow",
     R"(<VerticalLayout inset="5,5,5,5"><Control name="f" float="true" pos="10,20,60,45"/><Control name="a"/></VerticalLayout>)",
     {{"f", {10, 20, 60, 45}}, {"a", {5, 5, 395, 295}}}},
    {"container: children overlap at their fixed size",
     R"(<Container inset="2,2,2,2"><Control name="a" width="30" height="10"/><Control name="b"/></Container>)",
     {{"a", {2, 2, 32, 12}}, {"b", {2, 2, 398, 298}}}},
    {"nested: horizontal inside vertical",
     R"(<VerticalLayout><HorizontalLayout height="30"><Control name="a" width="20"/><Control name="b"/></HorizontalLayout><Control name="c"/></VerticalLayout>)",
     {{"a", {0, 0, 20, 30}}, {"b", {20, 0, 400, 30}}, {"c", {0, 30, 400, 300}}}},
    {"tab: the current page fills the tab",
     R"(<TabLayout inset="1,1,1,1" selectedid="1"><Control name="p0"/><Control name="p1"/></TabLayout>)",
     {{"p1", {1, 1, 399, 299}}}},
    {"list: an empty header takes no room, rows stack in the body",
     R"(<List name="l"><ListLabelElement name="r0"/><ListLabelElement name="r1" height="30"/></List>)",
     {{"r0", {0, 0, 400, 24}}, {"r1", {0, 24, 400, 54}}}},
    {"list: a header with columns sits on top",
     R"(<List><ListHeaderItem name="h0" width="50"/><ListHeaderItem name="h1"/><ListLabelElement name="r0"/></List>)",
     {{"h0", {0, 0, 50, 24}}, {"h1", {50, 0, 400, 24}}, {"r0", {0, 24, 400, 48}}}},
    {"overflow: fixed children that do not fit keep their size",
     R"(<VerticalLayout><Control name="a" height="200"/><Control name="b" height="200"/></VerticalLayout>)",
     {{"a", {0, 0, 400, 200}}, {"b", {0, 200, 400, 400}}}},
};

TEST(Layout, TableOfSmallLayouts) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Window w(c.xml);
        // The streamed message is evaluated only when the assertion fails, that is when the list
        // is not empty, so element [0] exists at that point.
        ASSERT_TRUE(w.builder.Messages().empty()) << w.builder.Messages()[0].ToString();
        for (const auto& [name, rect] : c.expect) EXPECT_EQ(w.RectOf(name), rect) << name;
    }
}

TEST(Layout, DistributeAxisHandsOnTheExcessOfClampedItems) {
    // Three stretching items in 300: the first capped at 50, the second held at 150 minimum.
    auto sizes = DistributeAxis({{0, 0, 50}, {0, 150, 9999}, {0, 0, 9999}}, 300);
    EXPECT_EQ(sizes, (std::vector<int>{50, 150, 100}));
    // Negative room: stretching items get nothing (or their minimum), fixed keep theirs.
    EXPECT_EQ(DistributeAxis({{40, 0, 9999}, {0, 0, 9999}, {0, 10, 9999}}, -5),
              (std::vector<int>{40, 0, 10}));
    // No items give an empty result.
    EXPECT_TRUE(DistributeAxis({}, 100).empty());
}

TEST(Layout, ResizingTheWindowLaysOutAgain) {
    Window w(
        R"(<HorizontalLayout><Control name="a" width="100"/><Control name="b"/></HorizontalLayout>)");
    w.pm.SetClientSize({600, 100});
    w.pm.Pump();
    // The stretching b takes everything after a's 100 pixels, up to the new 600-pixel width.
    EXPECT_EQ(w.RectOf("b"), (Rect{100, 0, 600, 100}));
    // A change of a child's size asks for a new layout.
    w.Find("a")->SetFixedWidth(250);
    w.pm.Pump();
    EXPECT_EQ(w.RectOf("b"), (Rect{250, 0, 600, 100}));
}

TEST(Layout, ScrollingClampsToTheRangeAndMovesTheChildren) {
    Window w(R"(<VerticalLayout name="box" vscrollbar="true" scrollstepsize="30">
                  <Control name="a" height="200"/><Control name="b" height="200"/>
                </VerticalLayout>)");
    auto* box = w.Find<ContainerUI>("box");
    ASSERT_NE(box, nullptr);
    // 400 pixels of content in a 300-pixel view.
    EXPECT_EQ(box->GetScrollRange().cy, 100);
    // The scroll bar takes 12 pixels of the 400-pixel width.
    EXPECT_EQ(w.RectOf("a").Width(), 400 - 12);  // the scroll bar takes its width
    // LineDown moves by scrollstepsize, 30, and the children move up by the same amount.
    box->LineDown();
    EXPECT_EQ(box->GetScrollPos().cy, 30);
    EXPECT_EQ(w.RectOf("a").top, -30);
    // The requested position is clamped to the range, 100, so b, which starts 200 pixels down, now
    // sits at 200 - 100 = 100.
    box->SetScrollPos({0, 1000});
    EXPECT_EQ(box->GetScrollPos().cy, 100);
    EXPECT_EQ(w.RectOf("b").top, 100);
    box->LineDown();  // already at the end
    EXPECT_EQ(box->GetScrollPos().cy, 100);
    box->SetScrollPos({0, -50});
    EXPECT_EQ(box->GetScrollPos().cy, 0);
    EXPECT_EQ(w.RectOf("a").top, 0);
    // A page is larger than the whole range, so one PageDown reaches the end.
    box->PageDown();
    EXPECT_EQ(box->GetScrollPos().cy, 100);
    box->HomeUp();
    EXPECT_EQ(box->GetScrollPos().cy, 0);
    box->EndDown();
    EXPECT_EQ(box->GetScrollPos().cy, 100);
    // A layout keeps the position; a window that grows shrinks the range and the position.
    w.pm.SetClientSize({400, 350});
    w.pm.Pump();
    // A 350-pixel view of 400 pixels of content leaves a range of 50, and the position of 100 is
    // clamped to it.
    EXPECT_EQ(box->GetScrollRange().cy, 50);
    EXPECT_EQ(box->GetScrollPos().cy, 50);
    EXPECT_EQ(w.RectOf("a").top, -50);
}

TEST(Layout, WheelAndKeysScrollByTheDefaultLineStep) {
    // The default font is 12 high, and no scrollstepsize is given, so the line step comes from the
    // font.
    Window w(R"(<Window><Font id="0" size="12" default="true"/>
                <VerticalLayout name="box" vscrollbar="true"><Control name="a" height="1000"/>
                </VerticalLayout></Window>)");
    auto* box = w.Find<ContainerUI>("box");
    // A wheel delta of -1 scrolls down one line of 20 pixels. A delta of +3 then tries to go up 60
    // and is clamped at 0.
    w.pm.MouseWheel({50, 50}, -1);
    EXPECT_EQ(box->GetScrollPos().cy, 20);  // font height 12 + 8
    w.pm.MouseWheel({50, 50}, +3);
    EXPECT_EQ(box->GetScrollPos().cy, 0);
}

}  // namespace
}  // namespace zmt::ui
