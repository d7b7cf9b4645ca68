// Behaviour of the library's controls as a user drives them: options and check boxes,
// edits, combo, list, tree, tab layout, progress and the register extension.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tests/ui/UiTestUtil.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/ListUI.h"
#include "ui/Painter.h"
#include "ui/TreeViewUI.h"

namespace zmt::ui {
namespace {

using test::Window;

// The state colour and the state images of a button lie under its icon (a background image
// placed with dest); a background image that fills the button stays under them.
TEST(Controls, ButtonStateGoesUnderTheIcon) {
    // Three 60-pixel controls side by side: the first two draw an icon placed with dest, and the
    // third has a background image that fills it.
    Window w(R"(<HorizontalLayout>
        <Button name="tool" width="60" hotbkcolor="#FF112233" bkimage="file='icon.png' dest='4,4,20,20'"/>
        <Option name="tab" width="60" selected="true" selectedimage="sel.png" bkimage="file='tab.png' dest='2,2,18,18'"/>
        <Button name="plain" width="60" bkimage="back.png" hotimage="hot.png"/>
    </HorizontalLayout>)");
    // With 180 pixels for three 60-pixel controls, tool covers 0..60, tab covers 60..120 and plain
    // covers 120..180. The mouse points x=30 and x=150 used below therefore land on tool and
    // plain.
    w.pm.SetClientSize({180, 30});
    w.pm.DoLayout();
    // Paints c into a recording painter and checks three things: some call mentions `under`, some
    // call mentions `over`, and the first `under` call comes before the first `over` call.
    // Matching is by substring, so a colour text or an image file name is enough.
    auto order = [&](ControlUI* c, const std::string& under, const std::string& over) {
        RecordingPainter painter;
        // The control's own position is passed as the area to paint, so the whole control is
        // drawn.
        c->DoPaint(painter, c->GetPos());
        const auto& calls = painter.Calls();
        auto find = [&](const std::string& part) {
            return std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
                return call.find(part) != std::string::npos;
            });
        };
        // Both iterators point into the same call list, so comparing them with EXPECT_LT compares
        // the order in which the calls were painted.
        auto u = find(under), o = find(over);
        EXPECT_NE(u, calls.end()) << under;
        EXPECT_NE(o, calls.end()) << over;
        EXPECT_LT(u, o) << under << " is not under " << over;
    };
    auto* tool = w.Find<ButtonUI>("tool");
    // Hovering is what makes the button hot. The ASSERT stops here because without the hot state
    // the hot colour would never be painted.
    w.pm.MouseMove({30, 15});
    ASSERT_TRUE(tool->IsHot());
    order(tool, "#FF112233", "icon.png");
    // The option is selected in the XML, so its selected image is drawn without any hovering.
    order(w.Find<OptionUI>("tab"), "sel.png", "tab.png");
    auto* plain = w.Find<ButtonUI>("plain");
    w.pm.MouseMove({150, 15});
    ASSERT_TRUE(plain->IsHot());
    // A background image without dest fills the button, so the hot image must be painted over it,
    // not under it.
    order(plain, "back.png", "hot.png");
}

// A larger font widens a fixed-width button instead of cutting its text ("ead selecte");
// edit boxes and wrapping texts keep the size they were given.
TEST(Controls, LabelsAndButtonsGrowWithTheirText) {
    Window w(R"(<HorizontalLayout>
        <Button name="btn" text="Read selected" width="20" height="10" textpadding="4,0,4,0"/>
        <Label name="short" text="OK" width="200" height="30"/>
        <Edit name="edit" text="a long text in a small box" width="20" height="10"/>
        <Text name="text" text="a long wrapping text" width="20" height="10"/>
        <Control/>
    </HorizontalLayout>)");
    // An 800-pixel row leaves room for the button to grow; the trailing Control stretches over
    // whatever is left.
    w.pm.SetClientSize({800, 40});
    w.pm.DoLayout();
    auto* btn = w.Find<ButtonUI>("btn");
    // The text is measured on a single line with the button's own font. The expected width adds
    // the left and right textpadding, 4 + 4 = 8, to the text width.
    Size need = w.pm.MeasureText("Read selected", btn->GetFont(), 0, kTextSingleLine);
    EXPECT_GE(btn->GetPos().Width(), need.cx + 8);
    EXPECT_GE(btn->GetPos().Height(), need.cy);
    // A fixed width already larger than its text is kept, not shrunk to fit the text.
    EXPECT_EQ(w.pm.FindControl("short")->GetPos().Width(), 200);
    // The edit and the wrapping text keep 20 pixels even though their text needs more.
    EXPECT_EQ(w.pm.FindControl("edit")->GetPos().Width(), 20);
    EXPECT_EQ(w.pm.FindControl("text")->GetPos().Width(), 20);
}

