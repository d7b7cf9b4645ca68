// The property table: class identity strings, every attribute of every class safe with any
// value, clamping and reporting of unreadable values, a class registered by the program,
// and the layout documentation kept in step with the table.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/ui/LayoutDocTables.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/ListUI.h"
#include "ui/TreeViewUI.h"

namespace zmt::ui {
namespace {

using test::Window;

TEST(PropertyTable, ClassTextsAndInterfacesStayAsTheyWere) {
    struct Case {
        const char* element;
        const char* className;
        std::vector<const char*> interfaces;
    };
    const Case cases[] = {
        {"Control", "ControlUI", {"Control"}},
        {"Container", "ContainerUI", {"Container", "IContainer", "Control"}},
        {"VerticalLayout", "VerticalLayoutUI", {"VerticalLayout", "Container"}},
        {"HorizontalLayout", "HorizontalLayoutUI", {"HorizontalLayout", "Container"}},
        {"TabLayout", "TabLayoutUI", {"TabLayout", "Container"}},
        {"Label", "LabelUI", {"Label", "Control"}},
        {"Text", "TextUI", {"Text", "Label"}},
        {"Button", "ButtonUI", {"Button", "Label"}},
        {"Option", "OptionUI", {"Option", "Button", "Label"}},
        {"CheckBox", "CheckBoxUI", {"CheckBox", "Option", "Button"}},
        {"Edit", "EditUI", {"Edit", "Label"}},
        {"RichEdit", "RichEditUI", {"RichEdit", "Control"}},
        {"Combo", "ComboUI", {"Combo", "Container"}},
        {"Progress", "ProgressUI", {"Progress", "Label"}},
        {"ScrollBar", "ScrollBarUI", {"ScrollBar"}},
        {"List", "ListUI", {"List", "VerticalLayout", "Container"}},
        {"ListHeader", "ListHeaderUI", {"ListHeader", "HorizontalLayout"}},
        {"ListHeaderItem", "ListHeaderItemUI", {"ListHeaderItem", "Button"}},
        {"ListLabelElement",
         "ListLabelElementUI",
         {"ListLabelElement", "ListElement", "ListItem", "Label"}},
        {"ListContainerElement",
         "ListContainerElementUI",
         {"ListContainerElement", "ListElement", "ListItem", "HorizontalLayout"}},
        {"TreeView", "TreeViewUI", {"TreeView", "List"}},
        {"TreeNode", "TreeNodeUI", {"TreeNode", "ListContainerElement", "ListItem"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // A fresh control is built for each case, and SCOPED_TRACE adds the element name to any
        // failure inside the loop, so a failing case says which element broke.
        auto control = LayoutBuilder::CreateBuiltin(c.element);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetClass(), c.className);
        // Each listed interface must answer non-null; the names include the class's own and those
        // of its bases, and the streamed name shows which lookup failed.
        for (const char* i : c.interfaces) EXPECT_NE(control->GetInterface(i), nullptr) << i;
        // An unknown interface name must yield null rather than some default pointer.
        EXPECT_EQ(control->GetInterface("NoSuchInterface"), nullptr);
        // The class text names the class too.
        EXPECT_NE(LayoutBuilder::CreateBuiltin(c.className), nullptr);
    }
    // An interface of a second base is answered at that base's address.
    ListLabelElementUI element;
    // The comparison is against the pointer converted to each base, so GetInterface must return
    // that converted pointer; when the base is not the first, it can differ from &element, and
    // returning the object's own address would fail here.
    EXPECT_EQ(element.GetInterface("ListItem"), static_cast<ListItem*>(&element));
    EXPECT_EQ(element.GetInterface("Label"), static_cast<LabelUI*>(&element));
}

// Every attribute of every class, with values of every kind and size, on a control inside
// a window: nothing may crash, and a control answers its own class afterwards.
TEST(PropertyTable, EveryAttributeOfEveryClassTakesAnyValue) {
    // Values cover empty text, a word, a boolean, int bounds, a negative number beyond int, four-
    // and two-number lists, a colour, an image description, nested attribute text with an
    // unreadable inner value, an unterminated quote and a bare word.
    const char* values[] = {"",
                            "abc",
                            "true",
                            "0",
                            "-1",
                            "2147483647",
                            "-99999999999999999999",
                            "1,2,3,4",
                            "2147483647,2147483647,-2147483648,5",
                            "3,4",
                            "#FF00FF00",
                            "file='x.png' source='0,0,16,16'",
                            "width=\"16\" height=\"abc\" vscrollbarstyle=\"x='1'\"",
                            "width=\"16",
                            "hidden"};
    for (const ClassInfo* info : ControlClasses()) {
        for (const PropertyInfo* p : info->AllProperties()) {
            // A property without a setter has nothing to apply, so it is skipped; the getter is
            // still exercised for the others.
            if (!p->set) continue;
            for (const char* v : values) {
                SCOPED_TRACE(info->Element() + " " + p->name + "=" + v);
                // A new window for every value keeps an attribute applied earlier from affecting
                // the next case.
                Window w("<VerticalLayout name=\"root\"/>");
                auto control = info->Create();
                ASSERT_NE(control, nullptr);
                ControlUI* raw = control.get();
                // The root is a VerticalLayout, hence the cast to ContainerUI; ownership moves
                // into the container, and raw stays valid as long as w lives.
                static_cast<ContainerUI*>(w.pm.GetRoot())->Add(std::move(control));
                raw->ApplyAttribute(p->name, v);
                // Pumping and then painting runs the layout and drawing paths with the odd value
                // in place, which is where a bad value would crash.
                w.pm.Pump();
                RecordingPainter painter;
                w.pm.Paint(painter, {0, 0, 400, 300});
                // The getter's result is discarded; the call only has to survive the stored value.
                if (p->get) (void)p->get(*raw);
                EXPECT_EQ(raw->GetClass(), info->ClassName());
            }
        }
    }
}

TEST(PropertyTable, ScrollBarStylesOnListsAndTreesStyleTheBodysBars) {
    // The style values are entity-escaped attribute text, so the List's vertical bar reads
    // width="9" and its horizontal bar height="7".
    Window w(R"(<VerticalLayout>
  <List name="l" vscrollbarstyle="width=&quot;9&quot;" hscrollbarstyle="height=&quot;7&quot;"/>
  <TreeView name="t" hscrollbarstyle="height=&quot;6&quot;" vscrollbar="true"/>
</VerticalLayout>)");
    // No builder messages means every attribute, including the nested style text, was read.
    EXPECT_TRUE(w.builder.Messages().empty());
    auto* list = w.Find<ListUI>("l");
    ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
    ASSERT_NE(list->GetHorizontalScrollBar(), nullptr);
    EXPECT_EQ(list->GetVerticalScrollBar()->GetFixedWidth(), 9);
    EXPECT_EQ(list->GetHorizontalScrollBar()->GetFixedHeight(), 7);
    auto* tree = w.Find<TreeViewUI>("t");
    EXPECT_NE(tree->GetVerticalScrollBar(), nullptr);
    EXPECT_EQ(tree->GetHorizontalScrollBar()->GetFixedHeight(), 6);
}

TEST(PropertyTable, IntegersAreClampedAndUnreadableValuesReportedWithTheirLine) {
    Window w(R"(<VerticalLayout>
  <Control name="a" width="99999999999" padding="2147483647,-2147483648,0,0"/>
  <Control name="b" height="12"
      width="abc" align="middle"/>
  <Container name="c" childpadding="-5" inset="1,2,3"/>
</VerticalLayout>)");
    ControlUI* a = w.Find("a");
    // 99999999999 does not fit an int and is clamped to kMaxLayoutValue; no message is expected
    // for it.
    EXPECT_EQ(a->GetFixedWidth(), kMaxLayoutValue);
    // Both ends are clamped: 2147483647 becomes kMaxLayoutValue and -2147483648 becomes
    // -kMaxLayoutValue.
    EXPECT_EQ(a->GetPadding(), (Rect{kMaxLayoutValue, -kMaxLayoutValue, 0, 0}));
    EXPECT_EQ(w.Find("b")->GetFixedHeight(), 12);
    EXPECT_EQ(w.Find("b")->GetFixedWidth(), 0);  // kept
    // A negative child padding of -5 is stored as 0, and the expected messages hold nothing for
    // it, so this clamp is silent too.
    EXPECT_EQ(static_cast<ContainerUI*>(w.Find("c"))->GetChildPadding(), 0);
    std::vector<std::string> texts;
    for (const auto& m : w.builder.Messages()) texts.push_back(m.ToString());
    std::vector<std::string> expected = {
        "test.xml:3: bad value 'abc' for attribute 'width' of <Control>",
        "test.xml:3: bad value 'middle' for attribute 'align' of <Control>",
        "test.xml:5: bad value '1,2,3' for attribute 'inset' of <Container>",
    };
    EXPECT_EQ(texts, expected);
}

// A class of the program registers once and is then built and dumped like the library's.
class MeterUI : public ControlUI {
    ZMT_UI_DECLARE_CLASS(MeterUI)

  public:
    void SetLevel(int level) { level_ = level; }
    int GetLevel() const { return level_; }

  private:
    int level_ = 0;
};

// The body builds the ClassInfo that StaticClassInfo returns to RegisterControlClass in the test
// below.
ZMT_UI_DEFINE_CLASS(MeterUI) {
    // Element name "Meter" and class text "MeterUI", with ControlUI as the base, so inherited
    // attributes such as width and bkcolor apply; level has a setter, a getter and the range 0 to
    // 100.
    return ClassInfo::Make<MeterUI, ControlUI>("Meter", "MeterUI")
        .Interface<MeterUI>("Meter")
        .Int<MeterUI>("level", &MeterUI::SetLevel, &MeterUI::GetLevel, 0, 100, kPropInTree);
}

TEST(PropertyTable, AProgramClassRegistersOnceAndLayoutsNameIt) {
    // Registration has to come before the window is built, because the layout names <Meter> and
    // the builder needs the class to resolve it.
    RegisterControlClass(MeterUI::StaticClassInfo());
    Window w(
        R"(<VerticalLayout><Meter name="m" level="250" width="30" bkcolor="#FF000000"/></VerticalLayout>)");
    EXPECT_TRUE(w.builder.Messages().empty());
    auto* m = w.Find<MeterUI>("m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetClass(), "MeterUI");
    EXPECT_EQ(m->GetInterface("Meter"), m);
    // A level of 250 is clamped to the range maximum of 100, and the empty message list shows that
    // this clamp is not reported.
    EXPECT_EQ(m->GetLevel(), 100);
    EXPECT_EQ(m->GetFixedWidth(), 30);
    // GetAttribute reads back through the getter, so it gives the clamped value, not the text
    // written in the layout.
    EXPECT_EQ(m->GetAttribute("level"), "100");
    EXPECT_EQ(m->GetAttribute("bkcolor"), "#FF000000");
}

// docs/ui-layout.md lists the attributes of each class in a table after a marker
// "<!-- attributes: Element -->"; the names there are exactly the class's own settable
// attributes in the table.
TEST(PropertyTable, TheLayoutDocumentationListsExactlyTheRegisteredAttributes) {
    // The result maps an element name to its set of documented attribute names, read from the
    // markdown file under ZMT_DOCS_DIR.
    auto documented = doctables::DocumentedAttributes(ZMT_DOCS_DIR "/ui-layout.md");
    ASSERT_FALSE(documented.empty());
    for (const ClassInfo* info : ControlClasses()) {
        // Meter is registered by the test above, and that registration stays in the process, but
        // it has no table in the documentation.
        if (info->Element() == "Meter") continue;
        std::set<std::string> own = doctables::OwnSettableAttributes(*info);
        // A class with no settable attributes of its own needs no table.
        if (own.empty()) continue;
        SCOPED_TRACE(info->Element());
        ASSERT_TRUE(documented.count(info->Element())) << "no attribute table for the class";
        // Exact set equality, so a name missing from the documentation and a name documented but
        // not registered both fail.
        EXPECT_EQ(documented[info->Element()], own);
    }
}

}  // namespace
}  // namespace zmt::ui
