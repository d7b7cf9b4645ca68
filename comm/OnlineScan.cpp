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

namespace {

// A read of `count` registers from `reg` at `station`, marked as the scan's.
CommFrame ProbeFrame(uint32_t station, uint16_t reg, int count) {
    CommFrame f = ZeroFrame();
    f.macAddress = station;
    f.functionCode = 3;
    f.registerAddrHigh = reg >> 8;
    f.registerAddrLow = reg & 0xFF;
    f.registerCount = static_cast<uint8_t>(count);
    f.dataLength = 0;
    f.origin = kOriginNetwork;
    return f;
}

}  // namespace

void OnlineScan::Reset() {
    probeQueue_->Clear();
    phase_ = kScanPhaseProbe;
    lastProbed_ = 0;
    asked_.reset();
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
            const uint16_t reg = cards.ProbeRegister(i);
            const int alarm = cards.AlarmRegister(i);
            const int span = alarm - static_cast<int>(reg);
            const bool together =
                alarm >= 0 && (alarm == reg || (blockProbes_ && span > 0 &&
                                                span < static_cast<int>(kFrameMaxRegisters)));
            if (!probeQueue_->Push(ProbeFrame(cards.Station(i), reg, together ? span + 1 : 1)))
                break;
            if (alarm >= 0 && !together &&
                !probeQueue_->Push(ProbeFrame(cards.Station(i), static_cast<uint16_t>(alarm), 1)))
                break;
        }
        if (!probeQueue_->Pop(probe)) return;
    }
    // 2. Its card goes offline until an answer arrives; the probe goes out.
    lastProbed_ = probe.macAddress;
    if (probe.macAddress < asked_.size()) asked_.set(probe.macAddress);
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
        if (!cards.IsInverter(i)) continue;
        const bool online = cards.OnlineFlag(i) != 0;
        // Not asked yet and not heard: nothing is known of the station.
        if (!online && !Asked(cards.Station(i))) continue;
        cards.ShowOnline(i, online);
    }
}

void OnlineScan::StationSilent(ScanCards& cards, uint32_t station) {
    if (station < asked_.size()) asked_.set(station);
    for (int i = 0; i < cards.Count(); ++i) {
        if (cards.Station(i) == station) cards.SetOnlineFlag(i, 0);
    }
}

void OnlineScan::StationHeard(ScanCards& cards, uint32_t station) {
    for (int i = 0; i < cards.Count(); ++i) {
        if (cards.Station(i) == station) cards.SetOnlineFlag(i, 1);
    }
}

}  // namespace zmt