TEST(Controls, OptionsInAGroupSelectOneCheckBoxesToggle) {
    Window w(R"(<HorizontalLayout>
        <Option name="o1" group="g" selected="true" width="50"/>
        <Option name="o2" group="g" width="50"/>
        <Option name="solo" width="50"/>
        <CheckBox name="cb" width="50"/>
    </HorizontalLayout>)");
    auto* o1 = w.Find<OptionUI>("o1");
    auto* o2 = w.Find<OptionUI>("o2");
    // Clearing the recorder first means only the notifications from the clicks below are compared.
    w.recorder.seen.clear();
    // Selecting o2 deselects o1. Both changes are notified, o1's first, as the expected list
    // shows.
    w.pm.Click(o2);
    EXPECT_FALSE(o1->IsSelected());
    EXPECT_TRUE(o2->IsSelected());
    w.pm.Click(o2);  // clicking the selected one of a group keeps it selected
    EXPECT_TRUE(o2->IsSelected());
    // The second click on o2 records a click but no selectchanged, because its state does not
    // change.
    EXPECT_EQ(
        w.recorder.Only({"click", "selectchanged"}),
        (std::vector<std::string>{"click:o2", "selectchanged:o1", "selectchanged:o2", "click:o2"}));
    // An option outside any group toggles: two clicks bring it back to unselected.
    auto* solo = w.Find<OptionUI>("solo");
    w.pm.Click(solo);
    w.pm.Click(solo);
    EXPECT_FALSE(solo->IsSelected());

    w.recorder.seen.clear();
    auto* cb = w.Find<CheckBoxUI>("cb");
    w.pm.Click(cb);
    EXPECT_TRUE(cb->GetCheck());
    cb->SetCheck(false, false);  // quiet change
    // One click on the check box sends click, selectchanged and checkedchanged in that order. The
    // quiet SetCheck adds nothing to the list.
    EXPECT_EQ(w.recorder.Only({"click", "selectchanged", "checkedchanged"}),
              (std::vector<std::string>{"click:cb", "selectchanged:cb", "checkedchanged:cb"}));
    // A removed option leaves its group.
    static_cast<ContainerUI*>(o1->GetParent())->Remove(o1);
    // Only o2 is left in group "g" after o1 is removed.
    EXPECT_EQ(w.pm.GetOptionGroup("g")->size(), 1u);
}

TEST(Controls, EditTypingLimitsReadOnlyAndReturn) {
    Window w(R"(<VerticalLayout><Edit name="e" maxchar="5" height="24"/>
                <Edit name="ro" readonly="true" text="fixed" height="24"/>
                <Edit name="num" numberonly="true" height="24"/></VerticalLayout>)");
    auto* e = w.Find<EditUI>("e");
    w.pm.Click(e);
    // The tab is dropped. The three-byte sequence counts as one code point, so the five kept are
    // a, b, c, that sequence and x, and "yz" is refused.
    w.pm.TypeText("ab\tc\xE4\xB8\xADxyz");  // control characters dropped, 5 code points kept
    EXPECT_EQ(e->GetText(), "abc\xE4\xB8\xADx");
    w.pm.Key(kKeyBack);  // removes the last code point
    w.pm.Key(kKeyBack);  // removes the three-byte one whole
    EXPECT_EQ(e->GetText(), "abc");
    // Home moves the caret to the start, Delete removes the 'a', and typing inserts at the caret:
    // "abc" becomes "Xbc".
    w.pm.Key(kKeyHome);
    w.pm.Key(kKeyDelete);
    w.pm.TypeText("X");
    EXPECT_EQ(e->GetText(), "Xbc");
    w.recorder.seen.clear();
    w.pm.Key(kKeyReturn);
    // The full seen list is compared, with no filter, so Return must send exactly one
    // notification.
    EXPECT_EQ(w.recorder.seen, (std::vector<std::string>{"return:e"}));
    // SetText is held to maxchar as well, keeping the first five characters.
    e->SetText("longer than five");
    EXPECT_EQ(e->GetText(), "longe");

    auto* ro = w.Find<EditUI>("ro");
    // Even when focused by a click, a read-only edit ignores both typing and Backspace.
    w.pm.Click(ro);
    w.pm.TypeText("zz");
    w.pm.Key(kKeyBack);
    EXPECT_EQ(ro->GetText(), "fixed");

    // With numberonly, only digits are kept; the letter and the minus sign in "1a2-3" are both
    // dropped.
    w.pm.Click(w.Find("num"));
    w.pm.TypeText("1a2-3");
    EXPECT_EQ(w.Find("num")->GetText(), "123");
}

