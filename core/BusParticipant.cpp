/*
 * Routes each message a participant receives and runs its default loop and its shutdown. Notify
 * copies a frame into the own queue, turns a quit into the quit flag and a wake-up, and passes
 * other types to HandleCommand. Shutdown sets quit, stops the thread and detaches from the
 * exchange thread. Retire frees a participant only when Shutdown reports its thread ended;
 * otherwise it is parked in a process-wide list that ReapRetired later scans, freeing those whose
 * threads have ended since.
 */
#include "core/BusParticipant.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/ExChangeThread.h"

namespace zmt {

namespace {
std::mutex gRetiredMutex;                // protects gRetired
std::vector<BusParticipant*>* gRetired;  // participants whose threads did not stop; never
                                         // destroyed, so it outlives every such thread
}  // namespace

BusParticipant::BusParticipant(std::string name, uint32_t queueCapacity)
    : name_(std::move(name)), queue_(queueCapacity) {
    // Each push onto the own queue signals this participant's wake signal, which ends a
    // WaitForWork in Run early.
    queue_.SetConsumerWaker(&WakeSignal());
}

BusParticipant::~BusParticipant() {
    Shutdown();
    // Shutdown comes first, while the queue can still wake the loop; only then does the queue stop
    // pointing at this object's signal.
    queue_.SetConsumerWaker(nullptr);
}

void BusParticipant::Notify(uint32_t senderThreadId, const ThreadMessage& message) {
    if (const CommFrame* frame = message.AsFrame()) {
        queue_.Push(*frame);
        // Counted whether or not the queue had room for the frame.
        ++delivered_;
        return;
    }
    switch (message.type) {
        case kMsgFrame:
            break;  // a frame message without a frame changes nothing
        case kMsgQuit:
            RequestQuit();
            break;
        default:
            HandleCommand(senderThreadId, message);
            break;
    }
}

void BusParticipant::RequestQuit() {
    quit_ = true;
    Wake();
}

void BusParticipant::Run() {
    while (!QuitRequested()) {
        const bool worked = RunOnce();
        // Checked again so that a quit set during the step skips the wait.
        if (QuitRequested()) break;
        // An empty queue waits IdleWaitMs (forever by default, until a push, command or quit wakes
        // it); frames left untouched wait only the default wait, so they are looked at again next
        // cycle.
        if (!queue_.HasFrames())
            WaitForWork(IdleWaitMs());
        else if (!worked)
            WaitForWork();  // frames it does not take now: look again next cycle
    }
}

bool BusParticipant::Shutdown() {
    RequestQuit();
    StopIfRunning();
    // Detached after the stop, so the exchange thread no longer notifies this object.
    if (ExChangeThread* exchange = AttachedTo()) exchange->Detach(this);
    return ThreadEnded();
}

bool BusParticipant::ThreadEnded() {
    ThreadControl& c = Control();
    // A thread never started counts as ended; otherwise the ended flag is read under its mutex.
    if (!IsStarted()) return true;
    std::lock_guard<std::mutex> lock(c.endMutex);
    return c.ended;
}

void Retire(BusParticipant* participant) {
    if (!participant) return;
    if (participant->Shutdown()) {
        delete participant;
        return;
    }
    std::fprintf(stderr, "zmt: a worker thread (%s) did not stop; it is left running\n",
                 participant->GetName().c_str());
    std::lock_guard<std::mutex> lock(gRetiredMutex);
    if (!gRetired) gRetired = new std::vector<BusParticipant*>;  // lives to the process end
    gRetired->push_back(participant);
}

int ReapRetired() {
    std::vector<BusParticipant*> ended;
    int kept = 0;
    {
        std::lock_guard<std::mutex> lock(gRetiredMutex);
        if (!gRetired) return 0;
        auto& list = *gRetired;
        // Still-running participants are moved to the front. With [A running, B ended, C running],
        // B is taken out and deleted and 2 is returned.
        auto split = std::partition(list.begin(), list.end(),
                                    [](BusParticipant* p) { return !p->ThreadEnded(); });
        ended.assign(split, list.end());
        list.erase(split, list.end());
        kept = static_cast<int>(list.size());
    }
    // Deleted after the lock is released, so the destructors' Shutdown runs without holding
    // gRetiredMutex.
    for (BusParticipant* p : ended) delete p;
    return kept;
}

}  // namespace zmt
