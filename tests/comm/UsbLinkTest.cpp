// The USB link end to end: UsbLink, USBThread and the simulated device against
// zmt-drive-sim --usb: reads, writes, exceptions, resends, timeouts, the device pulled out
// while connected and put back, and a close that does not wait for the pending read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "comm/UsbLink.h"
#include "core/LineStats.h"
#include "netview/ZMT_USBCard.h"
#include "tests/comm/SimLinkFixture.h"

namespace zmt {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using test::SocketPath;

// Collects the notices of the link.
class Notices : public NoticePoster {
  public:
    void Post(ChangeNotice notice) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto* lost = std::get_if<LinkLostNotice>(&notice)) lost_.push_back(*lost);
    }
    // The link-lost notices so far, waiting up to `timeout` for the first.
    std::vector<LinkLostNotice> Lost(std::chrono::milliseconds timeout = 3s) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!lost_.empty() || Clock::now() >= deadline) return lost_;
            }
            std::this_thread::sleep_for(5ms);
        }
    }

  private:
    std::mutex mutex_;  // protects lost_
    std::vector<LinkLostNotice> lost_;
};

class UsbLinkFixture : public test::SimLinkFixture<UsbLink> {
  protected:
    void TearDown() override {
        test::SimLinkFixture<UsbLink>::TearDown();
        std::remove(control_.c_str());
    }

    // Starts the simulator with `args` (and a control socket) and opens the link on it.
    void StartSim(std::vector<std::string> args, int32_t timeoutMs = 100, int32_t resends = 1) {
        path_ = SocketPath("usb-sim");
        control_ = SocketPath("usb-control");
        args.insert(args.end(), {"--control", control_});
        ASSERT_TRUE(StartSimOn("--usb", path_, args)) << "zmt-drive-sim did not start";
        settings_.device = "sim:" + path_;
        settings_.commTimeoutMs = timeoutMs;
        settings_.resendCount = resends;
        link_ = std::make_unique<UsbLink>(bus_, settings_, &notices_);
        ASSERT_TRUE(link_->Open()) << link_->LastError();
    }

    Notices notices_;
    UsbSettings settings_;
    std::string path_, control_;
};

TEST_F(UsbLinkFixture, ReadsWritesAndExceptionsAreAnswered) {
    StartSim({"--drive", "1-2:AV600"});
    ZMT_USBCard card(*link_);
    EXPECT_TRUE(card.IsOpen());
    EXPECT_NE(card.GetDeviceHandle(), nullptr);

    // F00.12, the acceleration time: 10.0 s by default.
    auto r = Exchange(MakeReadRequest(2, 0x000C, 1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->macAddress, 2u);
    EXPECT_EQ(r->functionCode, kFuncRead);
    EXPECT_EQ(r->RegisterAddress(), 0x000C);
    EXPECT_EQ(r->dataLength, 2);
    EXPECT_EQ(r->Word(0), 100);

    auto w = Exchange(MakeWriteRequest(2, 0x000C, 30));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->functionCode, kFuncWrite);
    EXPECT_EQ(w->RegisterAddress(), 0x000C);
    EXPECT_EQ(w->Word(0), 30);
    auto back = Exchange(MakeReadRequest(2, 0x000C, 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Word(0), 30);
    auto other = Exchange(MakeReadRequest(1, 0x000C, 1));  // station 1 is a drive of its own
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Word(0), 100);

    // A write outside the parameter's limits and an unknown address: exception replies.
    auto refused = Exchange(MakeWriteRequest(2, 0x000C, 0xFFFF));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->functionCode, kFuncWriteException);
    EXPECT_EQ(refused->RegisterAddress(), 0x000C);
    EXPECT_EQ(refused->data[0], 3);
    auto unknown = Exchange(MakeReadRequest(2, 0x7F00, 1));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->functionCode, kFuncReadException);
    EXPECT_EQ(unknown->RegisterAddress(), 0x7F00);
    EXPECT_EQ(unknown->data[0], 2);
    EXPECT_FALSE(link_->LinkBusy());
    EXPECT_EQ(link_->GetLinkThread()->Transmissions(), 6u);
}

TEST_F(UsbLinkFixture, DamagedAnswersAreResentAndASilentStationTimesOut) {
    // Answers are lost, garbled or carry a bad CRC (at most two in a row): the resends are
    // answered.
    StartSim(
        {"--station", "2", "--fault", "drop:4", "--fault", "garbage:9", "--fault", "bad-crc:11"},
        60, 2);
    for (int i = 0; i < 8; ++i) {
        auto r = Exchange(MakeReadRequest(2, static_cast<uint16_t>(0x10 + i), 1));
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->functionCode, kFuncRead) << i;
        EXPECT_EQ(r->Word(0), 0x10 + i) << i;
    }
    EXPECT_GT(link_->GetLinkThread()->Transmissions(), 8u);
    // No station 9: after the resends, the timeout frame names station and register.
    auto t = Exchange(MakeReadRequest(9, 0x0102, 1));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->functionCode, kFuncNoAnswer);
    EXPECT_EQ(t->macAddress, 9u);
    EXPECT_EQ(t->RegisterAddress(), 0x0102);
    auto r = Exchange(MakeReadRequest(2, 0x20, 1));  // the link goes on
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Word(0), 0x20);
}

