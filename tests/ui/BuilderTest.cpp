// The layout-file builder: window values, fonts, defaults, the factory, and error reports
// with file and line for everything it cannot build.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/ui/UiTestUtil.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"

namespace zmt::ui {
namespace {

using test::Window;

// A control class the library does not know, made only through the factory below. It handles
// "needle" itself and passes every other name to ContainerUI, so width and children still work as
// for any container.
class Gauge : public ContainerUI {
  public:
    std::string_view GetClass() const override { return "GaugeUI"; }
    bool SetAttribute(std::string_view name, std::string_view value) override {
        if (name == "needle") {
            needle = std::string(value);
            return true;
        }
        return ContainerUI::SetAttribute(name, value);
    }
    std::string needle;
};

// Records every element name it is asked about, in order. It makes a Gauge for "gauge" in any
// letter case and returns nullptr for anything else.
struct GaugeFactory : ControlFactory {
    std::vector<std::string> asked;
    std::unique_ptr<ControlUI> CreateControl(std::string_view name) override {
        asked.emplace_back(name);
        if (EqualsNoCase(name, "gauge")) return std::make_unique<Gauge>();
        return nullptr;
    }
};

TEST(Builder, WindowValuesFontsAndDefaultsReachThePaintManager) {
    // The Font with default="true" has no id and is listed as id 0, beside id 7. The Default value
    // carries escaped quotes, so it is itself an attribute list applied to every Button.
    Window w(R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="640,480" caption="0,0,0,32" sizebox="4,5,6,7" roundcorner="3,4" mininfo="320,200">
  <Font name="Sans" size="12" default="true"/>
  <Font id="7" name="Sans" size="18" bold="true" underline="true" italic="true"/>
  <Default name="Button" value="height=&quot;24&quot; textcolor=&quot;#FF102030&quot;"/>
  <VerticalLayout><Button name="b" textcolor="#FF000001"/><Button name="c"/></VerticalLayout>
</Window>)");
    EXPECT_TRUE(w.builder.Messages().empty());
    // Each window attribute is expected on the paint manager as the numbers written: "640,480"
    // becomes a Size and "0,0,0,32" a Rect.
    EXPECT_EQ(w.pm.GetInitSize(), (Size{640, 480}));
    EXPECT_EQ(w.pm.GetCaptionRect(), (Rect{0, 0, 0, 32}));
    EXPECT_EQ(w.pm.GetSizeBox(), (Rect{4, 5, 6, 7}));
    EXPECT_EQ(w.pm.GetRoundCorner(), (Size{3, 4}));
    EXPECT_EQ(w.pm.GetMinInfo(), (Size{320, 200}));
    EXPECT_EQ(w.pm.GetDefaultFont().size, 12);
    ASSERT_NE(w.pm.GetFont(7), nullptr);
    EXPECT_TRUE(w.pm.GetFont(7)->bold && w.pm.GetFont(7)->underline && w.pm.GetFont(7)->italic);
    EXPECT_EQ(w.pm.GetFontIds(), (std::vector<int>{0, 7}));
    // Defaults first, then the element's own attributes.
    EXPECT_EQ(w.Find("b")->GetFixedHeight(), 24);
    // b's own textcolor overrides the default's #FF102030, while c has no textcolor and keeps the
    // default. Both keep the default height of 24.
    EXPECT_EQ(w.Find("b")->GetTextColor(), 0xFF000001u);
    EXPECT_EQ(w.Find("c")->GetTextColor(), 0xFF102030u);
}

TEST(Builder, UnknownElementsAndAttributesAreReportedWithFileAndLineAndSkipped) {
    Window w(R"(<Window size="100,100" sizzle="1">
  <VerticalLayout>
    <Label name="l" colour="red"/>
    <Blinker name="x"><Button name="inside"/></Blinker>
    <Button name="ok"/>
    <Label><Button name="child-of-label"/></Label>
  </VerticalLayout>
</Window>)");
    std::vector<std::string> got;
    for (const auto& m : w.builder.Messages()) got.push_back(m.ToString());
    // Exactly four messages, in document order. The Button inside <Blinker> adds none, because the
    // whole subtree is skipped unread.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "test.xml:1: unknown window attribute 'sizzle'",
                       "test.xml:3: unknown attribute 'colour' of <Label>",
                       "test.xml:4: unknown element <Blinker>",
                       "test.xml:6: <Label> cannot hold <Button>",
                   }));
    // The label with the unknown attribute is still built; only that attribute is dropped.
    EXPECT_NE(w.Find("l"), nullptr);
    EXPECT_NE(w.Find("ok"), nullptr);
    EXPECT_EQ(w.Find("inside"), nullptr);  // the unknown element's subtree is skipped
}

