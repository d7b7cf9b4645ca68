// A control is never destroyed while a handler of its window is on the stack, nested
// (modal) loops included.

#include <gtest/gtest.h>

#include "tests/ui/UiTestUtil.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"

namespace zmt::ui {
namespace {

class ProbeButton : public ButtonUI {
  public:
    explicit ProbeButton(bool* destroyed) : destroyed_(destroyed) {}
    ~ProbeButton() override { *destroyed_ = true; }

  private:
    bool* destroyed_;
};

TEST(Lifetime, AControlRemovedInItsOwnHandlerOutlivesANestedLoop) {
    ManualClock clock;
    PaintManager pm(&clock);
    auto root = std::make_unique<VerticalLayoutUI>();
    ContainerUI* box = root.get();
    bool destroyed = false;
    auto button = std::make_unique<ProbeButton>(&destroyed);
    button->SetName("b");
    box->Add(std::move(button));
    pm.AttachDialog(std::move(root));
    pm.SetClientSize({200, 100});
    pm.Pump();

    struct Handler : NotifyReceiver {
        PaintManager* pm;
        ContainerUI* box;
        bool* destroyed;
        bool aliveAfterNestedLoop = false;
        void Notify(Notification& msg) override {
            if (msg.type != notify::kClick) return;
            box->Remove(msg.sender);
            // What a modal window opened from here does: turns of the loop for every window.
            for (int i = 0; i < 3; ++i) pm->Pump();
            aliveAfterNestedLoop = !*destroyed;
            msg.sender->SetText("still here");  // the handler goes on using its sender
        }
    } handler;
    handler.pm = &pm;
    handler.box = box;
    handler.destroyed = &destroyed;
    pm.AddNotifier(&handler);

    pm.Click(pm.FindControl("b"));
    EXPECT_TRUE(handler.aliveAfterNestedLoop);
    EXPECT_FALSE(destroyed);
    pm.Pump();  // no handler on the stack any more
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(box->GetCount(), 0);
}

}  // namespace
}  // namespace zmt::ui
