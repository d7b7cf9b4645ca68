// The frameless window's hit test (resize zones, caption, client classes) and its
// rounded-corner region.

#include <gtest/gtest.h>

#include "tests/ui/UiTestUtil.h"
#include "ui/Messages.h"
#include "ui/WindowPattern.h"

namespace zmt::ui {
namespace {

using test::Window;

// A 400 x 300 window: size box 4 on every side, caption 0,0,0,30 with a label, a button,
// an option and a text in it.
const char* kWindow = R"(<Window size="400,300" caption="0,0,0,30" sizebox="4,4,4,4">
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Label name="title" width="100"/>
      <Button name="closebtn" width="30"/>
      <Option name="tab" width="30"/>
      <Text name="txt" width="30"/>
      <Control name="blank" mouse="false"/>
    </HorizontalLayout>
    <Control/>
  </VerticalLayout>
</Window>)";

struct HitCase {
    Point pt;
    bool zoomed;
    int main;       // answer of the main window (exact names, Text stays client)
    int secondary;  // answer of the other windows (names ignoring case)
};

TEST(WindowPattern, HitTestTableForBothWindowKinds) {
    Window w(kWindow, {400, 300});
    auto classAt = [&](Point p) -> std::string_view {
        ControlUI* c = w.pm.FindControl(p);
        return c ? c->GetClass() : std::string_view{};
    };
    const HitCase cases[] = {
        // resize zones (not zoomed)
        {{1, 1}, false, msg::kHtTopLeft, msg::kHtTopLeft},
        {{200, 2}, false, msg::kHtTop, msg::kHtTop},
        {{398, 3}, false, msg::kHtTopRight, msg::kHtTopRight},
        {{0, 150}, false, msg::kHtLeft, msg::kHtLeft},
        {{396, 150}, false, msg::kHtRight, msg::kHtRight},
        {{2, 299}, false, msg::kHtBottomLeft, msg::kHtBottomLeft},
        {{200, 296}, false, msg::kHtBottom, msg::kHtBottom},
        {{399, 297}, false, msg::kHtBottomRight, msg::kHtBottomRight},
        // zoomed: no resize zones, the caption still drags
        {{1, 1}, true, msg::kHtCaption, msg::kHtCaption},
        {{399, 150}, true, msg::kHtClient, msg::kHtClient},
        // caption over a label drags, over a button or option it is client area
        {{50, 10}, false, msg::kHtCaption, msg::kHtCaption},
        {{50, 10}, true, msg::kHtCaption, msg::kHtCaption},
        {{110, 10}, false, msg::kHtClient, msg::kHtClient},
        {{110, 10}, true, msg::kHtClient, msg::kHtClient},
        {{140, 10}, false, msg::kHtClient, msg::kHtClient},
        // a text in the caption is client area in the main window only
        {{170, 10}, false, msg::kHtClient, msg::kHtCaption},
        // no control of its own under the point: the layout behind it answers caption
        {{300, 10}, false, msg::kHtCaption, msg::kHtCaption},
        // below the caption
        {{200, 30}, false, msg::kHtClient, msg::kHtClient},
        {{200, 200}, false, msg::kHtClient, msg::kHtClient},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt.x << "," << c.pt.y << (c.zoomed ? " zoomed" : ""));
        HitTestInput in = MainWindowHitTestDefaults();
        in.pt = c.pt;
        in.client = {0, 0, 400, 300};
        in.zoomed = c.zoomed;
        in.sizeBox = w.pm.GetSizeBox();
        in.caption = w.pm.GetCaptionRect();
        in.classAt = classAt;
        EXPECT_EQ(WindowHitTest(in), c.main) << "main";
        HitTestInput sec = SecondaryWindowHitTestDefaults();
        sec.pt = in.pt;
        sec.client = in.client;
        sec.zoomed = in.zoomed;
        sec.sizeBox = in.sizeBox;
        sec.caption = in.caption;
        sec.classAt = classAt;
        EXPECT_EQ(WindowHitTest(sec), c.secondary) << "secondary";
    }
}

TEST(WindowPattern, ClassNamesCompareExactlyOrIgnoringCase) {
    HitTestInput in = MainWindowHitTestDefaults();
    in.client = {0, 0, 100, 100};
    in.caption = {0, 0, 0, 20};
    in.pt = {50, 10};
    in.classAt = [](Point) { return std::string_view("buttonui"); };
    EXPECT_EQ(WindowHitTest(in), msg::kHtCaption);
    HitTestInput sec = SecondaryWindowHitTestDefaults();
    sec.client = in.client;
    sec.caption = in.caption;
    sec.pt = in.pt;
    sec.classAt = in.classAt;
    EXPECT_EQ(WindowHitTest(sec), msg::kHtClient);
    // Caption margins: left and right are taken from the client's edges.
    in.caption = {10, 0, 10, 20};
    in.classAt = [](Point) { return std::string_view("LabelUI"); };
    in.pt = {9, 10};
    EXPECT_EQ(WindowHitTest(in), msg::kHtClient);
    in.pt = {89, 10};
    EXPECT_EQ(WindowHitTest(in), msg::kHtCaption);
    in.pt = {90, 10};
    EXPECT_EQ(WindowHitTest(in), msg::kHtClient);
}

TEST(WindowPattern, RoundCornerRegion) {
    EXPECT_FALSE(RoundCornerRegion({400, 300}, {0, 0}, false).has_value());
    EXPECT_FALSE(RoundCornerRegion({400, 300}, {6, 6}, true).has_value());
    auto r = RoundCornerRegion({400, 300}, {6, 6}, false);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->rect, (Rect{0, 0, 401, 301}));
    EXPECT_EQ(r->corner, (Size{6, 6}));
    EXPECT_FALSE(RegionContains(*r, {0, 0}));
    EXPECT_TRUE(RegionContains(*r, {3, 0}));
    EXPECT_TRUE(RegionContains(*r, {200, 150}));
    EXPECT_TRUE(RegionContains(*r, {400, 150}));
    EXPECT_FALSE(RegionContains(*r, {400, 300}));
    EXPECT_FALSE(RegionContains(*r, {401, 150}));
}

}  // namespace
}  // namespace zmt::ui
