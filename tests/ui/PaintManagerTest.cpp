// The paint manager: finding controls, focus, hot and pushed tracking, notifications and
// their order, timers on an injected clock, dirty rectangles, the message-handler chain and
// delayed destruction.

#include <gtest/gtest.h>

#include "tests/ui/UiTestUtil.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/Messages.h"
#include "ui/UiThread.h"

namespace zmt::ui {
namespace {

using namespace std::chrono_literals;
using test::Recorder;
using test::Window;

// The layout holds two controls named "ok" (one in each row) and a disabled button, and floats
// "floaty" inside "rest". The point tests below imply this geometry in the 300x200 client: row1
// spans y 0..30 with cells at x 0..100, 100..200 and 200..300; row2 spans y 30..60 with the same
// cells; "rest" fills y 60..200.
const char* kForm = R"(<Window size="300,200">
  <VerticalLayout name="root">
    <HorizontalLayout name="row1" height="30">
      <Edit name="e1" width="100"/>
      <Edit name="e2" width="100"/>
      <Button name="ok" width="100" text="OK"/>
    </HorizontalLayout>
    <HorizontalLayout name="row2" height="30">
      <Label name="lbl" width="100"/>
      <Button name="ok" width="100"/>
      <Button name="off" width="100" enabled="false"/>
    </HorizontalLayout>
    <Container name="rest"><Control name="floaty" float="true" pos="10,10,40,40"/></Container>
  </VerticalLayout>
</Window>)";

TEST(PaintManager, FindByNameByPointAndInsideASubtree) {
    Window w(kForm, {300, 200});
    // An empty name matches nothing, not even controls that were given no name.
    EXPECT_EQ(w.pm.FindControl("nothing"), nullptr);
    EXPECT_EQ(w.pm.FindControl(""), nullptr);
    // The first control of that name in tree order.
    ControlUI* first = w.pm.FindControl("ok");
    EXPECT_EQ(first->GetParent()->GetName(), "row1");
    // FindSubControlByName searches only below the given control, so it reaches the second "ok"
    // that a whole-tree lookup never returns.
    ControlUI* second = w.pm.FindSubControlByName(w.pm.FindControl("row2"), "ok");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetParent()->GetName(), "row2");
    // The search excludes the start control itself: row2 is not found below row2.
    EXPECT_EQ(w.pm.FindSubControlByName(w.pm.FindControl("row2"), "row2"), nullptr);
    // Index 1 selects the second EditUI in tree order, which is e2 after e1.
    EXPECT_EQ(w.pm.FindSubControlByClass(w.pm.GetRoot(), "EditUI", 1)->GetName(), "e2");

    // (150,10) lies in row1's middle cell, x 100..200.
    EXPECT_EQ(w.pm.FindControl(Point{150, 10})->GetName(), "e2");
    EXPECT_EQ(w.pm.FindControl(Point{250, 45})->GetName(), "off");  // disabled still found
    // The floated control wins over its container at a point both cover.
    EXPECT_EQ(w.pm.FindControl(Point{20, 80})->GetName(), "floaty");
    // A point inside "rest" that no child covers returns the container itself.
    EXPECT_EQ(w.pm.FindControl(Point{100, 150})->GetName(), "rest");
    // A point right of the 300-wide client finds nothing.
    EXPECT_EQ(w.pm.FindControl(Point{500, 10}), nullptr);
    // Hidden and mouse-disabled controls are looked through.
    w.Find("floaty")->SetVisible(false);
    EXPECT_EQ(w.pm.FindControl(Point{20, 80})->GetName(), "rest");
    w.Find("lbl")->SetMouseEnabled(false);
    // With the label ignoring the mouse, (20,45) falls through to its parent row, which spans y
    // 30..60.
    EXPECT_EQ(w.pm.FindControl(Point{20, 45})->GetName(), "row2");
}

