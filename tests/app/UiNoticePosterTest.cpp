// The road of the workers' notices to the UI thread: applied in posting order, those of a
// busy bus together once per pace, and in order even when applying one runs a nested loop
// (a message box).

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/UiNoticePoster.h"
#include "ui/PaintManager.h"

namespace zmt {
namespace {

struct Road {
    ui::ManualClock clock;
    ui::PaintManager pm{&clock};
    std::vector<uint32_t> applied;  // stations of the heard notices, as applied
    std::function<void(uint32_t)> onApply;
    std::vector<std::function<void()>> paces;  // pace ends not run yet
    UiNoticePoster poster{pm,
                          [this](const ChangeNotice& n) {
                              const uint32_t s = std::get<StationHeardNotice>(n).station;
                              applied.push_back(s);
                              if (onApply) onApply(s);
                          },
                          [this](std::chrono::milliseconds delay, std::function<void()> task) {
                              EXPECT_EQ(delay, UiNoticePoster::kPace);
                              paces.push_back(std::move(task));
                          }};

    void Heard(uint32_t s) { poster.Post(StationHeardNotice{s}); }
    void EndPace() {
        ASSERT_FALSE(paces.empty());
        auto task = std::move(paces.front());
        paces.erase(paces.begin());
        task();
    }
};

TEST(UiNoticePosterTest, ABusyBusIsAppliedOncePerPaceInPostingOrder) {
    Road r;
    // After a quiet spell a notice is applied at the next turn, and the pace starts.
    r.Heard(1);
    EXPECT_EQ(r.pm.RunPostedTasks(), 1);
    EXPECT_EQ(r.applied, std::vector<uint32_t>{1});
    EXPECT_EQ(r.paces.size(), 1u);
    // During the pace nothing wakes the UI thread; what comes waits for its end.
    r.Heard(2);
    r.poster.PostBatch({StationHeardNotice{3}, StationHeardNotice{4}});
    EXPECT_EQ(r.pm.RunPostedTasks(), 0);
    EXPECT_EQ(r.applied.size(), 1u);
    r.EndPace();
    EXPECT_EQ(r.applied, (std::vector<uint32_t>{1, 2, 3, 4}));
    // It rests again after applying; a pace with nothing to apply ends the resting.
    ASSERT_EQ(r.paces.size(), 1u);
    r.EndPace();
    EXPECT_TRUE(r.paces.empty());
    r.Heard(5);
    EXPECT_EQ(r.pm.RunPostedTasks(), 1);
    EXPECT_EQ(r.applied.back(), 5u);
    // Closed: what waits and what comes later is never applied.
    r.Heard(6);
    r.poster.Close();
    r.Heard(7);
    r.EndPace();
    r.pm.RunPostedTasks();
    EXPECT_EQ(r.applied.back(), 5u);
}

TEST(UiNoticePosterTest, ANestedLoopWhileApplyingKeepsThePostingOrder) {
    Road r;
    // Applying 1 opens a message box: its loop runs the tasks posted meanwhile.
    r.onApply = [&](uint32_t s) {
        if (s != 1) return;
        r.Heard(3);
        r.pm.RunPostedTasks();
    };
    r.poster.PostBatch({StationHeardNotice{1}, StationHeardNotice{2}});
    r.pm.RunPostedTasks();
    EXPECT_EQ(r.applied, (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace zmt
