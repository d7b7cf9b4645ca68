/*
 * A fixed ring of frames guarded by one mutex. Push writes into the slot after the one written
 * last, and Pop reads the slot after the one read last. Both indexes are 1-based and wrap from
 * capacity_ back to 1. Equal indexes mean either empty or full, so nonEmpty_ tells the two apart.
 * TakeOut filters the ring in place, and Count derives the size from the two indexes.
 */
#include "core/FrameQueue.h"

#include "core/Waker.h"

namespace zmt {

// A capacity of 0 becomes 1, and both indexes start at capacity_ so that the first Push wraps to
// slot 1.
FrameQueue::FrameQueue(uint32_t capacity)
    : capacity_(capacity == 0 ? 1 : capacity),
      readIndex_(capacity_),
      writeIndex_(capacity_),
      slots_(new CommFrame[capacity_]) {}

bool FrameQueue::Push(const CommFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The queue is full when the indexes meet with frames inside: with capacity 3, three pushes
    // move writeIndex_ 3→1→2→3, catching up with readIndex_ 3.
    if (nonEmpty_ && readIndex_ == writeIndex_) return false;  // full
    writeIndex_ = (writeIndex_ == capacity_) ? 1 : writeIndex_ + 1;
    slots_[writeIndex_ - 1] = frame;
    nonEmpty_ = true;
    // Woken under the lock, so that once SetConsumerWaker(nullptr) has returned no Push
    // can still be touching the old waker.
    if (waker_) waker_->Wake();
    return true;
}

void FrameQueue::SetConsumerWaker(Waker* waker) {
    std::lock_guard<std::mutex> lock(mutex_);
    waker_ = waker;
}

bool FrameQueue::Pop(CommFrame& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!nonEmpty_) return false;
    readIndex_ = (readIndex_ == capacity_) ? 1 : readIndex_ + 1;
    out = slots_[readIndex_ - 1];
    // Reading the slot written last empties the queue.
    if (readIndex_ == writeIndex_) nonEmpty_ = false;
    return true;
}

void FrameQueue::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    readIndex_ = writeIndex_ = capacity_;
    nonEmpty_ = false;
}

size_t FrameQueue::TakeOut(const std::function<bool(const CommFrame&)>& which,
                           std::vector<CommFrame>* taken) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!nonEmpty_) return 0;
    // Walk the ring from the oldest frame; the frames kept are written back in order.
    uint32_t n = (writeIndex_ + capacity_ - readIndex_) % capacity_;
    if (n == 0) n = capacity_;
    uint32_t read = readIndex_, write = readIndex_;
    size_t removed = 0;
    for (uint32_t i = 0; i < n; ++i) {
        read = (read == capacity_) ? 1 : read + 1;
        const CommFrame& f = slots_[read - 1];
        if (!which || which(f)) {
            if (taken) taken->push_back(f);
            ++removed;
            continue;
        }
        write = (write == capacity_) ? 1 : write + 1;
        // Kept frames slide back over the slots of taken ones; write never passes read, so no
        // unread frame is overwritten.
        if (write != read) slots_[write - 1] = f;
    }
    writeIndex_ = write;
    nonEmpty_ = n > removed;
    if (!nonEmpty_) readIndex_ = writeIndex_;
    return removed;
}

bool FrameQueue::HasFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nonEmpty_;
}

uint32_t FrameQueue::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!nonEmpty_) return 0;
    uint32_t n = (writeIndex_ + capacity_ - readIndex_) % capacity_;
    return n == 0 ? capacity_ : n;
}

}  // namespace zmt
