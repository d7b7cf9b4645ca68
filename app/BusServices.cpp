#include "app/BusServices.h"

#include "comm/NetLayerThread.h"
#include "core/AppContext.h"
#include "monitor/MonitorLayerThread.h"
#include "param/ParameterLayerThread.h"

namespace zmt {

BusServices::BusServices() = default;

BusServices::~BusServices() {
    // Stopped and detached before their queues go; the parameter service last started,
    // first stopped.
    if (parameter_) parameter_->Shutdown();
    if (network_) network_->Shutdown();
    if (monitor_) monitor_->Shutdown();
}

bool BusServices::Start(AppContext& context, ui::PaintManager* manager,
                        const std::atomic<int>* shownPage) {
    // 1. The three shared queues and the exchange thread.
    context.CreateSharedQueues();
    ExChangeThread* exchange = context.StartExchangeThread();
    if (!exchange) return false;
    // 2. The services, each given the main window's paint manager.
    monitor_ = std::make_unique<MonitorLayerThread>(manager, shownPage, &context);
    network_ = std::make_unique<NetLayerThread>(manager, &context);
    parameter_ = std::make_unique<ParameterLayerThread>(manager, &context);
    // 3. Attached in the order monitor, network, parameter, then started in that order.
    BusParticipant* services[] = {monitor_.get(), network_.get(), parameter_.get()};
    for (BusParticipant* s : services) {
        exchange->Attach(s);
        s->SetExchange(exchange);
    }
    bool ok = true;
    for (BusParticipant* s : services) {
        if (s->Start() != 0) ok = false;
    }
    return ok;
}

}  // namespace zmt
