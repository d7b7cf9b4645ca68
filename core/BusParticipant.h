#pragma once
// A worker that takes part in the frame bus: link threads ("CommThread") and service
// threads ("ServerThread"). It owns the queue the exchange thread copies its frames into,
// a quit flag, and its run loop's wake-up signal.
//
// The default run loop calls RunOnce until quit and waits for work in between: a frame
// pushed, a command, a quit. With nothing to do it sleeps until woken (IdleWaitMs), so an
// idle participant costs no wake-ups. A service is only its own step.
//
// Destruction order: a derived class whose Run uses its own members calls Shutdown() in
// its destructor. Shutdown sets the quit flag, stops the thread, detaches it from the
// exchange thread, and only then may the queue be released. Owners hold participants in a
// ParticipantPtr, which never frees one whose thread did not end (see Retire below).

#include <atomic>
#include <memory>
#include <string>

#include "core/FrameQueue.h"
#include "core/Thread.h"
#include "core/ThreadObserver.h"

namespace zmt {

class BusParticipant : public ThreadObserver, public Thread {
  public:
    BusParticipant(std::string name, uint32_t queueCapacity);
    ~BusParticipant() override;

    std::string GetName() const override { return name_; }
    // MsgFrame of the frame's size: copied into the own queue (dropped when full).
    // MsgQuit: the loop ends within one cycle. Anything else: HandleCommand.
    void Notify(uint32_t senderThreadId, const ThreadMessage& message) override;

    FrameQueue& Queue() { return queue_; }
    // Frames delivered to this participant so far (dropped ones for a full queue included).
    uint64_t FramesDelivered() const { return delivered_.load(); }
    bool QuitRequested() const { return quit_.load(); }
    void RequestQuit();

    // The default loop: RunOnce, then wait for work.
    void Run() override;
    // One step of the participant's work; answers whether it did something.
    virtual bool RunOnce() { return false; }

    // Quit, stop (bounded wait), detach. Safe to call more than once. False when the thread
    // did not end within the stop wait: it still runs and uses this object.
    bool Shutdown();
    // True once the thread has ended (or was never started).
    bool ThreadEnded();

  protected:
    // Message types a participant defines for itself; runs on the caller's thread.
    virtual void HandleCommand(uint32_t senderThreadId, const ThreadMessage& message) {
        (void)senderThreadId;
        (void)message;
    }
    // How long the default loop waits when there is nothing to do (kWaitForever: until
    // a frame, a command or a quit wakes it).
    virtual int IdleWaitMs() const { return kWaitForever; }

  private:
    std::string name_;
    FrameQueue queue_;
    std::atomic<bool> quit_{false};
    std::atomic<uint64_t> delivered_{0};
};

// Frees a participant whose thread has ended. A participant whose thread could not be
// stopped is kept (never freed, it is reachable from a process-wide list) for as long as
// its thread runs: a stuck thread must never run on freed memory. ReapRetired frees the
// kept ones whose threads ended since.
void Retire(BusParticipant* participant);
// Frees kept participants whose threads have ended; answers how many are still kept.
int ReapRetired();

struct RetireDeleter {
    void operator()(BusParticipant* p) const { Retire(p); }
};
template <class T>
using ParticipantPtr = std::unique_ptr<T, RetireDeleter>;

template <class T, class... Args>
ParticipantPtr<T> MakeParticipant(Args&&... args) {
    return ParticipantPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace zmt
