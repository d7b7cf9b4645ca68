#include "core/ExChangeThread.h"

#include <algorithm>

#include "core/BusParticipant.h"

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

ParticipantRole RoleForName(const std::string& name) {
    if (name == kCommThreadName) return ParticipantRole::Link;
    if (name == kServerThreadName) return ParticipantRole::Service;
    return ParticipantRole::None;
}

void ExChangeThread::Attach(ThreadObserver* observer) {
    std::lock_guard<std::mutex> lock(observersMutex_);
    if (observer) {
        // The role is decided here, once, from the name the participant gives.
        observer->role_ = RoleForName(observer->GetName());
        observer->exchange_ = this;
    }
    observers_.push_back(observer);
}

void ExChangeThread::Detach(ThreadObserver* observer) {
    std::lock_guard<std::mutex> lock(observersMutex_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
    if (observer && observer->exchange_ == this) observer->exchange_ = nullptr;
}

bool ExChangeThread::HasWork() const {
    for (FrameQueue* q : {replyQueue_, requestQueue_, priorityRequestQueue_})
        if (q && q->HasFrames()) return true;
    return false;
}

void ExChangeThread::ClearQueues() {
    if (replyQueue_) replyQueue_->Clear();
    if (requestQueue_) requestQueue_->Clear();
}

void ExChangeThread::DeliverReplies(const std::vector<CommFrame>& replies) {
    std::lock_guard<std::mutex> lock(observersMutex_);
    for (const CommFrame& f : replies) Deliver(f, ParticipantRole::Service);
}

void ExChangeThread::Deliver(const CommFrame& frame, ParticipantRole role) {
    const ThreadMessage msg = ThreadMessage::Frame(frame);
    const uint32_t self = GetThreadId();
    // A request goes to every link; a reply only to its requester and to the services that
    // watch the line, so that a reply wakes nobody else.
    const bool reply = role == ParticipantRole::Service;
    for (ThreadObserver* o : observers_) {
        if (!o || o->role_ != role) continue;
        if (reply && !o->ReceivesReplyOf(frame.origin)) continue;
        o->Notify(self, msg);
    }
}

bool ExChangeThread::DeliverOnce() {
    std::lock_guard<std::mutex> lock(observersMutex_);
    bool moved = false;
    CommFrame frame = ZeroFrame();
    if (replyQueue_ && replyQueue_->Pop(frame)) {
        Deliver(frame, ParticipantRole::Service);
        moved = true;
    }
    frame = ZeroFrame();
    if (priorityRequestQueue_ && priorityRequestQueue_->Pop(frame)) {
        Deliver(frame, ParticipantRole::Link);
        moved = true;
    }
    frame = ZeroFrame();
    if (requestQueue_ && requestQueue_->Pop(frame)) {
        Deliver(frame, ParticipantRole::Link);
        moved = true;
    }
    return moved;
}

bool ExChangeThread::ServicesHaveRoom() const {
    for (ThreadObserver* o : observers_) {
        if (!o || o->role_ != ParticipantRole::Service) continue;
        auto* service = dynamic_cast<BusParticipant*>(o);
        if (!service) return false;  // no queue to look at: one frame per pass
        const FrameQueue& q = service->Queue();
        if (q.Count() >= q.Capacity() / 2) return false;
    }
    return true;
}

bool ExChangeThread::LinksWantMore() const {
    bool any = false;
    for (ThreadObserver* o : observers_) {
        if (!o || o->role_ != ParticipantRole::Link) continue;
        auto* link = dynamic_cast<BusParticipant*>(o);
        if (!link || link->Queue().Count() >= kLinkLookahead) return false;
        any = true;
    }
    return any;
}

void ExChangeThread::DeliverAhead() {
    std::lock_guard<std::mutex> lock(observersMutex_);
    CommFrame frame = ZeroFrame();
    // 1. The replies the link has already pushed, while every service has room for them.
    while (replyQueue_ && ServicesHaveRoom() && replyQueue_->Pop(frame)) {
        Deliver(frame, ParticipantRole::Service);
        frame = ZeroFrame();
    }
    // 2. Ordinary requests, until every link has kLinkLookahead waiting; never while a
    //    priority request waits, which goes first in the next pass.
    while (requestQueue_ && !(priorityRequestQueue_ && priorityRequestQueue_->HasFrames()) &&
           LinksWantMore() && requestQueue_->Pop(frame)) {
        Deliver(frame, ParticipantRole::Link);
        frame = ZeroFrame();
    }
}

void ExChangeThread::Run() {
    // One frame per queue per cycle, then what a fast link needs to stay busy (see
    // DeliverAhead); after a cycle that moved frames the thread waits up to one worker
    // cycle, and a push onto any of its queues ends the wait at once. A backlog therefore
    // drains at the bus's pace plus one frame per new push, so the services' small
    // receive queues are never flooded. With every queue empty it sleeps until a push
    // wakes it.
    while (!quit_.load()) {
        const bool moved = DeliverOnce();
        if (moved) DeliverAhead();
        if (moved || HasWork())
            WaitForWork();
        else
            WaitForWork(kWaitForever);
    }
}

}  // namespace zmt
