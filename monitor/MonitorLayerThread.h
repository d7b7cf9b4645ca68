#pragma once
// The monitor service: a "ServerThread" participant of the frame bus that polls the rows
// of the monitor area while the monitor page is shown and writes the replies into them,
// and that drives the oscilloscope's sampling steps in sampling mode.
//
// Until the monitor area and the sampler exist, a pass takes the frames it would handle
// and drops them; it never queues a request. Replies that arrive while it does not listen
// (another work mode, another page) are dropped too, never kept for later.

#include <atomic>

#include "core/BusContext.h"
#include "core/BusParticipant.h"
#include "core/ChangeNotice.h"
#include "data/ProjectState.h"

namespace zmt {

class MonitorLayerThread : public BusParticipant {
  public:
    // The page of the main tab layout on which the service polls.
    static constexpr int kMonitorPage = 2;

    // `shownPage`: the page the main tab layout shows, published by the UI thread (null:
    // no main window). `bus`, `project`, `shownPage` and `notices` (may be null) outlive
    // the service.
    MonitorLayerThread(BusContext& bus, ProjectState& project, const std::atomic<int>* shownPage,
                       NoticePoster* notices = nullptr);
    ~MonitorLayerThread() override;

    // One pass of the loop; answers whether a frame was taken from the receive queue.
    bool RunOnce() override;
    void ClearReceiveQueue() { Queue().Clear(); }

  private:
    BusContext& bus_;
    ProjectState& project_;
    const std::atomic<int>* shownPage_;  // not owned
    NoticePoster* notices_;              // not owned
};

}  // namespace zmt
