// The online scan with cards of the test's own: the probe and show phases, the order and
// period of probes, a busy link, and the network service that marks stations online only
// in normal work mode and never for a timeout frame.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/NetLayerThread.h"
#include "comm/OnlineScan.h"
#include "core/BusContext.h"

namespace zmt {
namespace {

struct Card {
    bool inverter = true;
    uint32_t station = 0;
    uint16_t probeRegister = 0x2000;
    int flag = 0;
    int bar = -1;  // -1: never shown
};

class FakeCards : public ScanCards {
  public:
    int Count() const override { return static_cast<int>(cards.size()); }
    bool IsInverter(int i) const override { return cards[i].inverter; }
    uint32_t Station(int i) const override { return cards[i].station; }
    uint16_t ProbeRegister(int i) const override { return cards[i].probeRegister; }
    int OnlineFlag(int i) const override { return cards[i].flag; }
    void SetOnlineFlag(int i, int flag) override { cards[i].flag = flag; }
    void ShowOnline(int i, bool online) override { cards[i].bar = online ? 100 : 0; }
    std::vector<Card> cards;
};

std::vector<CommFrame> Drain(FrameQueue& q) {
    std::vector<CommFrame> out;
    CommFrame f;
    while (q.Pop(f)) out.push_back(f);
    return out;
}

TEST(OnlineScan, ThreeInvertersAreEachProbedOnceEverySixTicks) {
    FrameQueue requests(1000);
    OnlineScan scan(&requests, [] { return false; });
    FakeCards cards;
    cards.cards = {{true, 1}, {false, 2}, {true, 3, 0x3000}, {true, 4}};
    std::vector<uint32_t> probed;
    for (int tick = 0; tick < 12; ++tick) {  // 12 ticks of 200 ms: 2.4 s
        scan.Tick(cards);
        for (const CommFrame& f : Drain(requests)) {
            probed.push_back(f.macAddress);
            EXPECT_EQ(f.functionCode, 3);
            EXPECT_EQ(f.registerCount, 1);
            EXPECT_EQ(f.dataLength, 0);
            if (f.macAddress == 3) {
                EXPECT_EQ(f.RegisterAddress(), 0x3000);
            }
        }
    }
    // The servo (station 2) is never probed; each inverter once per 1.2 s, in child order.
    EXPECT_EQ(probed, (std::vector<uint32_t>{1, 3, 4, 1, 3, 4}));
    EXPECT_EQ(cards.cards[1].bar, -1);
}

TEST(OnlineScan, ASilentStationShowsZeroUntilAnAnswerArrives) {
    FrameQueue requests(1000);
    OnlineScan scan(&requests, [] { return false; });
    FakeCards cards;
    cards.cards = {{true, 5}};
    cards.cards[0].flag = 1;
    scan.Tick(cards);  // probe: offline until an answer
    EXPECT_EQ(cards.cards[0].flag, 0);
    EXPECT_EQ(scan.LastProbed(), 5u);
    scan.Tick(cards);  // show
    EXPECT_EQ(cards.cards[0].bar, 0);
    scan.Tick(cards);                    // probe again
    OnlineScan::StationHeard(cards, 5);  // any answer from station 5
    scan.Tick(cards);                    // show
    EXPECT_EQ(cards.cards[0].bar, 100);
}

TEST(OnlineScan, ABusyLinkSendsNothingButThePhasesAlternate) {
    FrameQueue requests(1000);
    bool busy = true;
    OnlineScan scan(&requests, [&] { return busy; });
    FakeCards cards;
    cards.cards = {{true, 1}};
    cards.cards[0].flag = 1;
    for (int tick = 0; tick < 4; ++tick) {
        EXPECT_EQ(scan.Phase(), tick % 2);
        scan.Tick(cards);
    }
    EXPECT_FALSE(requests.HasFrames());
    EXPECT_EQ(cards.cards[0].bar, 100);  // shown, never marked offline
    busy = false;
    scan.Tick(cards);
    EXPECT_EQ(Drain(requests).size(), 1u);
}

// What the network service posts, collected.
class Collect : public NoticePoster {
  public:
    void Post(ChangeNotice n) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto* heard = std::get_if<StationHeardNotice>(&n))
            stations.push_back(heard->station);
        else
            ++others;
    }
    std::vector<uint32_t> Stations() {
        std::lock_guard<std::mutex> lock(mutex);
        return stations;
    }
    std::mutex mutex;  // protects stations and others
    std::vector<uint32_t> stations;
    int others = 0;
};

TEST(NetLayerThread, MarksOnlyInNormalModeAndNeverForATimeoutFrame) {
    BusContext bus;
    Collect notices;
    NetLayerThread net(bus, &notices);
    auto reply = [&net](uint32_t station, int32_t function) {
        CommFrame f = ZeroFrame();
        f.macAddress = station;
        f.functionCode = function;
        net.Notify(0, ThreadMessage::Frame(f));  // copied into the service's queue
    };
    const int modes[] = {ModeParamCopy, ModeSampling};
    for (int mode : modes) {
        bus.WorkMode().Set(mode);
        reply(7, 3);
        while (net.RunOnce()) {
        }
    }
    bus.WorkMode().Set(ModeNormal);
    reply(8, kFuncNoAnswer);
    reply(9, 131);  // an exception answer is an answer
    reply(10, 6);
    while (net.RunOnce()) {
    }
    EXPECT_EQ(notices.Stations(), (std::vector<uint32_t>{9, 10}));
}

}  // namespace
}  // namespace zmt
