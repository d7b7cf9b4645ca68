/*
 * Tests the Thread base class: Start runs once, Stop waits a bounded time, and an exception in Run
 * ends only that thread. It also tests GuardedInt's starting value and how a BusParticipant is
 * retired when its thread outlives the pointer that owned it. The helper subclasses differ only in
 * Run: one waits on WaitForWork until StopRequested, one ignores every flag until the test
 * releases it, and one throws. The retire tests read ReapRetired as the number of retired
 * participants still kept, which must fall to 0 once their threads have ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/BusParticipant.h"
#include "core/Thread.h"

using namespace zmt;
using namespace std::chrono_literals;

namespace {

// Polls pred every millisecond until it holds or the deadline passes. It returns false on timeout
// so that callers can ASSERT on it instead of hanging.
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
    // Stops the thread while the subclass is still whole, so Run never reads entered after that
    // member is gone.
    ~CooperativeThread() override { StopIfRunning(); }
    // entered is set before the loop so the test can wait until Run really executes. WaitForWork
    // blocks between checks, and the under-1000 ms check below shows that Stop wakes it.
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
    // A reference to the test's flag, which must outlive the thread, including after a Stop that
    // gives up.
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
    // A started thread reports a nonzero id.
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
    // Stop returns -1 when the thread has not ended within stopWaitMs, and only after waiting at
    // least that long.
    EXPECT_EQ(t->Stop(), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
    // IsRunning already reads false although the thread still loops, so callers cannot rely on it
    // to free the object.
    EXPECT_FALSE(t->IsRunning());
    // The detached thread still uses the object; let it end before the object goes.
    auto& control = t->Control();
    release = true;
    // endMutex, endCv and ended belong to the control block. Waiting for ended after the release
    // makes sure the thread has left Run before unique_ptr frees the object.
    std::unique_lock<std::mutex> lock(control.endMutex);
    ASSERT_TRUE(control.endCv.wait_for(lock, 3s, [&] { return control.ended; }));
}

TEST(Thread, ExceptionInRunEndsOnlyThatThread) {
    ThrowingThread t;
    ASSERT_EQ(t.Start(), 0);
    // The exception does not reach the test process. The thread only stops running, and a later
    // Stop still returns 0.
    ASSERT_TRUE(WaitUntil([&] { return !t.IsRunning(); }));
    EXPECT_EQ(t.Stop(), 0);
}

TEST(GuardedInt, StartsAtOneAndStoresValues) {
    GuardedInt g;
    EXPECT_EQ(g.Get(), 1);
    g.Set(8);
    EXPECT_EQ(g.Get(), 8);
}

namespace {

// A participant whose loop ignores quit and stop, and keeps using its own members until
// the test releases it.
class StuckParticipant : public BusParticipant {
  public:
    StuckParticipant(std::atomic<bool>& release, std::atomic<int>& loops)
        : BusParticipant("ServerThread", 4), release_(release), loops_(loops) {}
    // Shutdown is called from the derived destructor, while Run's members still exist.
    ~StuckParticipant() override { Shutdown(); }
    void Run() override {
        while (!release_.load()) {
            ++ownCounter_;  // its own memory, every turn
            ++loops_;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

  private:
    std::atomic<bool>& release_;
    std::atomic<int>& loops_;
    // padding_ and ownCounter_ give the object memory that Run touches on every turn, so a freed
    // object would show up under AddressSanitizer.
    std::vector<int> padding_ = std::vector<int>(64);
    int ownCounter_ = 0;
};

}  // namespace

TEST(Retire, AParticipantWhoseThreadDidNotStopIsKeptUntilTheThreadEnds) {
    std::atomic<bool> release{false};
    std::atomic<int> loops{0};
    ParticipantPtr<StuckParticipant> p = MakeParticipant<StuckParticipant>(release, loops);
    // 50 ms keeps the test short. Start follows, and the wait for loops makes sure Run is looping
    // before the reset.
    p->Control().stopWaitMs = 50;
    ASSERT_EQ(p->Start(), 0);
    ASSERT_TRUE(WaitUntil([&] { return loops.load() > 0; }));
    p.reset();  // the thread does not stop within the wait: the object must stay
    // One participant is retired and kept, not freed.
    EXPECT_EQ(ReapRetired(), 1);
    // The thread goes on using its object (AddressSanitizer would report a use after free).
    const int seen = loops.load();
    // Further loops after the reset show that the thread still runs on the kept object.
    EXPECT_TRUE(WaitUntil([&] { return loops.load() > seen + 5; }, 10s));
    release = true;
    // Once released, the thread ends and a later reap frees the object. This is polled because the
    // end is not immediate.
    EXPECT_TRUE(WaitUntil([] { return ReapRetired() == 0; }, 10s)) << "freed once its thread ended";
}

TEST(Retire, AParticipantWhoseThreadStoppedIsFreedAtOnce) {
    // release is already true, so Run returns at once, the thread ends within the default stop
    // wait, and reset frees the participant at once, leaving nothing to reap.
    std::atomic<bool> release{true};
    std::atomic<int> loops{0};
    auto p = MakeParticipant<StuckParticipant>(release, loops);
    ASSERT_EQ(p->Start(), 0);
    p.reset();
    EXPECT_EQ(ReapRetired(), 0);
}