// Names are remembered between lookups; whatever changes the tree changes what they find.
TEST(PaintManager, FindByNameFollowsTheTreeAsItChanges) {
    BindUiThread();
    Window w(kForm, {300, 200});
    auto* row1 = dynamic_cast<ContainerUI*>(w.pm.FindControl("row1"));
    auto* row2 = dynamic_cast<ContainerUI*>(w.pm.FindControl("row2"));
    ASSERT_TRUE(row1 && row2);
    ControlUI* e1 = w.pm.FindControl("e1");
    ASSERT_NE(e1, nullptr);
    // Repeated lookups return the same pointer.
    EXPECT_EQ(w.pm.FindControl("e1"), e1);
    // Renamed: the old name finds nothing, the new one finds it.
    e1->SetName("first");
    EXPECT_EQ(w.pm.FindControl("e1"), nullptr);
    EXPECT_EQ(w.pm.FindControl("first"), e1);
    // A name looked up in vain is found once a control takes it.
    EXPECT_EQ(w.pm.FindControl("late"), nullptr);
    auto late = std::make_unique<ButtonUI>();
    late->SetName("late");
    // Add takes ownership and returns the raw pointer of the control now in the tree.
    ControlUI* added = row2->Add(std::move(late));
    EXPECT_EQ(w.pm.FindControl("late"), added);
    // Removed (and destroyed) or detached: no longer found.
    row2->Remove(added);
    EXPECT_EQ(w.pm.FindControl("late"), nullptr);
    // Detach hands ownership back to the caller, so e2 stays alive in `detached` but is out of the
    // tree and cannot be found by name.
    std::unique_ptr<ControlUI> detached = row1->Detach(w.pm.FindControl("e2"));
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(w.pm.FindControl("e2"), nullptr);
    // The first of two same names in tree order, also after the order changed.
    ControlUI* okInRow2 = w.pm.FindSubControlByName(row2, "ok");
    EXPECT_EQ(w.pm.FindControl("ok")->GetParent(), row1);
    auto* root = dynamic_cast<ContainerUI*>(w.pm.FindControl("root"));
    ASSERT_NE(root, nullptr);
    // Moving row2 to index 0 puts its "ok" first in tree order.
    ASSERT_TRUE(root->SetItemIndex(row2, 0));
    EXPECT_EQ(w.pm.FindControl("ok"), okInRow2);
    // A whole new tree.
    w.pm.AttachDialog(std::make_unique<ContainerUI>());
    EXPECT_EQ(w.pm.FindControl("ok"), nullptr);
    EXPECT_EQ(w.pm.FindControl("first"), nullptr);
}

TEST(PaintManager, ClickOrderKillfocusBeforeClickAndWindowInitFirst) {
    Window w(kForm, {300, 200});
    // "windowinit" went out on the first pump, before anything else.
    ASSERT_FALSE(w.recorder.seen.empty());
    // The notification carries the root's name as its sender.
    EXPECT_EQ(w.recorder.seen[0], "windowinit:root");
    w.recorder.seen.clear();

    w.pm.Click(w.Find("e1"));
    w.pm.TypeText("12");
    w.pm.Click(w.Find("ok"));
    // Only keeps just the listed types, in recorded order. The text arrives while e1 has focus,
    // and e1 loses focus before ok gains it; the click comes last.
    EXPECT_EQ(w.recorder.Only({"setfocus", "killfocus", "textchanged", "click"}),
              (std::vector<std::string>{"setfocus:e1", "textchanged:e1", "killfocus:e1",
                                        "setfocus:ok", "click:ok"}));
    EXPECT_EQ(w.Find("e1")->GetText(), "12");
    // Pressing, leaving and releasing outside is no click; a disabled button never clicks.
    w.recorder.seen.clear();
    auto* ok = w.Find("ok");
    // (250,10) is ok in row1's third cell.
    w.pm.MouseDown({250, 10});
    EXPECT_TRUE(ok->IsPushed());
    w.pm.MouseMove({10, 150});
    // The release happens over "rest", so the push is cleared without a click.
    w.pm.MouseUp({10, 150});
    EXPECT_FALSE(ok->IsPushed());
    w.pm.Click(w.Find("off"));
    EXPECT_TRUE(w.recorder.Only({"click"}).empty());
    // Pressing a label, which takes no focus, takes it from the edit.
    w.pm.Click(w.Find("e2"));
    w.recorder.seen.clear();
    // The label takes no focus, yet the press still clears it: the focus ends up null and only
    // e2's killfocus is recorded.
    w.pm.Click(w.Find("lbl"));
    EXPECT_EQ(w.pm.GetFocus(), nullptr);
    EXPECT_EQ(w.recorder.Only({"setfocus", "killfocus"}),
              (std::vector<std::string>{"killfocus:e2"}));
}

