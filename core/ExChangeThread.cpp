#include "core/ExChangeThread.h"

#include <algorithm>

namespace zmt {

ExChangeThread::ExChangeThread(FrameQueue* replyQueue, FrameQueue* requestQueue,
                               FrameQueue* priorityRequestQueue)
    : replyQueue_(replyQueue),
      requestQueue_(requestQueue),
      priorityRequestQueue_(priorityRequestQueue) {
    for (FrameQueue* q : {replyQueue_, requestQueue_, priorityRequestQueue_})
        if (q) q->SetConsumerWaker(&WakeSignal());
}

ExChangeThread::~ExChangeThread() {
    for (FrameQueue* q : {replyQueue_, requestQueue_, priorityRequestQueue_})
        if (q) q->SetConsumerWaker(nullptr);
    quit_ = true;
    StopIfRunning();
}

int ExChangeThread::Stop() {
    quit_ = true;
    return Thread::Stop();
}

void ExChangeThread::Attach(ThreadObserver* observer) {
    std::lock_guard<std::mutex> lock(observersMutex_);
    observers_.push_back(observer);
}

void ExChangeThread::Detach(ThreadObserver* observer) {
    std::lock_guard<std::mutex> lock(observersMutex_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                     observers_.end());
}

void ExChangeThread::ClearQueues() {
    if (replyQueue_) replyQueue_->Clear();
    if (requestQueue_) requestQueue_->Clear();
}

void ExChangeThread::Deliver(const CommFrame& frame, const char* name) {
    ThreadMessage msg{&frame, kFrameSize, kMsgFrame};
    const uint32_t self = GetThreadId();
    for (ThreadObserver* o : observers_) {
        if (o && o->GetName() == name) o->Notify(self, msg);
    }
}

bool ExChangeThread::DeliverOnce() {
    std::lock_guard<std::mutex> lock(observersMutex_);
    bool moved = false;
    CommFrame frame = ZeroFrame();
    if (replyQueue_ && replyQueue_->Pop(frame)) {
        Deliver(frame, kServerThreadName);
        moved = true;
    }
    frame = ZeroFrame();
    if (priorityRequestQueue_ && priorityRequestQueue_->Pop(frame)) {
        Deliver(frame, kCommThreadName);
        moved = true;
    }
    frame = ZeroFrame();
    if (requestQueue_ && requestQueue_->Pop(frame)) {
        Deliver(frame, kCommThreadName);
        moved = true;
    }
    return moved;
}

void ExChangeThread::Run() {
    // One frame per queue per cycle; between cycles the thread waits up to one worker
    // cycle, and a push onto any of its queues ends the wait at once. A backlog therefore
    // drains at the bus's pace (about 100 frames per second per queue) plus one frame per
    // new push, so the services' small receive queues are never flooded.
    while (!quit_.load()) {
        DeliverOnce();
        WaitForWork();
    }
}

}  // namespace zmt
