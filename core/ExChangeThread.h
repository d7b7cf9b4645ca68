#pragma once
// The router of the frame bus. Each cycle it hands one reply to the "ServerThread"
// participant that claims the reply's mark (CommFrame::origin; see
// ThreadObserver::ClaimOrigins) and to those that watch the whole line (a reply marked
// kOriginNone goes to every "ServerThread" participant), then one priority request and one
// ordinary request to every "CommThread" participant, in attachment order. Attach decides a
// participant's role from its name once and tells the participant which exchange it is attached to.

#include <mutex>
#include <vector>

#include "core/FrameQueue.h"
#include "core/Thread.h"
#include "core/ThreadObserver.h"

namespace zmt {

// Owner of the observer list.
class ThreadReporter {
  public:
    virtual ~ThreadReporter() = default;

  protected:
    std::vector<ThreadObserver*> observers_;  // attachment order; guarded by the subclass
};

class ExChangeThread : public ThreadReporter, public Thread {
  public:
    // The three shared queues outlive this thread.
    ExChangeThread(FrameQueue* replyQueue, FrameQueue* requestQueue,
                   FrameQueue* priorityRequestQueue);
    ~ExChangeThread() override;

    // Safe from any thread against a delivery pass: after Detach returns, the detached
    // participant receives nothing more.
    void Attach(ThreadObserver* observer);
    void Detach(ThreadObserver* observer);
    void ClearQueues();
    // Hands `replies` to their requesters at once, past the reply queue: a link answers the
    // requests taken out of its queue this way, a queue's worth at a time (more than the
    // reply queue holds). Any thread but a participant's Notify.
    void DeliverReplies(const std::vector<CommFrame>& replies);
    void Run() override;
    int Stop() override;

    // One delivery pass: at most one frame from each queue. True when a frame moved.
    bool DeliverOnce();
    // After a pass that moved frames: a link that answers faster than this thread is woken
    // (CAN, USB) must not wait for it. Delivers the replies already pushed, while every
    // service's receive queue is less than half full, and tops every link's transmit
    // queue up to kLinkLookahead ordinary requests. Participants that are no
    // BusParticipant (no queue to look at) get nothing ahead.
    void DeliverAhead();

  private:
    // Requests the top-up gives a link beyond the one it serves: enough to send the next
    // one the moment a reply is in, and no long queue for a priority request to wait behind.
    static constexpr uint32_t kLinkLookahead = 2;

    bool ServicesHaveRoom() const;
    bool LinksWantMore() const;
    void Deliver(const CommFrame& frame, ParticipantRole role);
    bool HasWork() const;

    std::mutex observersMutex_;  // protects observers_; held by a whole delivery pass
    FrameQueue* replyQueue_;
    FrameQueue* requestQueue_;
    FrameQueue* priorityRequestQueue_;
    std::atomic<bool> quit_{false};
};

}  // namespace zmt
