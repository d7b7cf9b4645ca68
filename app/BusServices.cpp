#include "app/BusServices.h"

#include "app/AppContext.h"
#include "comm/NetLayerThread.h"
#include "monitor/MonitorLayerThread.h"
#include "param/ParameterLayerThread.h"

namespace zmt {

BusServices::BusServices() = default;

BusServices::~BusServices() {
    // Stopped and detached before their queues go; the parameter service last started,
    // first stopped.
    parameter_.reset();
    network_.reset();
    monitor_.reset();
}

bool BusServices::Start(AppContext& context, NoticePoster* notices,
                        const std::atomic<int>* shownPage) {
    // 1. The three shared queues and the exchange thread.
    BusContext& bus = context.Bus();
    bus.CreateSharedQueues();
    ExChangeThread* exchange = bus.StartExchangeThread();
    if (!exchange) return false;
    // 2. The services, each given the parts it works on.
    monitor_ = MakeParticipant<MonitorLayerThread>(bus, context.Project(), shownPage, notices);
    // The active link is busy while it has requests waiting; while it is closed it counts
    // as busy, so nothing is polled.
    LinkContext& links = context.Links();
    monitor_->SetLinkBusyProbe([&links] { return links.Active().LinkBusy(); });
    // Whether the chosen medium reads several registers in one request.
    monitor_->SetMediumReadsBlocks([&links] { return links.ActiveMedium().readsBlocks; });
    // The monitor service steps the oscilloscope's runs.
    monitor_->SetSampler(&context.Sampler());
    network_ = MakeParticipant<NetLayerThread>(bus, notices);
    parameter_ = MakeParticipant<ParameterLayerThread>(bus, context.Project(), notices);
    // 3. Attached in the order monitor, network, parameter, then started in that order.
    BusParticipant* services[] = {monitor_.get(), network_.get(), parameter_.get()};
    for (BusParticipant* s : services) exchange->Attach(s);
    bool ok = true;
    for (BusParticipant* s : services) {
        if (s->Start() != 0) ok = false;
    }
    return ok;
}

}  // namespace zmt
