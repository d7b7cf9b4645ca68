#pragma once
// Bounded first-in-first-out ring of frames with its own lock. Nothing blocks: Push
// refuses when full, Pop fails when empty. Storage is allocated once at construction.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/CommFrame.h"

namespace zmt {

class Waker;

class FrameQueue {
  public:
    explicit FrameQueue(uint32_t capacity);
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    bool Push(const CommFrame& frame);
    bool Pop(CommFrame& out);
    void Clear();
    bool HasFrames() const;
    // Takes out every frame `which` selects (every frame when `which` is empty), keeping
    // the others in their order; the frames taken out are appended to `taken` (may be
    // null) in queue order. Answers how many were taken out.
    size_t TakeOut(const std::function<bool(const CommFrame&)>& which,
                   std::vector<CommFrame>* taken = nullptr);

    uint32_t Capacity() const { return capacity_; }
    uint32_t Count() const;

    // The consumer's wake-up signal, woken after every accepted Push. The consumer sets
    // it while it consumes the queue and clears it (nullptr) before the waker goes away.
    void SetConsumerWaker(Waker* waker);

  private:
    mutable std::mutex mutex_;  // protects the indexes, nonEmpty_, the slots and waker_
    const uint32_t capacity_;
    uint32_t readIndex_;   // 1-based slot read last
    uint32_t writeIndex_;  // 1-based slot written last
    bool nonEmpty_ = false;
    std::unique_ptr<CommFrame[]> slots_;
    Waker* waker_ = nullptr;  // not owned
};

// Capacities of the queues of the system.
inline constexpr uint32_t kRequestQueueCapacity = 1000;
inline constexpr uint32_t kPriorityRequestQueueCapacity = 100;
inline constexpr uint32_t kReplyQueueCapacity = 100;
inline constexpr uint32_t kTransmitQueueCapacity = 1000;
inline constexpr uint32_t kReceiveQueueCapacity = 32;
inline constexpr uint32_t kProbeQueueCapacity = 255;

}  // namespace zmt