TEST(PaintManager, FocusMovesWithTabAndLeavesHiddenOrDisabledControls) {
    Window w(kForm, {300, 200});
    w.recorder.seen.clear();
    // With nothing focused, Tab goes to the first focusable control in tree order. The label and
    // buttons lie after e2, so two Tabs visit e1 then e2, and Shift+Tab walks back.
    w.pm.Key(kKeyTab);
    EXPECT_EQ(w.pm.GetFocus()->GetName(), "e1");
    w.pm.Key(kKeyTab);
    EXPECT_EQ(w.pm.GetFocus()->GetName(), "e2");
    w.pm.Key(kKeyTab, kModShift);
    EXPECT_EQ(w.pm.GetFocus()->GetName(), "e1");
    // Refused: a disabled control does not take the focus.
    w.pm.SetFocus(w.Find("off"));
    EXPECT_EQ(w.pm.GetFocus()->GetName(), "e1");
    // Disabling the focused control drops the focus and sends its killfocus.
    w.Find("e1")->SetEnabled(false);
    EXPECT_EQ(w.pm.GetFocus(), nullptr);
    EXPECT_EQ(w.recorder.Only({"setfocus", "killfocus"}),
              (std::vector<std::string>{"setfocus:e1", "killfocus:e1", "setfocus:e2",
                                        "killfocus:e2", "setfocus:e1", "killfocus:e1"}));
    w.pm.SetFocus(w.Find("e2"));
    // Hiding an ancestor also drops the focus held by a control inside it.
    w.Find("row1")->SetVisible(false);
    EXPECT_EQ(w.pm.GetFocus(), nullptr);
}

TEST(PaintManager, HotTrackingFollowsThePointer) {
    Window w(kForm, {300, 200});
    auto* ok = w.Find("ok");
    w.pm.MouseMove({250, 10});
    EXPECT_TRUE(ok->IsHot());
    EXPECT_EQ(w.pm.GetHot(), ok);
    // (10,10) is over e1, so ok stops being hot.
    w.pm.MouseMove({10, 10});
    EXPECT_FALSE(ok->IsHot());
    // Leaving the window clears the hot control entirely.
    w.pm.MouseLeaveWindow();
    EXPECT_EQ(w.pm.GetHot(), nullptr);
}

TEST(PaintManager, EveryReceiverGetsEveryNotificationInRegistrationOrder) {
    Window w(kForm, {300, 200});
    struct Tagged : NotifyReceiver {
        std::vector<std::string>* log;
        std::string tag;
        // Each receiver prefixes its tag, so the shared log shows the delivery order.
        void Notify(Notification& msg) override { log->push_back(tag + msg.type); }
    };
    std::vector<std::string> log;
    Tagged a, b;
    a.log = b.log = &log;
    a.tag = "a:";
    b.tag = "b:";
    EXPECT_TRUE(w.pm.AddNotifier(&a));
    // A second registration of the same receiver is refused. The log below holds a single
    // "a:click", so there is no duplicate delivery.
    EXPECT_FALSE(w.pm.AddNotifier(&a));
    EXPECT_TRUE(w.pm.AddNotifier(&b));
    // A control's Notify delivers at once to every receiver, in the order they were added.
    w.Find("ok")->Notify("click");
    EXPECT_EQ(log, (std::vector<std::string>{"a:click", "b:click"}));
    EXPECT_TRUE(w.pm.RemoveNotifier(&a));
    log.clear();
    // PostNotify only queues the notification; it is delivered on the next Pump, and only to the
    // receivers registered at that time.
    w.pm.PostNotify(w.Find("ok"), "later");
    EXPECT_TRUE(log.empty());
    w.pm.Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"b:later"}));
}

