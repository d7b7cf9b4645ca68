#pragma once
// Base of every worker thread: a control block, Start, Stop with a bounded wait, and a
// thread entry that runs Run inside a catch-all so an exception ends only that thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/Waker.h"

namespace zmt {

inline constexpr int kStopWaitMs = 5000;   // how long Stop waits for Run to return
inline constexpr int kWorkerCycleMs = 10;  // the longest waiting work waits for a worker
inline constexpr int kWaitForever = -1;    // WaitForWork: until woken

// Control block of one Thread. Shared with the running thread so that it stays valid
// even for a thread that Stop had to give up on.
struct ThreadControl {
    uint32_t stackSize = 0;  // 0 = system default
    std::atomic<bool> started{false};
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> created{false};
    uint32_t priorityLevel = 5;  // 0 highest .. 4 idle, other values normal
    std::atomic<uint32_t> threadId{0};
    int stopWaitMs = kStopWaitMs;

    std::mutex endMutex;  // protects ended
    std::condition_variable endCv;
    bool ended = false;  // set by the thread entry after Run returned
};

class Thread {
  public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Creates the operating-system thread. 0 on success, -1 when it could not be created
    // or the thread was started before.
    int Start();
    // Asks the thread to stop and waits up to the control block's stop wait (5000 ms).
    // 0 when the thread ended. A thread that does not end cannot be killed safely here:
    // it is detached and -1 is returned.
    virtual int Stop();
    virtual void Run() = 0;

    uint32_t GetThreadId() const { return control_->threadId.load(); }
    bool IsRunning() const { return control_->running.load(); }
    bool IsStarted() const { return control_->started.load(); }
    bool StopRequested() const { return control_->stopRequested.load(); }
    ThreadControl& Control() { return *control_; }

    // The loop's wake-up signal (see Waker). Stop wakes it too.
    Waker& WakeSignal() { return waker_; }
    void Wake() { waker_.Wake(); }
    // Waits for work at most `ms` (one worker cycle by default; kWaitForever: until woken).
    bool WaitForWork(int ms = kWorkerCycleMs) {
        if (ms < 0) {
            waker_.Wait();
            return true;
        }
        return waker_.WaitFor(std::chrono::milliseconds(ms));
    }

  protected:
    // Stops the thread when it is still running. Derived destructors call this before they
    // release anything their Run uses.
    void StopIfRunning();

  private:
    static void Entry(Thread* self, std::shared_ptr<ThreadControl> control);
    int StopImpl();

    std::shared_ptr<ThreadControl> control_;
    std::thread thread_;
    Waker waker_;
};

// An integer with its own lock, used for the work mode.
class GuardedInt {
  public:
    GuardedInt() = default;
    ~GuardedInt() { Set(1); }
    int Get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    void Set(int v) {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = v;
    }

  private:
    mutable std::mutex mutex_;  // protects value_
    int value_ = 1;
};

}  // namespace zmt
