#pragma once
// The online scan of the bus view: on every tick of the scan timer it alternates a probe
// phase, which sends one read of the probe register to the next inverter card's station
// and marks that card offline, and a show phase, which sets every inverter card's online
// bar from its online flag (a card whose station was not asked yet since the connect and
// has not answered keeps what it shows). A probe also reads the device's alarm code, so
// the card can tell a tripped drive. An answer from the station (any reply but a timeout frame, in
// normal work mode) marks the card online again through the network service; so a card
// shows online when any answer from its station came between its probe and the next show
// phase.
//
// The scan runs on the UI thread and sees the cards through ScanCards, so it does not
// depend on the controls.

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/FrameQueue.h"

namespace zmt {

inline constexpr int kScanPhaseProbe = 0;
inline constexpr int kScanPhaseShow = 1;

// The device cards of the bus view as the scan sees them, in child order. UI thread.
class ScanCards {
  public:
    virtual ~ScanCards() = default;
    virtual int Count() const = 0;
    // Inverter cards are probed and shown; servo cards are not.
    virtual bool IsInverter(int index) const = 0;
    virtual uint32_t Station(int index) const = 0;
    virtual uint16_t ProbeRegister(int index) const = 0;
    virtual int OnlineFlag(int index) const = 0;
    virtual void SetOnlineFlag(int index, int flag) = 0;
    // The card's online bar: 100 online, 0 not.
    virtual void ShowOnline(int index, bool online) = 0;
    // The register of the device's alarm code; -1: none (the probe reads the state only).
    virtual int AlarmRegister(int index) const {
        (void)index;
        return -1;
    }
};

class OnlineScan {
  public:
    // Probes go onto `requestQueue`; `linkBusy` answers whether the connected card's link
    // still has requests waiting (true: no probe this time). The probes wait in
    // `probeQueue` (the bus view's; null: one of the scan's own). All outlive the scan.
    OnlineScan(FrameQueue* requestQueue, std::function<bool()> linkBusy,
               FrameQueue* probeQueue = nullptr);

    // One tick of the scan timer.
    void Tick(ScanCards& cards);
    // Marks every card of `station` online (an answer arrived).
    static void StationHeard(ScanCards& cards, uint32_t station);
    // Marks every card of `station` offline (a request to it went unanswered); the next
    // show phase shows it.
    void StationSilent(ScanCards& cards, uint32_t station);
    // Over a medium whose requests read several registers, a probe also reads the device's
    // alarm code when it lies within one request's reach of the probe register; otherwise
    // the alarm code has a probe of its own.
    void SetBlockProbes(bool blocks) { blockProbes_ = blocks; }
    // Whether `station` was asked (probed, or found silent) since the last Reset: until
    // then the show phase leaves a card that has not answered as it is ("checking").
    bool Asked(uint32_t station) const { return station < asked_.size() && asked_[station]; }

    int Phase() const { return phase_; }
    uint32_t LastProbed() const { return lastProbed_; }
    FrameQueue& ProbeQueue() { return *probeQueue_; }
    // Forgets queued probes (a new connection starts with the first card).
    void Reset();

  private:
    void Probe(ScanCards& cards);
    void Show(ScanCards& cards);

    FrameQueue* requestQueue_;  // not owned
    std::function<bool()> linkBusy_;
    std::unique_ptr<FrameQueue> ownProbeQueue_;
    FrameQueue* probeQueue_;  // ownProbeQueue_ or the bus view's
    int phase_ = kScanPhaseProbe;
    uint32_t lastProbed_ = 0;
    bool blockProbes_ = false;
    std::bitset<256> asked_;  // stations probed or found silent since Reset
};

}  // namespace zmt