TEST(Builder, UnknownElementsGoToTheFactory) {
    GaugeFactory factory;
    Window w(
        R"(<HorizontalLayout><Gauge name="g" needle="red" width="40"><Label name="in"/></Gauge><Nope/></HorizontalLayout>)",
        {400, 300}, &factory);
    auto* g = w.Find<Gauge>("g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->needle, "red");
    EXPECT_EQ(g->GetPos(), (Rect{0, 0, 40, 300}));
    EXPECT_EQ(w.pm.FindSubControlByName(g, "in")->GetParent(), g);
    // Library classes never reach the factory.
    EXPECT_EQ(factory.asked, (std::vector<std::string>{"Gauge", "Nope"}));
    ASSERT_EQ(w.builder.Messages().size(), 1u);
    EXPECT_EQ(w.builder.Messages()[0].line, 1);
}

TEST(Builder, BadInputNeverCrashesAndSaysWhy) {
    // Each text is broken in its own way: empty, not XML, unclosed, no content, bad numbers and
    // colours, fonts and defaults without values, an unterminated quote inside a Default value,
    // out-of-range selected ids, misplaced list parts, and missing or bad includes.
    const char* bad[] = {
        "",
        "not xml at all",
        "<Window>",
        "<Window></Window>",
        "<Window size='x'><Control/></Window>",
        "<VerticalLayout><Control width='-5' height='abc' padding='1,2' "
        "bkcolor='#GG'/></VerticalLayout>",
        "<Window><Font size='0'/><Font id='z'/><Default name='Button'/><Control/></Window>",
        "<Window><Default name='Button' value='height=\"24'/><Button/></Window>",
        "<List><ListHeader/><ListHeader/><ListHeaderItem/><TreeNode><TreeNode/></TreeNode></List>",
        "<TabLayout selectedid='99'><Control/></TabLayout>",
        "<Combo selectedid='5'><Control/></Combo>",
        "<VerticalLayout><Include source='/nonexistent.xml' count='3'/></VerticalLayout>",
        "<VerticalLayout><Include/><Include source='x' count='-1'/></VerticalLayout>",
    };
    // Every case must survive being built, laid out, pumped and painted. A clip depth of 0 after
    // painting means each clip pushed during paint was popped.
    for (const char* xml : bad) {
        SCOPED_TRACE(xml);
        Window w(xml);
        w.pm.SetClientSize({50, 50});
        w.pm.Pump();
        RecordingPainter painter;
        w.pm.Paint(painter, {0, 0, 50, 50});
        EXPECT_EQ(painter.ClipDepth(), 0);
    }
    // Unreadable text names the line of the fault.
    LayoutBuilder b;
    EXPECT_EQ(b.BuildText("<Window>\n<VerticalLayout>\n</Window>", "w.xml"), nullptr);
    ASSERT_EQ(b.Messages().size(), 1u);
    EXPECT_EQ(b.Messages()[0].file, "w.xml");
    EXPECT_EQ(b.Messages()[0].line, 3);
}

TEST(Builder, DeepNestingIsRefusedNotRecursedInto) {
    std::string xml;
    // 5000 nested containers. The builder must return nullptr with a message about nesting, so the
    // depth is checked and never followed down one call per level.
    for (int i = 0; i < 5000; ++i) xml += "<Container>";
    for (int i = 0; i < 5000; ++i) xml += "</Container>";
    LayoutBuilder b;
    EXPECT_EQ(b.BuildText(xml, "deep.xml"), nullptr);
    ASSERT_FALSE(b.Messages().empty());
    EXPECT_NE(b.Messages()[0].text.find("nested"), std::string::npos);
}

TEST(Builder, FilesAreFoundInTheSkinFolderAndIncludesBeside) {
    // The resource path is shared by every PaintManager, so this test sets it back to "" at its
    // end.
    PaintManager::SetResourcePath(ZMT_UI_TEST_LAYOUTS);
    PaintManager pm;
    LayoutBuilder b;
    // include_host.xml is found in the resource folder, and the files it includes are looked up
    // beside it.
    auto root = b.BuildFile("include_host.xml", nullptr, &pm);
    ASSERT_NE(root, nullptr);
    for (const auto& m : b.Messages()) ADD_FAILURE() << m.ToString();
    // GetInterface("Container") gives the root as a container, or nullptr if it is not one.
    auto* box = static_cast<ContainerUI*>(root->GetInterface("Container"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCount(), 3);  // a label and the included row, twice
    EXPECT_EQ(box->GetItemAt(1)->GetClass(), "HorizontalLayoutUI");

    // A missing file is reported under the name exactly as it was given.
    EXPECT_EQ(b.BuildFile("missing.xml", nullptr, &pm), nullptr);
    EXPECT_EQ(b.Messages().back().file, "missing.xml");
    PaintManager::SetResourcePath("");
}

}  // namespace
}  // namespace zmt::ui