TEST_F(UsbLinkFixture, TheLineStatisticsCountEveryExchange) {
    // What the status bar and the bus view's tooltips show over USB: requests, answers,
    // exceptions and timeouts per station.
    StartSim({"--drive", "2:AV600"}, 60, 1);
    ASSERT_TRUE(Exchange(MakeReadRequest(2, 0x000C, 1)));
    ASSERT_TRUE(Exchange(MakeReadRequest(2, 0x7F00, 1)));  // an exception
    auto t = Exchange(MakeReadRequest(9, 0x0102, 1));      // nobody at station 9
    ASSERT_TRUE(t);
    EXPECT_EQ(t->functionCode, kFuncNoAnswer);
    const StationStats two = bus_.Stats().Snapshot(2);
    EXPECT_EQ(two.requests, 2u);
    EXPECT_EQ(two.answers, 2u);
    EXPECT_EQ(two.exceptions, 1u);
    EXPECT_GT(two.medianReplyUs, 0u);
    const StationStats nine = bus_.Stats().Snapshot(9);
    EXPECT_EQ(nine.requests, 1u);
    EXPECT_EQ(nine.timeouts, 1u);
}

TEST_F(UsbLinkFixture, UnpluggingIsToldAtOnceAndPluggingBackConnectsAgain) {
    StartSim({"--station", "1"});
    ASSERT_TRUE(Exchange(MakeReadRequest(1, 5, 1)));
    EXPECT_TRUE(notices_.Lost(0ms).empty());

    // 1. Pulled out while idle: told without any request going out.
    ASSERT_EQ(test::SimControl(control_, "unplug"), "ok");
    auto lost = notices_.Lost();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].cardType, kCardUsb);
    EXPECT_NE(lost[0].reason.find("unplugged"), std::string::npos) << lost[0].reason;
    EXPECT_TRUE(link_->DeviceGone());
    // 2. Every request still handed to the link ends at once as not sent (none goes out),
    //    until the owner closes the link; the link takes nothing more meanwhile.
    const uint64_t sent = link_->GetLinkThread()->Transmissions();
    for (uint16_t reg = 5; reg < 10; ++reg) bus_.RequestQueue()->Push(MakeReadRequest(1, reg, 1));
    for (uint16_t reg = 5; reg < 10; ++reg) {
        auto t = replies_.Next();
        ASSERT_TRUE(t) << reg;
        EXPECT_EQ(t->functionCode, kFuncNoAnswer);
        EXPECT_EQ(t->data[0], kNoAnswerLinkLost) << reg;
        EXPECT_EQ(t->RegisterAddress(), reg);
    }
    EXPECT_EQ(link_->GetLinkThread()->Transmissions(), sent);
    EXPECT_TRUE(link_->GetLinkThread()->ChannelLost());
    EXPECT_TRUE(link_->LinkBusy());
    EXPECT_TRUE(link_->Close());
    EXPECT_FALSE(link_->IsOpen());
    EXPECT_TRUE(link_->LinkBusy());
    // 3. Not there: connecting fails and says so; plugged back: it connects again.
    EXPECT_FALSE(link_->Open());
    EXPECT_EQ(link_->LastFailure(), UsbOpenFailure::NotFound);
    EXPECT_NE(link_->LastError().find(path_), std::string::npos) << link_->LastError();
    ASSERT_EQ(test::SimControl(control_, "plug"), "ok");
    ASSERT_TRUE(link_->Open()) << link_->LastError();
    EXPECT_FALSE(link_->DeviceGone());
    auto r = Exchange(MakeReadRequest(1, 7, 1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Word(0), 7);
    EXPECT_EQ(notices_.Lost(0ms).size(), 1u);  // a close is no unplug
}

TEST_F(UsbLinkFixture, TheSimulatorEndingIsAnUnplug) {
    StartSim({"--station", "1"});
    ASSERT_TRUE(Exchange(MakeReadRequest(1, 5, 1)));
    sim_->Stop();
    ASSERT_EQ(notices_.Lost().size(), 1u);
    EXPECT_TRUE(link_->Close());
}

TEST_F(UsbLinkFixture, ClosingEndsAPendingReadAtOnce) {
    // A silent station and a long reply timeout: the link is waiting for an answer.
    StartSim({"--station", "1"}, 5000, 1);
    ASSERT_EQ(test::SimControl(control_, "silence 1"), "ok");
    bus_.RequestQueue()->Push(MakeReadRequest(1, 5, 1));
    const auto deadline = Clock::now() + 3s;
    while (link_->GetLinkThread()->Transmissions() == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(link_->GetLinkThread()->Transmissions(), 1u);
    const auto start = Clock::now();
    EXPECT_TRUE(link_->Close());
    EXPECT_LT(Clock::now() - start, 2s);  // never the read's 5 s
    EXPECT_TRUE(notices_.Lost(0ms).empty());
}

TEST(UsbLinkOpen, RefusalsSayWhy) {
    BusContext bus;
    UsbSettings settings;
    UsbLink link(bus, settings);
    // Without the bus running nothing is opened.
    settings.device = "sim:" + SocketPath("usb-none");
    EXPECT_FALSE(link.Open());
    bus.CreateSharedQueues();
    bus.StartExchangeThread();
    EXPECT_FALSE(link.Open());
    EXPECT_EQ(link.LastFailure(), UsbOpenFailure::NotFound);
    EXPECT_NE(link.LastError().find("zmt-drive-sim --usb"), std::string::npos);
    settings.device = "COM3";
    EXPECT_FALSE(link.Open());
    EXPECT_NE(link.LastError().find("unknown USB device"), std::string::npos);
    EXPECT_FALSE(link.Close());
    EXPECT_TRUE(link.LinkBusy());
    bus.StopWorkers();
}

}  // namespace
}  // namespace zmt
