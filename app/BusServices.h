#pragma once
// The three service threads of the frame bus that the main window starts at creation:
// monitor, network and parameter, each a "ServerThread" participant with its own receive
// queue and run loop. They live until the process ends.

#include <atomic>
#include <memory>

#include "core/BusParticipant.h"
#include "core/ChangeNotice.h"

namespace zmt {

class AppContext;
class MonitorLayerThread;
class NetLayerThread;
class ParameterLayerThread;

class BusServices {
  public:
    BusServices();
    ~BusServices();  // shuts the services down (stopped, detached from the exchange)

    // Creates the shared queues and starts the exchange thread, then creates the monitor,
    // network and parameter services, attaches them to the exchange thread and starts them,
    // in that order. Each is handed the parts of the context it works on and `notices`, the
    // road of its change notices to the UI thread (may be null); `shownPage` is the main
    // tab page published by the UI thread. False when a thread could not be started.
    bool Start(AppContext& context, NoticePoster* notices, const std::atomic<int>* shownPage);

    MonitorLayerThread* Monitor() const { return monitor_.get(); }
    NetLayerThread* Network() const { return network_.get(); }
    ParameterLayerThread* Parameter() const { return parameter_.get(); }

  private:
    ParticipantPtr<MonitorLayerThread> monitor_;
    ParticipantPtr<NetLayerThread> network_;
    ParticipantPtr<ParameterLayerThread> parameter_;
};

}  // namespace zmt
