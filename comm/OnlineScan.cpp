#include "comm/OnlineScan.h"

namespace zmt {

OnlineScan::OnlineScan(FrameQueue* requestQueue, std::function<bool()> linkBusy,
                       FrameQueue* probeQueue)
    : requestQueue_(requestQueue), linkBusy_(std::move(linkBusy)), probeQueue_(probeQueue) {
    if (!probeQueue_) {
        ownProbeQueue_ = std::make_unique<FrameQueue>(kProbeQueueCapacity);
        probeQueue_ = ownProbeQueue_.get();
    }
}

void OnlineScan::Reset() {
    probeQueue_->Clear();
    phase_ = kScanPhaseProbe;
    lastProbed_ = 0;
}

void OnlineScan::Tick(ScanCards& cards) {
    if (phase_ == kScanPhaseProbe) {
        if (linkBusy_ && !linkBusy_()) Probe(cards);
        phase_ = kScanPhaseShow;  // also when the link was busy and nothing went out
    } else {
        Show(cards);
        phase_ = kScanPhaseProbe;
    }
}

void OnlineScan::Probe(ScanCards& cards) {
    // 1. The next probe; an empty queue is refilled with one read per inverter card.
    CommFrame probe;
    if (!probeQueue_->Pop(probe)) {
        for (int i = 0; i < cards.Count(); ++i) {
            if (!cards.IsInverter(i)) continue;
            CommFrame f = ZeroFrame();
            f.macAddress = cards.Station(i);
            f.functionCode = 3;
            const uint16_t reg = cards.ProbeRegister(i);
            f.registerAddrHigh = reg >> 8;
            f.registerAddrLow = reg & 0xFF;
            f.registerCount = 1;
            f.dataLength = 0;
            f.origin = kOriginNetwork;
            if (!probeQueue_->Push(f)) break;
        }
        if (!probeQueue_->Pop(probe)) return;
    }
    // 2. Its card goes offline until an answer arrives; the probe goes out.
    lastProbed_ = probe.macAddress;
    for (int i = 0; i < cards.Count(); ++i) {
        if (cards.IsInverter(i) && cards.Station(i) == probe.macAddress) {
            cards.SetOnlineFlag(i, 0);
            break;
        }
    }
    if (requestQueue_) requestQueue_->Push(probe);
}

void OnlineScan::Show(ScanCards& cards) {
    for (int i = 0; i < cards.Count(); ++i) {
        if (cards.IsInverter(i)) cards.ShowOnline(i, cards.OnlineFlag(i) != 0);
    }
}

void OnlineScan::StationHeard(ScanCards& cards, uint32_t station) {
    for (int i = 0; i < cards.Count(); ++i) {
        if (cards.Station(i) == station) cards.SetOnlineFlag(i, 1);
    }
}

}  // namespace zmt
