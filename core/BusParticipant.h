#pragma once
// A worker that takes part in the frame bus: link threads ("CommThread") and service
// threads ("ServerThread"). It owns the queue the exchange thread copies its frames into,
// a quit flag, and its run loop's wake-up signal.
//
// Destruction order: a derived class whose Run uses its own members calls Shutdown() in
// its destructor. Shutdown sets the quit flag, stops the thread, detaches it from the
// exchange thread, and only then may the queue be released.

#include <atomic>
#include <string>

#include "core/FrameQueue.h"
#include "core/Thread.h"
#include "core/ThreadObserver.h"

namespace zmt {

class ExChangeThread;

class BusParticipant : public ThreadObserver, public Thread {
public:
    BusParticipant(std::string name, uint32_t queueCapacity);
    ~BusParticipant() override;

    std::string GetName() const override { return name_; }
    // MsgFrame of the frame's size: copied into the own queue (dropped when full).
    // MsgQuit: the loop ends within one cycle. Anything else: HandleCommand.
    void Notify(uint32_t senderThreadId, const ThreadMessage& message) override;

    FrameQueue& Queue() { return queue_; }
    bool QuitRequested() const { return quit_.load(); }
    void RequestQuit();

    // The exchange thread this participant is attached to; Shutdown detaches from it.
    void SetExchange(ExChangeThread* exchange) { exchange_ = exchange; }

    // Quit, stop (bounded wait), detach. Safe to call more than once.
    void Shutdown();

protected:
    // Message types a participant defines for itself; runs on the caller's thread.
    virtual void HandleCommand(uint32_t senderThreadId, const ThreadMessage& message) {
        (void)senderThreadId;
        (void)message;
    }

private:
    std::string name_;
    FrameQueue queue_;
    std::atomic<bool> quit_{false};
    ExChangeThread* exchange_ = nullptr;  // not owned; outlives this participant
};

}  // namespace zmt
