#pragma once
// The three service threads of the frame bus that the main window starts at creation:
// monitor, network and parameter, each a "ServerThread" participant with its own receive
// queue and run loop. They live until the process ends.

#include <atomic>
#include <memory>

namespace zmt {

class AppContext;
class MonitorLayerThread;
class NetLayerThread;
class ParameterLayerThread;
namespace ui {
class PaintManager;
}

class BusServices {
  public:
    BusServices();
    ~BusServices();  // shuts the services down (stopped, detached from the exchange)

    // Creates the shared queues and starts the exchange thread, then creates the monitor,
    // network and parameter services, attaches them to the exchange thread and starts them,
    // in that order. `shownPage` is the main tab page published by the UI thread. False when
    // a thread could not be started.
    bool Start(AppContext& context, ui::PaintManager* manager, const std::atomic<int>* shownPage);

    MonitorLayerThread* Monitor() const { return monitor_.get(); }
    NetLayerThread* Network() const { return network_.get(); }
    ParameterLayerThread* Parameter() const { return parameter_.get(); }

  private:
    std::unique_ptr<MonitorLayerThread> monitor_;
    std::unique_ptr<NetLayerThread> network_;
    std::unique_ptr<ParameterLayerThread> parameter_;
};

}  // namespace zmt
