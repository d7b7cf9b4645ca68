// zmt-ui-preview's JSON dump of a hand-written layout.

#include <gtest/gtest.h>

#include "ui/LayoutBuilder.h"
#include "ui/PaintManager.h"
#include "ui/preview/TreeDump.h"

namespace zmt::ui {
namespace {

TEST(Preview, DumpsTheBuiltTreeWithStateFields) {
    PaintManager pm;
    LayoutBuilder b;
    auto root = b.BuildText(R"(<Window size="200,100"><VerticalLayout name="v" userdata="u">
        <Option name="o" selected="true" text="say &quot;hi&quot;" height="20"/>
        <TabLayout name="t" height="20"><Control/><Control/></TabLayout>
        <Progress name="p" value="30" height="10"/>
        <Combo name="c" height="20"><ListLabelElement/></Combo>
        <List name="l"><ListLabelElement/><ListLabelElement/></List>
    </VerticalLayout></Window>)",
                            "t.xml", nullptr, &pm);
    ASSERT_NE(root, nullptr);
    ControlUI* raw = root.get();
    // The dialog takes ownership, so a raw pointer is kept for the dump.
    pm.AttachDialog(std::move(root));
    // The client takes the window's declared 200x100, which the dumped root rect reflects.
    pm.SetClientSize(pm.GetInitSize());
    pm.Pump();
    std::string json = DumpTreeJson(raw);
    EXPECT_NE(json.find("\"class\": \"VerticalLayoutUI\""), std::string::npos);
    EXPECT_NE(json.find("\"userdata\": \"u\""), std::string::npos);
    EXPECT_NE(json.find("\"rect\": [0, 0, 200, 100]"), std::string::npos);
    // The &quot; entity is decoded while parsing and then backslash-escaped in the JSON.
    EXPECT_NE(json.find("\"text\": \"say \\\"hi\\\"\""), std::string::npos);
    EXPECT_NE(json.find("\"selected\": true"), std::string::npos);
    EXPECT_NE(json.find("\"page\": 0"), std::string::npos);
    EXPECT_NE(json.find("\"value\": 30"), std::string::npos);
    // The combo holds one item and the list holds two.
    EXPECT_NE(json.find("\"items\": 1"), std::string::npos);
    EXPECT_NE(json.find("\"items\": 2"), std::string::npos);
    EXPECT_EQ(JsonEscape(std::string("a\x01\n", 3)), "a\\u0001\\n");
}

}  // namespace
}  // namespace zmt::ui
