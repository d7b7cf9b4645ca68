#pragma once
// The monitor service: a "ServerThread" participant of the frame bus that polls the rows
// of the monitor area while the monitor page is shown and turns the replies into row
// updates, and that drives the oscilloscope's sampling run in sampling mode.
//
// It never touches a control. What it polls comes from its MonitorModel, which the UI
// thread keeps in step with the monitor area (groups, ticked check boxes); each reply
// becomes MonitorRowNotices, posted together, which the UI thread applies in reply order.
//
// A sweep (the state word and the ticked values of every group, consecutive registers read
// in blocks where the medium carries them; see BlockPlanner.h) is queued when
// the active link has nothing left to transmit and no earlier request waits in the
// request queue, so polling follows the speed of the line. The service looks when a
// reply wakes it (the last replies of a sweep come while the link empties its queue), so
// it needs no clock of its own while the line is busy. Replies that arrive while it does
// not listen (another work mode, another page) are dropped, never kept for later: a
// value shown must be a fresh one.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "core/BusContext.h"
#include "core/BusParticipant.h"
#include "core/ChangeNotice.h"
#include "core/SamplingStepper.h"
#include "data/ProjectState.h"
#include "monitor/MonitorModel.h"

namespace zmt {

class MonitorLayerThread : public BusParticipant {
  public:
    // The page of the main tab layout on which the service polls.
    static constexpr int kMonitorPage = 2;
    // While it listens, how long a pass waits for a reply before it looks at the link
    // again: one cycle after a pass that did something, longer while the line is quiet
    // (no link open, nothing came back); a reply ends the wait at once.
    static constexpr int kListenWaitMs = kWorkerCycleMs;
    static constexpr int kQuietWaitMs = 100;
    // After a reply that came while the last requests of a sweep were still in the link,
    // it looks again this soon: the link takes the last one from its queue any moment,
    // and the next sweep should be waiting when the last answer arrives.
    static constexpr int kTailWaitMs = 1;

    // True while the active link has requests waiting or no link is open. Any thread.
    using LinkBusyProbe = std::function<bool()>;

    // `shownPage`: the page the main tab layout shows, published by the UI thread (null:
    // no main window). `bus`, `project`, `shownPage` and `notices` (may be null) outlive
    // the service.
    MonitorLayerThread(BusContext& bus, ProjectState& project, const std::atomic<int>* shownPage,
                       NoticePoster* notices = nullptr);
    ~MonitorLayerThread() override;

    // Before Start: how the service tells whether the active link is busy (default: always
    // busy, so nothing is polled without a link).
    void SetLinkBusyProbe(LinkBusyProbe probe) { linkBusy_ = std::move(probe); }
    // Before Start: the oscilloscope's run, stepped while the work mode is sampling (null:
    // the replies of that mode are dropped). It outlives the service.
    void SetSampler(SamplingStepper* sampler) { sampler_ = sampler; }
    // Before Start: whether the connected medium carries a read of several registers (the
    // CAN and USB links read one register per request). Unset: it does not.
    void SetMediumReadsBlocks(std::function<bool()> probe) {
        mediumReadsBlocks_ = std::move(probe);
    }
    // Block reads of consecutive values; on by default (the program's settings). Any thread.
    void SetBlockReads(bool on) { blockReads_ = on; }
    // The model the UI thread keeps; a change of it wakes the service. The monitor area
    // holds it too (it may outlive the service).
    MonitorModel& Model() { return *model_; }
    std::shared_ptr<MonitorModel> SharedModel() const { return model_; }

    // A run command or setting write was sent to this station and register: a refusal
    // of it is told to the user. UI thread.
    void NoteCommandSent(uint32_t station, uint16_t registerAddress);

    // One pass of the loop; answers whether it did something.
    bool RunOnce() override;
    void ClearReceiveQueue() { Queue().Clear(); }

    // Queues one poll sweep onto the request queue (refused pushes are dropped).
    void PollMonitorArea();
    // Turns one reply into row updates for the UI thread.
    void ApplyMonitorReply(const CommFrame& reply);

    uint64_t SweepsQueued() const { return sweeps_.load(); }

  protected:
    int IdleWaitMs() const override;

  private:
    bool Listening() const;
    // One pass's work; RunOnce keeps whether it did something for the next wait.
    bool Pass();

    BusContext& bus_;
    ProjectState& project_;
    const std::atomic<int>* shownPage_;  // not owned
    NoticePoster* notices_;              // not owned
    LinkBusyProbe linkBusy_;
    std::function<bool()> mediumReadsBlocks_;
    std::atomic<bool> blockReads_{true};
    SamplingStepper* sampler_ = nullptr;  // not owned
    std::shared_ptr<MonitorModel> model_ = std::make_shared<MonitorModel>();
    std::atomic<uint64_t> sweeps_{0};
    // The service's own thread only:
    bool lastPassWorked_ = false;
    bool lookSoon_ = false;     // the last pass took a reply while the sweep's tail was in the link
    std::mutex commandsMutex_;  // protects commandsSent_
    std::set<std::pair<uint32_t, uint16_t>> commandsSent_;
};

}  // namespace zmt
