#pragma once
// Waits for the next frame on a queue, with a deadline.

#include <chrono>
#include <optional>

#include "core/CommFrame.h"
#include "core/FrameQueue.h"

namespace zmt::test {

// The next frame on `queue`, or none when `timeout` passed first; `waker` is the queue's
// consumer waker.
inline std::optional<CommFrame> NextFrame(FrameQueue& queue, Waker& waker,
                                          std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    CommFrame f;
    while (!queue.Pop(f)) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        waker.WaitFor(std::chrono::milliseconds(10));
    }
    return f;
}

}  // namespace zmt::test