TEST(Controls, RichEditAppendsAndKeepsItsLimit) {
    RichEditUI r;
    r.AppendText("line 1\n");
    r.AppendText("line 2");
    EXPECT_EQ(r.GetText(), "line 1\nline 2");
    r.SetLimitText(4);
    EXPECT_EQ(r.GetText(), "ne 2");
    EXPECT_EQ(r.GetTextLength(), 4);
}

TEST(Controls, ComboSelectsAndNotifiesItemSelect) {
    Window w(R"(<VerticalLayout><Combo name="c" height="24">
        <ListLabelElement text="zero"/><ListLabelElement text="one"/><ListLabelElement text="two"/>
    </Combo></VerticalLayout>)");
    auto* c = w.Find<ComboUI>("c");
    // A new combo has no selection and shows empty text.
    EXPECT_EQ(c->GetCurSel(), -1);
    EXPECT_EQ(c->GetText(), "");
    w.recorder.seen.clear();
    // SelectItem returns true for any valid index, even when it is already selected. Index 3 is
    // past the three items, 0..2, so it returns false.
    EXPECT_TRUE(c->SelectItem(1));
    EXPECT_TRUE(c->SelectItem(1));  // no change, no notification
    EXPECT_FALSE(c->SelectItem(3));
    EXPECT_EQ(c->GetText(), "one");
    // The combo needs focus before key presses reach it.
    w.pm.SetFocus(c);
    w.pm.Key(kKeyDown);
    w.pm.Key(kKeyDown);  // already the last
    EXPECT_EQ(c->GetCurSel(), 2);
    // The two itemselect notifications come from SelectItem(1) and the first Down. Reselecting
    // item 1 and pressing Down on the last item send nothing.
    EXPECT_EQ(w.recorder.Only({"itemselect"}),
              (std::vector<std::string>{"itemselect:c", "itemselect:c"}));
    // Removing the selected item clears the selection; items before it shift it.
    c->RemoveAt(0);
    // The selection moves from 2 to 1 and still shows "two".
    EXPECT_EQ(c->GetCurSel(), 1);
    EXPECT_EQ(c->GetText(), "two");
    // RemoveAll empties the combo and resets the selection to -1.
    c->RemoveAll();
    EXPECT_EQ(c->GetCurSel(), -1);
    EXPECT_EQ(c->GetCount(), 0);
}

// A 100-pixel list with a two-column header (60 and 100 pixels) and five rows. Row r2 is a
// container row holding a label and a button. The list is too short to show every row, so keys
// must scroll it.
const char* kList = R"(<VerticalLayout><List name="list" vscrollbar="true" height="100">
    <ListHeader height="20">
        <ListHeaderItem text="A" width="60"/><ListHeaderItem text="B" width="100"/>
    </ListHeader>
    <ListLabelElement name="r0" text="zero"/>
    <ListLabelElement name="r1" text="one"/>
    <ListContainerElement name="r2" height="30"><Label name="cell" width="40"/><Button name="btn" width="30"/></ListContainerElement>
    <ListLabelElement name="r3" text="three"/>
    <ListLabelElement name="r4" text="four"/>
</List><Control/></VerticalLayout>)";

