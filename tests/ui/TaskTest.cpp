// Workers never touch controls: they post tasks that the UI thread runs in order.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/PaintManager.h"

namespace zmt::ui {
namespace {

TEST(UiTasks, PostedFromWorkersRunOnTheUiThreadInOrder) {
    PaintManager pm;
    pm.Init(nullptr);
    auto root = std::make_unique<VerticalLayoutUI>();
    auto* label = static_cast<LabelUI*>(root->Add(std::make_unique<LabelUI>()));
    pm.AttachDialog(std::move(root));
    std::atomic<int> wakes{0};
    // Counts wake-ups; the test expects exactly one per posted task, 400 in all.
    pm.SetTaskWaker([&] { wakes.fetch_add(1); });

    const std::thread::id uiThread = std::this_thread::get_id();
    constexpr int kPerWorker = 200;
    // One vector per worker, so each worker's own posting order can be checked even though the two
    // interleave.
    std::vector<int> order[2];  // touched on the UI thread only
    std::atomic<int> wrongThread{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kPerWorker; ++i)
                pm.PostTask([&, w, i] {
                    if (std::this_thread::get_id() != uiThread) wrongThread.fetch_add(1);
                    order[w].push_back(i);
                    label->SetText(std::to_string(i));
                });
        });
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Pumps until both vectors hold 200 entries, or for at most 10 seconds, so a lost task fails
    // the test instead of hanging it.
    while ((order[0].size() < kPerWorker || order[1].size() < kPerWorker) &&
           std::chrono::steady_clock::now() < deadline) {
        pm.Pump();
        std::this_thread::yield();
    }
    for (auto& t : workers) t.join();
    // Runs any task still queued when the deadline ended the loop early.
    pm.Pump();
    EXPECT_EQ(wrongThread.load(), 0);
    EXPECT_EQ(wakes.load(), 2 * kPerWorker);
    for (auto& o : order) {
        ASSERT_EQ(o.size(), static_cast<size_t>(kPerWorker));
        // For example, order[0] must read 0, 1, …, 199.
        for (int i = 0; i < kPerWorker; ++i) EXPECT_EQ(o[i], i);
    }
    // Nothing may be left in the queue.
    EXPECT_EQ(pm.RunPostedTasks(), 0);
}

}  // namespace
}  // namespace zmt::ui
