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
    // The active link is busy while it has requests waiting; without a link of the selected
    // card type it counts as busy, so nothing is polled.
    LinkContext& links = context.Links();
    monitor_->SetLinkBusyProbe([&links] {
        switch (links.GetCommCardType()) {
            case kCardRs485:
                return links.Serial().LinkBusy();
            case kCardCan:
                return links.Can().LinkBusy();
            case kCardUsb:
                return links.Usb().LinkBusy();
            default:
                return true;
        }
    });
    // Only RS-485 reads several registers in one request.
    monitor_->SetMediumReadsBlocks([&links] { return links.GetCommCardType() == kCardRs485; });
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