TEST(Controls, ListSelectionClicksActivationAndKeys) {
    Window w(kList);
    auto* list = w.Find<ListUI>("list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 5);
    EXPECT_EQ(list->GetColumnCount(), 2);
    // Column 1 starts where column 0 ends (60), is 100 wide, and is as tall as the 20-pixel
    // header.
    EXPECT_EQ(list->GetColumnRect(1), (Rect{60, 0, 160, 20}));
    w.recorder.seen.clear();
    w.pm.Click(w.Find("r1"));
    EXPECT_EQ(list->GetCurSel(), 1);
    // Row r1 is already selected, so the double click adds only itemactivate to the expected list.
    w.pm.DoubleClick(Point{5, w.Find("r1")->GetPos().top + 5});
    // Clicking a label inside a row selects the row; a button inside it stays a button.
    w.pm.Click(w.Find("cell"));
    EXPECT_EQ(list->GetCurSel(), 2);
    // The button inside r2 sends its own click and no itemselect or itemclick for the row.
    w.pm.Click(w.Find("btn"));
    EXPECT_EQ(w.recorder.Only({"itemselect", "itemclick", "itemactivate", "click"}),
              (std::vector<std::string>{"itemselect:list", "itemclick:r1", "itemactivate:r1",
                                        "itemselect:list", "itemclick:r2", "click:btn"}));
    // Keys move the selection and keep it in view.
    w.pm.SetFocus(list);
    // End selects the last row, index 4, and scrolls so that r4's bottom lies inside the list
    // body.
    w.pm.Key(kKeyEnd);
    EXPECT_EQ(list->GetCurSel(), 4);
    EXPECT_GT(list->GetScrollPos().cy, 0);
    EXPECT_LE(w.Find("r4")->GetPos().bottom, list->GetList()->GetPos().bottom);
    w.pm.Key(kKeyHome);
    // Home scrolls back to the top.
    EXPECT_EQ(list->GetScrollPos().cy, 0);
    // Removal keeps the selection on the same element.
    list->SelectItem(3);
    // The selection is on r3 at index 3. Removing index 0 moves it to index 2, and it still names
    // r3.
    list->RemoveAt(0);
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(list->GetItemAt(2)->GetName(), "r3");
    list->RemoveAll();
    EXPECT_EQ(list->GetCurSel(), -1);
    // SelectItem fails on an empty list.
    EXPECT_FALSE(list->SelectItem(0));
}

// A row that places child i in column i, the way the program's rows do.
class ColumnRow : public ListContainerElementUI {
  public:
    // The row lays itself out first, then puts child i inside header column i with 5 pixels spare
    // on each side, at the full row height. A row with no owning list leaves its children where
    // they are.
    void SetPos(const Rect& rc, bool needInvalidate) override {
        // Calling the ControlUI base skips the container's own child layout, so this loop is the
        // only thing that places the children.
        ControlUI::SetPos(rc, needInvalidate);
        ListUI* list = GetOwner();
        if (!list) return;
        for (int i = 0; i < GetCount(); ++i) {
            Rect col = list->GetColumnRect(i);
            // Example: column 1 spans 60..160, so child 1 gets 65..155, as
            // RowsFindTheHeaderColumnsOfTheirList checks.
            GetItemAt(i)->SetPos({col.left + 5, rc.top, col.right - 5, rc.bottom}, false);
        }
    }
};

TEST(Controls, ListWithoutDelayedDestructionDestroysAtOnce) {
    Window w(kList);
    auto* list = w.Find<ListUI>("list");
    // Probe sets the flag it points to when it is destroyed, so the test can see exactly when
    // deletion happens.
    struct Probe : ListLabelElementUI {
        bool* gone;
        ~Probe() override { *gone = true; }
    };
    bool gone = false;
    auto probe = std::make_unique<Probe>();
    probe->gone = &gone;
    list->Add(std::move(probe));
    list->RemoveAll();  // delayed: still alive until the window's next turn
    EXPECT_FALSE(gone);
    // One turn of the window's loop deletes the rows that were removed.
    w.pm.Pump();
    EXPECT_TRUE(gone);
    gone = false;
    probe = std::make_unique<Probe>();
    probe->gone = &gone;
    list->Add(std::move(probe));
    // With delayed destruction off, RemoveAll deletes the rows during the call itself.
    list->SetDelayedDestroy(false);
    list->RemoveAll();
    EXPECT_TRUE(gone);
}

TEST(Controls, RowsFindTheHeaderColumnsOfTheirList) {
    Window w(kList);
    auto* list = w.Find<ListUI>("list");
    auto row = std::make_unique<ColumnRow>();
    row->SetFixedHeight(24);
    row->Add(std::make_unique<LabelUI>());
    row->Add(std::make_unique<LabelUI>());
    // Add returns the control it now owns; the cast recovers the ColumnRow so its own accessors
    // can be used.
    auto* raw = static_cast<ColumnRow*>(list->Add(std::move(row)));
    // The pump runs a layout, so ColumnRow::SetPos places the cells before they are checked.
    w.pm.Pump();
    EXPECT_EQ(raw->GetOwner(), list);
    // Index 5 because kList already holds five rows, r0..r4.
    EXPECT_EQ(raw->GetIndex(), 5);
    EXPECT_EQ(raw->GetItemAt(1)->GetPos().left, 65);
    EXPECT_EQ(raw->GetItemAt(1)->GetPos().right, 155);
    // OwningList, starting from a cell, reaches the list through the row.
    EXPECT_EQ(OwningList(raw->GetItemAt(0)), list);
}

TEST(Controls, TreeNodesBuiltBeforeJoiningExpandAndCollapse) {
    Window w(R"(<VerticalLayout><TreeView name="tree"/></VerticalLayout>)");
    auto* tree = w.Find<TreeViewUI>("tree");
    auto group = std::make_unique<TreeNodeUI>();
    group->SetItemText("P0");
    // folderattr takes an attribute string for the folder button; its padding is checked further
    // down.
    group->SetAttribute("folderattr", R"(width="16" height="16" padding="0,1,0,0")");
    for (int i = 0; i < 3; ++i) {
        auto node = std::make_unique<TreeNodeUI>();
        // Children are attached while the group is not yet in any tree. AddChildNode returns the
        // node it took ownership of.
        TreeNodeUI* added = group->AddChildNode(std::move(node));
        ASSERT_NE(added, nullptr);
        added->SetItemText("P0-0" + std::to_string(i) + " name");
        added->SetRegisterAddr(0x100 + i);
        added->SetTag(i);
    }
    // A null child is refused and returns null.
    EXPECT_EQ(group->AddChildNode(nullptr), nullptr);
    TreeNodeUI* g = static_cast<TreeNodeUI*>(tree->Add(std::move(group)));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(tree->GetCount(), 1);
    EXPECT_EQ(g->GetCountChild(), 3);
    EXPECT_EQ(g->GetChildNode(2)->GetItemText(), "P0-02 name");
    EXPECT_EQ(g->GetChildNode(2)->GetParentNode(), g);
    // Once the group joins the tree, its existing children also report the tree view and the group
    // as parent.
    EXPECT_EQ(g->GetChildNode(2)->GetTreeView(), tree);
    EXPECT_EQ(g->GetChildNode(1)->GetTreeLevel(), 1);
    EXPECT_EQ(g->GetFolderButton()->GetPadding(), (Rect{0, 1, 0, 0}));

    w.pm.Pump();
    // Expanded, the group is its own 20-pixel row plus three 20-pixel children: 4 * 20 = 80.
    EXPECT_EQ(g->GetPos().Height(), 4 * 20);
    // Selecting the folder button collapses the node; clicking it again expands it.
    g->GetFolderButton()->Selected(true);
    // Selecting the button directly, without a click, is enough to collapse the node.
    EXPECT_FALSE(g->IsExpanded());
    w.pm.Pump();
    // Collapsed, only the group's own 20-pixel row remains.
    EXPECT_EQ(g->GetPos().Height(), 20);
    EXPECT_FALSE(g->GetChildNode(0)->IsVisible());
    w.pm.Click(g->GetFolderButton());
    EXPECT_TRUE(g->IsExpanded());
    // The click both expands the node and clears the button's selected state.
    EXPECT_FALSE(g->GetFolderButton()->IsSelected());
    w.pm.Pump();
    // Child 1 is the third row: it sits below the group's row and child 0, so 2 * 20 = 40 pixels
    // lower.
    EXPECT_EQ(g->GetChildNode(1)->GetPos().top, g->GetPos().top + 40);
    // Child nodes are indented one step; top-level ones not at all. A child without
    // children of its own has nothing to open: no folder button.
    EXPECT_EQ(g->GetFolderButton()->GetPos().left, 0);
    EXPECT_FALSE(g->GetChildNode(0)->GetVisibleFolderBtn());
    // The item button of a level-1 child starts 16 pixels in.
    EXPECT_EQ(g->GetChildNode(0)->GetItemButton()->GetPos().left, 16);
    tree->RemoveAll();
    EXPECT_EQ(tree->GetCount(), 0);
}

TEST(Controls, TabLayoutSelectsPagesAndNotifies) {
    Window w(
        R"(<TabLayout name="switch"><Control name="p0"/><Edit name="p1"/><Control name="p2"/></TabLayout>)");
    auto* tab = w.Find<TabLayoutUI>("switch");
    // The first page is selected by default, and the pages that are not selected are hidden.
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(w.Find("p0")->IsVisible());
    EXPECT_FALSE(w.Find("p1")->IsVisible());
    w.recorder.seen.clear();
    EXPECT_TRUE(tab->SelectItem(1));
    w.pm.SetFocus(w.Find("p1"));
    // Reselecting the current page still returns true but sends no second tabselect; the two
    // expected notifications come from pages 1 and 2.
    EXPECT_TRUE(tab->SelectItem(1));
    // Index 7 is past the three pages, so SelectItem returns false.
    EXPECT_FALSE(tab->SelectItem(7));
    EXPECT_TRUE(tab->SelectItem(2));  // the focus leaves the hidden page
    EXPECT_EQ(w.pm.GetFocus(), nullptr);
    EXPECT_EQ(w.recorder.Only({"tabselect"}),
              (std::vector<std::string>{"tabselect:switch", "tabselect:switch"}));
    w.pm.Pump();
    // After the layout, the hit test at (10,10) finds p2, since the hidden pages are skipped.
    EXPECT_EQ(w.pm.FindControl(Point{10, 10})->GetName(), "p2");
}

TEST(Controls, ProgressValueIsClampedWhenDrawn) {
    ProgressUI p;
    p.SetPos({0, 0, 200, 10});
    p.SetValue(50);
    // A value of 50 fills half of the 200-pixel width, 0..100, in the range used here.
    EXPECT_EQ(p.FillRect(), (Rect{0, 0, 100, 10}));
    p.SetValue(500);
    // The value is stored as given and only clamped in FillRect, so the fill stops at the
    // 200-pixel edge.
    EXPECT_EQ(p.GetValue(), 500);
    EXPECT_EQ(p.FillRect().right, 200);
    p.SetMinValue(100);
    p.SetMaxValue(100);  // empty span: nothing filled, no division by zero
    EXPECT_TRUE(p.FillRect().IsEmpty());
    // A vertical bar fills from the bottom: 5 in 0..10 on a 10-pixel height covers 5..10.
    p.SetHorizontal(false);
    p.SetMinValue(0);
    p.SetMaxValue(10);
    p.SetValue(5);
    EXPECT_EQ(p.FillRect(), (Rect{0, 5, 200, 10}));
}

TEST(Controls, RegisterExtensionOnEveryControlFromCodeAndFromLayouts) {
    Window w(R"(<VerticalLayout name="v" register="-12" registeraddr="4096" defaultvalue="7">
                <Button name="b"/><Label name="l" registeraddr="-1"/></VerticalLayout>)");
    auto* v = w.Find("v");
    // Negative registers are accepted from layout attributes.
    EXPECT_EQ(v->GetRegister(), -12);
    EXPECT_EQ(v->GetRegisterAddr(), 4096u);
    EXPECT_EQ(v->GetDefaultValue(), 7);
    auto* b = w.Find("b");
    // A control with no register attributes reports zero for all three.
    EXPECT_EQ(b->GetRegister(), 0);
    EXPECT_EQ(b->GetRegisterAddr(), 0u);
    EXPECT_EQ(b->GetDefaultValue(), 0);
    // The extremes round-trip unchanged: the most negative int32 and the full 32-bit address.
    b->SetRegister(INT32_MIN);
    b->SetRegisterAddr(0xFFFFFFFFu);
    b->SetDefaultValue(-1);
    EXPECT_EQ(b->GetRegister(), INT32_MIN);
    EXPECT_EQ(b->GetRegisterAddr(), 0xFFFFFFFFu);
    EXPECT_EQ(b->GetDefaultValue(), -1);
    EXPECT_EQ(w.Find("l")->GetRegisterAddr(), 0u);  // a negative address is refused
}

TEST(Controls, ClassTextsAndInterfaces) {
    struct Case {
        const char* element;
        const char* cls;
    };
    const Case cases[] = {
        {"Button", "ButtonUI"},
        {"Option", "OptionUI"},
        {"Text", "TextUI"},
        {"Label", "LabelUI"},
        {"Edit", "EditUI"},
        {"Combo", "ComboUI"},
        {"CheckBox", "CheckBoxUI"},
        {"Progress", "ProgressUI"},
        {"VerticalLayout", "VerticalLayoutUI"},
        {"HorizontalLayout", "HorizontalLayoutUI"},
        {"TabLayout", "TabLayoutUI"},
        {"Container", "ContainerUI"},
        {"ListContainerElement", "ListContainerElementUI"},
        {"ListLabelElement", "ListLabelElementUI"},
        {"List", "ListUI"},
        {"ListHeaderItem", "ListHeaderItemUI"},
        {"TreeView", "TreeViewUI"},
        {"TreeNode", "TreeNodeUI"},
        {"RichEdit", "RichEditUI"},
        {"ScrollBar", "ScrollBarUI"},
        {"Control", "ControlUI"},
    };
    for (const auto& c : cases) {
        // Each element name builds a control whose class name is the element name plus "UI".
        // GetInterface returns the control itself both for its own element name and for "Control".
        auto control = LayoutBuilder::CreateBuiltin(c.element);
        ASSERT_NE(control, nullptr) << c.element;
        EXPECT_EQ(control->GetClass(), c.cls);
        EXPECT_EQ(control->GetInterface(c.element), control.get()) << c.element;
        EXPECT_EQ(control->GetInterface("Control"), control.get());
    }
    // Element lookup ignores case here. "Window" is not a built-in control, so it gives null.
    EXPECT_EQ(LayoutBuilder::CreateBuiltin("verticallayout")->GetClass(), "VerticalLayoutUI");
    EXPECT_EQ(LayoutBuilder::CreateBuiltin("Window"), nullptr);
    // The container default-constructs and owns what it is given.
    ContainerUI box;
    EXPECT_NE(box.Add(std::make_unique<ButtonUI>()), nullptr);
    EXPECT_EQ(box.Add(nullptr), nullptr);
    // Position 5 is past the single child, so AddAt refuses and the label is not added.
    EXPECT_EQ(box.AddAt(std::make_unique<LabelUI>(), 5), nullptr);
    EXPECT_EQ(box.GetCount(), 1);
    // An index past the end gives null.
    EXPECT_EQ(box.GetItemAt(1), nullptr);
    EXPECT_FALSE(box.Remove(nullptr));
    // Detach hands ownership back to the caller and clears the child's parent.
    auto detached = box.Detach(box.GetItemAt(0));
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->GetParent(), nullptr);
    EXPECT_EQ(box.GetCount(), 0);
}

}  // namespace
}  // namespace zmt::ui

namespace zmt::ui {
namespace {

// The check stays on in release builds.
TEST(UiThreadDeathTest, ControlsOfAWindowAreTouchedOnTheUiThreadOnly) {
    // The threadsafe style runs the death test in a fresh child process, which is needed because
    // the test starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A control not yet in a window may be built on any thread.
    std::thread([] {
        // This label belongs to no window, so setting its text on a worker thread is allowed.
        LabelUI free;
        free.SetText("built on a worker");
    }).join();
    // Setting the text of a control attached to a window from a worker thread must end the process
    // with a message containing "off the UI thread".
    EXPECT_DEATH(
        {
            PaintManager pm;
            pm.Init(nullptr);
            auto root = std::make_unique<LabelUI>();
            LabelUI* label = root.get();
            pm.AttachDialog(std::move(root));
            std::thread([label] { label->SetText("from a worker"); }).join();
        },
        "off the UI thread");
}

}  // namespace
}  // namespace zmt::ui
