#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/Thread.h"

using namespace zmt;
using namespace std::chrono_literals;

namespace {

template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds deadline = 3000ms) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class CooperativeThread : public Thread {
public:
    ~CooperativeThread() override { StopIfRunning(); }
    void Run() override {
        entered = true;
        while (!StopRequested()) WaitForWork();
    }
    std::atomic<bool> entered{false};
};

// Ignores every flag until the test releases it.
class StubbornThread : public Thread {
public:
    explicit StubbornThread(std::atomic<bool>& release) : release_(release) {}
    void Run() override {
        while (!release_) std::this_thread::sleep_for(1ms);
    }

private:
    std::atomic<bool>& release_;
};

class ThrowingThread : public Thread {
public:
    void Run() override { throw std::runtime_error("boom"); }
};

}  // namespace

TEST(Thread, StartRunsAndStopEndsCooperativeThread) {
    CooperativeThread t;
    EXPECT_EQ(t.Start(), 0);
    EXPECT_EQ(t.Start(), -1) << "a thread starts at most once";
    ASSERT_TRUE(WaitUntil([&] { return t.entered.load(); }));
    EXPECT_TRUE(t.IsRunning());
    EXPECT_NE(t.GetThreadId(), 0u);
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(t.Stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms) << "Stop wakes the loop";
    EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, StopGivesUpOnThreadThatIgnoresFlags) {
    std::atomic<bool> release{false};
    auto t = std::make_unique<StubbornThread>(release);
    t->Control().stopWaitMs = 100;  // the product waits 5000 ms
    ASSERT_EQ(t->Start(), 0);
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(t->Stop(), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_FALSE(t->IsRunning());
    // The detached thread still uses the object; let it end before the object goes.
    auto& control = t->Control();
    release = true;
    std::unique_lock<std::mutex> lock(control.endMutex);
    ASSERT_TRUE(control.endCv.wait_for(lock, 3s, [&] { return control.ended; }));
}

TEST(Thread, ExceptionInRunEndsOnlyThatThread) {
    ThrowingThread t;
    ASSERT_EQ(t.Start(), 0);
    ASSERT_TRUE(WaitUntil([&] { return !t.IsRunning(); }));
    EXPECT_EQ(t.Stop(), 0);
}

TEST(GuardedInt, StartsAtOneAndStoresValues) {
    GuardedInt g;
    EXPECT_EQ(g.Get(), 1);
    g.Set(8);
    EXPECT_EQ(g.Get(), 8);
}
