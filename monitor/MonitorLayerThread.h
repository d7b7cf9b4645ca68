#pragma once
// The monitor service: a "ServerThread" participant of the frame bus that polls the rows
// of the monitor area while the monitor page is shown and writes the replies into them,
// and that drives the oscilloscope's sampling steps in sampling mode.
//
// Until the monitor area and the sampler exist, a pass takes the frames it would handle
// and drops them; it never queues a request.

#include <atomic>

#include "core/BusParticipant.h"

namespace zmt {

class AppContext;
namespace ui {
class PaintManager;
}

class MonitorLayerThread : public BusParticipant {
  public:
    // The page of the main tab layout on which the service polls.
    static constexpr int kMonitorPage = 2;

    // `manager`: the main window's paint manager (results are posted to the UI thread
    // through it); `shownPage`: the page the main tab layout shows, published by the UI
    // thread. Both outlive the service; either may be null. `context` null: the process's.
    MonitorLayerThread(ui::PaintManager* manager, const std::atomic<int>* shownPage,
                       AppContext* context = nullptr);
    ~MonitorLayerThread() override;

    void Run() override;
    // One pass of the loop; answers whether a frame was taken from the receive queue.
    bool RunOnce();
    void ClearReceiveQueue() { Queue().Clear(); }

  private:
    AppContext& Context() const;

    ui::PaintManager* manager_;          // not owned
    const std::atomic<int>* shownPage_;  // not owned
    AppContext* context_;                // not owned
};

}  // namespace zmt
