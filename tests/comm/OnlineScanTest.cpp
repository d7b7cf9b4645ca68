// The online scan with cards of the test's own: the probe and show phases, the order and
// period of probes, a busy link, and the network service that marks stations online only
// in normal work mode and never for a timeout frame.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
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
    int alarmRegister = -1;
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
    int AlarmRegister(int i) const override { return cards[i].alarmRegister; }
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

// A probe also reads the alarm code: in the same request where the medium reads blocks and
// the alarm word lies within one request's reach after the state word, else in a probe of
// its own (the same request when both are one register).
TEST(OnlineScan, AProbeAlsoReadsTheAlarmCode) {
    const struct {
        const char* name;
        bool blocks;
        int alarm;
        std::vector<std::pair<uint16_t, int>> probes;  // register, count
    } cases[] = {
        {"no alarm word", true, -1, {{0x2000, 1}}},
        {"next register, blocks", true, 0x2001, {{0x2000, 2}}},
        {"ninth register on, blocks", true, 0x2009, {{0x2000, 10}}},
        {"beyond one request", true, 0x200A, {{0x2000, 1}, {0x200A, 1}}},
        {"before the state word", true, 0x1FFF, {{0x2000, 1}, {0x1FFF, 1}}},
        {"next register, one a request", false, 0x2001, {{0x2000, 1}, {0x2001, 1}}},
        {"the state word itself", false, 0x2000, {{0x2000, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameQueue requests(1000);
        OnlineScan scan(&requests, [] { return false; });
        scan.SetBlockProbes(c.blocks);
        FakeCards cards;
        cards.cards = {{true, 7}};
        cards.cards[0].alarmRegister = c.alarm;
        std::vector<std::pair<uint16_t, int>> sent;
        for (int tick = 0; tick < 2 * static_cast<int>(c.probes.size()); ++tick) {
            scan.Tick(cards);
            for (const CommFrame& f : Drain(requests)) {
                EXPECT_EQ(f.macAddress, 7u);
                sent.emplace_back(f.RegisterAddress(), f.registerCount);
            }
        }
        EXPECT_EQ(sent, c.probes);
    }
}

// After a connect a card whose station was not asked yet keeps what it shows (it is
// being checked); a station found silent by any request goes offline at the next show.
TEST(OnlineScan, AStationNotAskedYetKeepsItsCardAsItIs) {
    FrameQueue requests(1000);
    OnlineScan scan(&requests, [] { return false; });
    FakeCards cards;
    cards.cards = {{true, 1}, {true, 2}, {true, 3}};
    scan.Tick(cards);  // probes 1
    scan.Tick(cards);  // show: 1 was asked and did not answer; 2 and 3 were not asked
    EXPECT_EQ(cards.cards[0].bar, 0);
    EXPECT_EQ(cards.cards[1].bar, -1);
    EXPECT_EQ(cards.cards[2].bar, -1);
    OnlineScan::StationHeard(cards, 3);  // an answer to another request
    scan.StationSilent(cards, 2);        // a request that went unanswered
    scan.Tick(cards);                    // probes 2
    scan.Tick(cards);
    EXPECT_EQ(cards.cards[1].bar, 0);
    EXPECT_EQ(cards.cards[2].bar, 100);
    // A new connection asks every station anew.
    scan.Reset();
    cards.cards[1].bar = -1;
    cards.cards[1].flag = 0;
    scan.Tick(cards);
    scan.Tick(cards);
    EXPECT_EQ(cards.cards[1].bar, -1);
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
        if (auto* heard = std::get_if<StationHeardNotice>(&n)) {
            stations.push_back(heard->station);
            heardNotices.push_back(*heard);
        } else if (auto* silent = std::get_if<StationSilentNotice>(&n)) {
            silentStations.push_back(silent->station);
        } else {
            ++others;
        }
    }
    std::vector<uint32_t> Stations() {
        std::lock_guard<std::mutex> lock(mutex);
        return stations;
    }
    std::mutex mutex;  // protects everything below
    std::vector<uint32_t> stations;
    std::vector<StationHeardNotice> heardNotices;
    std::vector<uint32_t> silentStations;
    int others = 0;
};

// A read's answer carries its words (the alarm code among them); only a request that went
// unanswered at every attempt makes a station silent, not one taken back or a link gone.
TEST(NetLayerThread, TellsTheWordsReadAndTheStationsThatStaySilent) {
    BusContext bus;
    Collect notices;
    NetLayerThread net(bus, &notices);
    CommFrame read = ZeroFrame();
    read.macAddress = 4;
    read.functionCode = kFuncRead;
    read.SetRegisterAddress(0x2000);
    read.registerCount = 2;
    read.dataLength = 4;
    read.data[0] = 0x05;  // state word 0x0005
    read.data[2] = 0x0C;  // alarm code 12
    net.Notify(0, ThreadMessage::Frame(read));
    for (uint8_t reason : {kNoAnswerTimeout, kNoAnswerCancelled, kNoAnswerLinkLost}) {
        CommFrame request = ZeroFrame();
        request.macAddress = 10 + reason;
        request.functionCode = kFuncRead;
        net.Notify(0, ThreadMessage::Frame(MakeNoAnswerFrame(request, reason)));
    }
    while (net.RunOnce()) {
    }
    std::lock_guard<std::mutex> lock(notices.mutex);
    ASSERT_EQ(notices.heardNotices.size(), 1u);
    const StationHeardNotice& heard = notices.heardNotices[0];
    EXPECT_EQ(heard.station, 4u);
    EXPECT_EQ(heard.registerAddress, 0x2000);
    ASSERT_EQ(heard.count, 2);
    EXPECT_EQ(heard.words[0], 5);
    EXPECT_EQ(heard.words[1], 12);
    EXPECT_EQ(notices.silentStations, (std::vector<uint32_t>{10u + kNoAnswerTimeout}));
}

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
