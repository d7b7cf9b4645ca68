#include "monitor/MonitorLayerThread.h"

#include <mutex>

#include "core/BlockPlanner.h"

namespace zmt {

MonitorLayerThread::MonitorLayerThread(BusContext& bus, ProjectState& project,
                                       const std::atomic<int>* shownPage, NoticePoster* notices)
    : BusParticipant(kServerThreadName, kReceiveQueueCapacity),
      bus_(bus),
      project_(project),
      shownPage_(shownPage),
      notices_(notices) {
    // The replies of its polls, of the run commands and of the oscilloscope's run.
    ClaimOrigins(kOriginMonitor, kOriginMonitor);
    // A change of the work mode is work for this service (sampling starts or ends).
    bus_.WorkMode().AddListener(&WakeSignal());
    // So does a change of the monitor area: a group added, a value ticked.
    model_->SetWaker(&WakeSignal());
}

MonitorLayerThread::~MonitorLayerThread() {
    Shutdown();
    model_->SetWaker(nullptr);
    bus_.WorkMode().RemoveListener(&WakeSignal());
}

void MonitorLayerThread::NoteCommandSent(uint32_t station, uint16_t registerAddress) {
    std::lock_guard<std::mutex> lock(commandsMutex_);
    commandsSent_.insert({station, registerAddress});
}

bool MonitorLayerThread::Listening() const {
    return bus_.WorkMode().Get() == ModeNormal && shownPage_ && shownPage_->load() == kMonitorPage;
}

int MonitorLayerThread::IdleWaitMs() const {
    int wait = kWaitForever;
    const int mode = bus_.WorkMode().Get();
    if (mode == ModeSampling) {
        // Sampling: a reply wakes the service; without one the run may want to send again.
        if (sampler_) wait = sampler_->MsUntilDue();
    } else if (Listening() && !model_->Empty()) {
        wait = lookSoon_ ? kTailWaitMs : lastPassWorked_ ? kListenWaitMs : kQuietWaitMs;
    }
    // Otherwise nothing to poll: a change of the page, the work mode or the model wakes it.
    return wait;
}

bool MonitorLayerThread::RunOnce() {
    lastPassWorked_ = Pass();
    return lastPassWorked_;
}

bool MonitorLayerThread::Pass() {
    lookSoon_ = false;
    const int mode = bus_.WorkMode().Get();
    // 1. Sampling: at most one reply goes to the run, then the run goes on as far as it can
    //    without another (the next request is sent at once, so the run keeps the line's pace).
    if (mode == ModeSampling) {
        CommFrame frame;
        const bool popped = Queue().Pop(frame);
        if (!sampler_) return popped;
        bool worked = sampler_->StepSampling(popped, frame, notices_) || popped;
        while (bus_.WorkMode().Get() == ModeSampling && sampler_->MsUntilDue() == 0 &&
               sampler_->StepSampling(false, ZeroFrame(), notices_)) {
            worked = true;
        }
        return worked;
    }
    // 2. Normal mode on the monitor page: a sweep when the link is idle, then at most one
    //    reply, under the device list lock (the UI takes it when it adds groups).
    if (Listening()) {
        std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
        bool worked = false;
        // The request queue is looked at too: a sweep still waiting there would otherwise
        // be joined by another one on every pass until the queue overflows.
        const FrameQueue* requests = bus_.RequestQueue();
        const bool requestsWait = !requests || requests->HasFrames();
        bool tailInLink = false;
        if (linkBusy_ && !requestsWait && !model_->Empty()) {
            if (!linkBusy_()) {
                PollMonitorArea();
                worked = true;
            } else {
                tailInLink = true;
            }
        }
        CommFrame frame;
        if (Queue().Pop(frame)) {
            ApplyMonitorReply(frame);
            worked = true;
            lookSoon_ = tailInLink;
        }
        return worked;
    }
    // 3. Any other case: nobody listens; the frame is dropped.
    CommFrame frame;
    return Queue().Pop(frame);
}

void MonitorLayerThread::PollMonitorArea() {
    FrameQueue* requests = bus_.RequestQueue();
    if (!requests) return;
    const bool blocks = blockReads_.load() && mediumReadsBlocks_ && mediumReadsBlocks_();
    const auto sweep = model_->SweepRequests(BlockLimit(blocks));
    if (sweep.empty()) return;
    for (CommFrame f : sweep) {
        f.origin = kOriginMonitor;
        // A full queue drops the rest; a setting read among them is asked again.
        if (!requests->Push(f)) model_->NotSent(f);
    }
    ++sweeps_;
}

void MonitorLayerThread::ApplyMonitorReply(const CommFrame& reply) {
    // A refused command is told once; any answer to it ends the wait.
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(commandsMutex_);
        auto it = commandsSent_.find({reply.macAddress, reply.RegisterAddress()});
        if (it != commandsSent_.end() && reply.functionCode != kFuncRead) {
            refused = reply.functionCode == kFuncWriteException;
            commandsSent_.erase(it);
        }
    }
    const int exceptionCode = reply.dataLength > 0 ? reply.data[0] : 0;
    // A drive that refused for an active fault is watched until its alarm is gone, so that
    // the refusal is not told any longer than it holds.
    if (refused && exceptionCode == kExceptionFaultActive) model_->WatchFault(reply.macAddress);
    if (!notices_) return;
    // The updates of one reply go to the UI thread together.
    std::vector<ChangeNotice> batch;
    if (refused)
        batch.push_back(
            CommandRefusedNotice{reply.macAddress, reply.RegisterAddress(), exceptionCode});
    for (auto& n : model_->UpdatesFor(reply)) batch.push_back(std::move(n));
    if (!batch.empty()) notices_->PostBatch(std::move(batch));
}

}  // namespace zmt
