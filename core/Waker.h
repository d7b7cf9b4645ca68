#pragma once
// A wake-up signal for worker loops: a loop waits at most its cycle for work, and a
// producer that hands it work (a frame pushed, a quit message) wakes it at once.
// Wakes are not counted: several wakes before one wait end that one wait.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zmt {

class Waker {
  public:
    void Wake() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_ = true;
        }
        cv_.notify_one();
    }

    // Waits until woken.
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return pending_; });
        pending_ = false;
    }

    // Waits until woken or until `timeout` has passed. Returns true when woken.
    bool WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        bool woken = cv_.wait_for(lock, timeout, [this] { return pending_; });
        pending_ = false;
        return woken;
    }

  private:
    std::mutex mutex_;  // protects pending_
    std::condition_variable cv_;
    bool pending_ = false;
};

}  // namespace zmt