TEST(PaintManager, TimersFireOnTheInjectedClock) {
    Window w(kForm, {300, 200});
    auto* lbl = w.Find("lbl");
    auto* ok = w.Find("ok");
    EXPECT_FALSE(w.pm.NextTimerDeadline().has_value());
    // Arguments are the control, the timer id and the period in milliseconds.
    EXPECT_TRUE(w.pm.SetTimer(lbl, 1, 100));
    EXPECT_TRUE(w.pm.SetTimer(ok, 2, 30));
    // The earliest deadline is ok's 30 ms period, not lbl's 100.
    EXPECT_EQ(*w.pm.NextTimerDeadline(), w.clock.Now() + 30ms);
    w.recorder.seen.clear();

    // At t = 0 nothing is due yet.
    EXPECT_EQ(w.pm.RunDueTimers(), 0);
    w.clock.Advance(30ms);
    EXPECT_EQ(w.pm.RunDueTimers(), 1);
    w.clock.Advance(70ms);  // t = 100: both are due
    // ok fired at 30, so its next deadline is 60, and 90 passes too; at t = 100 it still fires
    // only once, alongside lbl's first deadline.
    EXPECT_EQ(w.pm.RunDueTimers(), 2);
    // Late by many periods: fires once and keeps its phase.
    w.clock.Advance(95ms);  // t = 195
    EXPECT_EQ(w.pm.RunDueTimers(), 1);
    // ok keeps its 30 ms phase, with deadlines 120, 150 and 180 missed and the next at 210. lbl's
    // next deadline is 200, so the earliest is 195 + 5.
    EXPECT_EQ(*w.pm.NextTimerDeadline(), w.clock.Now() + 5ms);
    // At t = 100 lbl's entry is recorded before ok's.
    EXPECT_EQ(w.recorder.Only({"timer"}),
              (std::vector<std::string>{"timer:ok", "timer:lbl", "timer:ok", "timer:ok"}));

    EXPECT_TRUE(w.pm.KillTimer(ok, 2));
    // A second kill of the same id reports that no such timer exists.
    EXPECT_FALSE(w.pm.KillTimer(ok, 2));
    // A control that leaves the window takes its timers along.
    static_cast<ContainerUI*>(lbl->GetParent())->Remove(lbl);
    EXPECT_FALSE(w.pm.NextTimerDeadline().has_value());
}

TEST(PaintManager, AControlMayRemoveItselfFromItsOwnClick) {
    Window w(kForm, {300, 200});
    struct Remover : NotifyReceiver {
        void Notify(Notification& msg) override {
            if (msg.type == "click")
                static_cast<ContainerUI*>(msg.sender->GetParent())->Remove(msg.sender);
        }
    } remover;
    w.pm.AddNotifier(&remover);
    // The timer lets the test show that the removed control's timers go with it.
    w.pm.SetTimer(w.Find("ok"), 5, 10);
    w.pm.Click(w.Find("ok"));  // the button is removed while its click is delivered
    // Removing the button during its own click still clears the pushed pointer, so no dangling
    // control is kept.
    EXPECT_EQ(w.pm.GetPushed(), nullptr);
    // The removed button is out of the tree at once, so the name now finds row2's "ok", even
    // though destruction waits for the pump.
    EXPECT_EQ(w.pm.FindControl("ok")->GetParent()->GetName(), "row2");
    w.pm.Pump();  // destroyed here
    w.clock.Advance(20ms);
    // The 10 ms timer would be overdue at t = 20, but it left with its control.
    EXPECT_EQ(w.pm.RunDueTimers(), 0);
}

