#pragma once
// The network service: a "ServerThread" participant of the frame bus that marks a
// device online whenever any reply from its station arrives in normal work mode.
//
// The stations heard are handed to a sink on the service's own thread; the bus view
// installs one that posts the online marks to the UI thread. Without a sink the replies
// are taken and dropped, as they are while no bus view exists.

#include <cstdint>
#include <functional>
#include <mutex>

#include "core/BusParticipant.h"

namespace zmt {

class AppContext;
namespace ui {
class PaintManager;
}

class NetLayerThread : public BusParticipant {
  public:
    using StationSink = std::function<void(uint32_t station)>;

    // `manager`: the main window's paint manager; may be null. `context` null: the
    // process's context.
    explicit NetLayerThread(ui::PaintManager* manager, AppContext* context = nullptr);
    ~NetLayerThread() override;

    void Run() override;
    // One cycle of the loop; answers whether a reply was taken.
    bool RunOnce();
    void ClearReceiveQueue() { Queue().Clear(); }
    // Any thread; the sink is called on the service's thread.
    void SetStationSink(StationSink sink);

  private:
    AppContext& Context() const;

    ui::PaintManager* manager_;  // not owned
    AppContext* context_;        // not owned
    std::mutex sinkMutex_;       // protects sink_
    StationSink sink_;
};

}  // namespace zmt