TEST(PaintManager, DirtyRectanglesAreCoalesced) {
    Window w(kForm, {300, 200});
    // Discards whatever the initial layout left pending.
    w.pm.TakeDirtyRects();
    w.pm.Invalidate({0, 0, 100, 100});
    w.pm.Invalidate({10, 10, 20, 20});   // inside: dropped
    w.pm.Invalidate({200, 0, 400, 50});  // clipped to the client
    w.pm.Invalidate({0, 0, 150, 150});   // swallows the first
    // The surviving rectangles come back in the order they were added. The first one was
    // swallowed, so the clipped strip comes before the 150x150 rect.
    EXPECT_EQ(w.pm.TakeDirtyRects(), (std::vector<Rect>{{200, 0, 300, 50}, {0, 0, 150, 150}}));
    w.Find("lbl")->SetText("changed");
    // Changing the label's text dirties exactly its cell: x 0..100 in row2's band, y 30..60.
    EXPECT_EQ(w.pm.TakeDirtyRects(), (std::vector<Rect>{{0, 30, 100, 60}}));
    // TakeDirtyRects empties the pending list.
    EXPECT_FALSE(w.pm.HasDirtyRects());
}

TEST(PaintManager, MessageHandlerChainAndInputMessages) {
    Window w(kForm, {300, 200});
    struct Eater : ui::MessageHandler {
        uint32_t eat;
        int seen = 0;
        // Counts every message it is offered and claims only its own id, setting the result to 42.
        bool HandleMessage(const WindowMessage& m, intptr_t& result) override {
            ++seen;
            if (m.id != eat) return false;
            result = 42;
            return true;
        }
    } pre, post;
    pre.eat = msg::kUser + 1;
    post.eat = msg::kUser + 2;
    w.pm.AddPreMessageFilter(&pre);
    w.pm.AddMessageFilter(&post);
    intptr_t result = 0;
    // The pre-filter claims the message, so the ordinary filter is never consulted.
    EXPECT_TRUE(w.pm.MessageHandler(msg::kUser + 1, 0, 0, result));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(post.seen, 0);
    // The pre-filter sees this message too (its count reaches 2), passes on it, and the ordinary
    // filter claims it.
    EXPECT_TRUE(w.pm.MessageHandler(msg::kUser + 2, 0, 0, result));
    EXPECT_EQ(pre.seen, 2);
    // With no filter claiming kUser + 3 and no built-in handling, the handler reports the message
    // unhandled.
    EXPECT_FALSE(w.pm.MessageHandler(msg::kUser + 3, 0, 0, result));
    // Input messages become synthetic input.
    w.recorder.seen.clear();
    // The pointer position travels packed into the message's last parameter; a down and up over ok
    // become a click.
    w.pm.MessageHandler(msg::kLButtonDown, 0, msg::PackPoint({250, 10}), result);
    w.pm.MessageHandler(msg::kLButtonUp, 0, msg::PackPoint({250, 10}), result);
    EXPECT_EQ(w.recorder.Only({"click"}), (std::vector<std::string>{"click:ok"}));
    // Packing round-trips a negative coordinate unchanged.
    EXPECT_EQ(msg::UnpackPoint(msg::PackPoint({-3, 70})), (Point{-3, 70}));
}

TEST(PaintManager, PaintingVisitsVisibleControlsWithBalancedClips) {
    Window w(R"(<VerticalLayout bkcolor="#FF112233"><Label name="a" text="hi" height="20"/>
                <Label name="b" text="hidden" visible="false"/></VerticalLayout>)",
             {100, 100});
    RecordingPainter p;
    w.pm.Paint(p, {0, 0, 100, 100});
    // Every clip pushed while painting is popped again.
    EXPECT_EQ(p.ClipDepth(), 0);
    std::string all;
    for (const auto& c : p.Calls()) all += c + "\n";
    // The background fill covers the whole 100x100 rect with the colour as written in the layout.
    EXPECT_NE(all.find("fill 0,0,100,100 #FF112233"), std::string::npos);
    EXPECT_NE(all.find(" hi"), std::string::npos);
    // The hidden label's text is never drawn.
    EXPECT_EQ(all.find("hidden"), std::string::npos);
}

}  // namespace
}  // namespace zmt::ui

namespace zmt::ui {
namespace {

// A group that handles presses on its background (and on the labels inside it).
class Group : public HorizontalLayoutUI {
  public:
    std::vector<std::string> got;
    // Records the three press kinds itself and passes every other event to the layout's own
    // handling.
    void DoEvent(UiEvent& event) override {
        if (event.type == EventType::ButtonDown)
            got.push_back("left");
        else if (event.type == EventType::RightButtonDown)
            got.push_back("right");
        else if (event.type == EventType::ContextMenu)
            got.push_back("menu");
        else
            HorizontalLayoutUI::DoEvent(event);
    }
};

struct GroupFactory : ControlFactory {
    // Knows only "Group" and returns null for any other name.
    std::unique_ptr<ControlUI> CreateControl(std::string_view name) override {
        if (name == "Group") return std::make_unique<Group>();
        return nullptr;
    }
};

TEST(PaintManager, PressesOnLabelsReachTheirContainerButtonsKeepThem) {
    GroupFactory factory;
    Window w(R"(<VerticalLayout><Group name="g" height="40"><Label name="l" width="50"/>
                <Button name="b" width="50"/></Group></VerticalLayout>)",
             {300, 100}, &factory);
    auto* g = w.Find<Group>("g");
    w.pm.Click(w.Find("l"));
    w.pm.Click(w.Find("l"), MouseButton::Right);
    // (200,20) lies right of the label (x 0..50) and the button (x 50..100), so it hits the
    // group's background.
    w.pm.Click(Point{200, 20});  // the group's own background
    w.pm.Click(w.Find("b"));
    w.pm.Click(w.Find("b"), MouseButton::Right);
    // Five clicks yield six entries, so a single right click can produce more than one of them.
    EXPECT_EQ(g->got, (std::vector<std::string>{"left", "right", "menu", "left", "right", "menu"}));
}

TEST(PaintManager, ScrollBarArrowsTrackAndThumbDrag) {
    Window w(R"(<VerticalLayout name="box" vscrollbar="true" scrollstepsize="10">
                  <Control height="1000"/></VerticalLayout>)",
             {200, 100});
    auto* box = w.Find<ContainerUI>("box");
    ScrollBarUI* bar = box->GetVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    // The bar is 12 pixels wide along the right edge and spans the full 100-pixel height.
    EXPECT_EQ(bar->GetPos(), (Rect{188, 0, 200, 100}));
    // The range is the content height minus the view: 1000 - 100 = 900.
    EXPECT_EQ(bar->GetScrollRange(), 900);
    w.pm.Click(Point{194, 95});  // down arrow
    // One arrow press moves by the scroll step size of 10.
    EXPECT_EQ(box->GetScrollPos().cy, 10);
    w.pm.Click(Point{194, 80});  // track below the thumb: a page
    // A track press moves by one page: 10 + 100 = 110.
    EXPECT_EQ(box->GetScrollPos().cy, 110);
    // Dragging the thumb to the bottom of the track reaches the end of the range.
    Rect thumb = bar->ThumbRect();
    w.pm.MouseDown({194, thumb.top + 1});
    w.pm.MouseMove({194, thumb.top + 1 + 200});
    w.pm.MouseUp({194, thumb.top + 1 + 200});
    // A 200-pixel drag overshoots the bar's 100-pixel height, so the position clamps at the range
    // end of 900.
    EXPECT_EQ(box->GetScrollPos().cy, 900);
    w.pm.Click(Point{194, 2});  // up arrow
    // The up arrow steps back by 10 from the end.
    EXPECT_EQ(box->GetScrollPos().cy, 890);
}

}  // namespace
}  // namespace zmt::ui
