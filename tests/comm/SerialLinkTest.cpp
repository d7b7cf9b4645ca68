// The RS-485 link end to end: link thread, codec and serial driver against zmt-drive-sim
// (libmodbus) over a pseudo-terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "comm/SerialPortThread.h"
#include "comm/ZMT_485NetCard.h"
#include "core/AppContext.h"
#include "drivers/serial/SerialDriver.h"
#include "tests/comm/SimProcess.h"

namespace zmt {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int32_t kPort = 1;

// Waits for the next frame on `queue` until `timeout` has passed.
std::optional<CommFrame> NextFrame(FrameQueue& queue, Waker& waker,
                                   std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    CommFrame f;
    while (!queue.Pop(f)) {
        if (Clock::now() >= deadline) return std::nullopt;
        waker.WaitFor(10ms);
    }
    return f;
}

// Bytes the link put on the line and took from it, in order.
struct Trace {
    std::mutex mutex;  // protects events
    std::vector<TraceDirection> events;
    FrameTrace Hook() {
        return [this](TraceDirection d, const uint8_t*, size_t) {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(d);
        };
    }
    std::vector<TraceDirection> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

class SerialLinkTest : public ::testing::Test {
  protected:
    void TearDown() override {
        link_.reset();
        QRW_CloseDevice(kPort);
        QRW_SetByteTimeout(kDefaultByteTimeoutMs);
        replies_.SetConsumerWaker(nullptr);
        sim_.reset();
    }

    // Starts the simulator with `args`, opens port 1 on it and starts a link.
    void Start(const std::vector<std::string>& args, int32_t timeoutMs = 100, int32_t resends = 1) {
        sim_ = std::make_unique<test::SimProcess>(args);
        ASSERT_FALSE(sim_->PtyPath().empty()) << "zmt-drive-sim did not start";
        ::setenv("ZMT_SERIAL_PORTS", ("1=" + sim_->PtyPath()).c_str(), 1);
        ASSERT_EQ(QRW_OpenDevice(kPort, 9600, 'N', 8, 1), 1) << QRW_LastErrorText();
        replies_.SetConsumerWaker(&waker_);
        link_ = std::make_unique<SerialPortThread>(&replies_);
        link_->SetReplyTimeout(timeoutMs);
        link_->SetResendCount(resends);
        link_->SetPort(kPort);
        link_->SetTrace(trace_.Hook());
        ASSERT_EQ(link_->Start(), 0);
    }

    std::optional<CommFrame> Exchange(const CommFrame& request,
                                      std::chrono::milliseconds wait = 3s) {
        link_->TransmitQueue().Push(request);
        return NextFrame(replies_, waker_, wait);
    }

    std::unique_ptr<test::SimProcess> sim_;
    FrameQueue replies_{kReplyQueueCapacity};
    Waker waker_;
    Trace trace_;
    std::unique_ptr<SerialPortThread> link_;
};

TEST_F(SerialLinkTest, ReadAndWriteAreAnswered) {
    Start({"--station", "1,7"});
    auto r = Exchange(MakeReadRequest(7, 0x0180, 3));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->macAddress, 7u);
    EXPECT_EQ(r->functionCode, kFuncRead);
    EXPECT_EQ(r->RegisterAddress(), 0x0180);
    ASSERT_EQ(r->dataLength, 6);
    EXPECT_EQ(r->Word(0), 0x0180);  // the simulator's registers hold their own address
    EXPECT_EQ(r->Word(2), 0x0182);

    auto w = Exchange(MakeWriteRequest(1, 0x2001, 0xBEEF));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->functionCode, kFuncWrite);
    EXPECT_EQ(w->RegisterAddress(), 0x2001);
    EXPECT_EQ(w->Word(0), 0xBEEF);
    auto back = Exchange(MakeReadRequest(1, 0x2001, 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Word(0), 0xBEEF);
}

TEST_F(SerialLinkTest, ReadOutsideTheRegisterMapAnswersException2) {
    Start({});
    auto r = Exchange(MakeReadRequest(1, 0xFFFF, 2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->functionCode, kFuncReadException);
    EXPECT_EQ(r->data[0], 2);
    EXPECT_EQ(r->RegisterAddress(), 0xFFFF);
}

TEST_F(SerialLinkTest, RegisterFileSetsTheMapAndItsBounds) {
    char name[] = "/tmp/zmt-registers-XXXXXX";
    int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::string text = "# address value\n0x0100 5\n0x0102 0x00FF\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    Start({"--registers", name});
    auto r = Exchange(MakeReadRequest(1, 0x0100, 3));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->dataLength, 6);
    EXPECT_EQ(r->Word(0), 5);
    EXPECT_EQ(r->Word(1), 0);  // inside the range, not listed
    EXPECT_EQ(r->Word(2), 0x00FF);
    for (uint16_t outside : {0x00FF, 0x0103}) {
        auto e = Exchange(MakeReadRequest(1, outside, 1));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->functionCode, kFuncReadException) << outside;
        EXPECT_EQ(e->data[0], 2);
    }
    ::unlink(name);
    EXPECT_EQ(sim_->Stop(), 0);  // SIGTERM ends it cleanly
}

TEST_F(SerialLinkTest, UnansweredRequestIsSentOncePlusResendsThenTimesOut) {
    Start({"--fault", "drop:1"}, 60, 2);
    const auto t0 = Clock::now();
    auto r = Exchange(MakeReadRequest(3, 0x0A0B, 1));
    const auto took = Clock::now() - t0;
    ASSERT_TRUE(r);
    // The timeout frame names the station and register that went unanswered.
    EXPECT_EQ(r->functionCode, kFuncNoAnswer);
    EXPECT_EQ(r->macAddress, 3u);
    EXPECT_EQ(r->RegisterAddress(), 0x0A0B);
    EXPECT_EQ(r->registerCount, 1);
    EXPECT_EQ(r->dataLength, 1);
    EXPECT_EQ(r->data[0], 1);
    EXPECT_EQ(link_->Transmissions(), 3u);
    EXPECT_GE(took, 180ms);  // three full timeouts
}

TEST_F(SerialLinkTest, LateReplyBeforeTheResendsTimeoutIsTaken) {
    // Every answer comes 300 ms late: after the first timeout (200 ms), before the
    // resend's (400 ms).
    Start({"--fault", "late:1", "--late-ms", "300"}, 200, 1);
    auto r = Exchange(MakeReadRequest(1, 0x0042, 1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->functionCode, kFuncRead);
    EXPECT_EQ(r->Word(0), 0x0042);
    EXPECT_EQ(link_->Transmissions(), 2u);
    EXPECT_FALSE(NextFrame(replies_, waker_, 0ms)) << "no timeout frame after the reply";
}

TEST_F(SerialLinkTest, ReplyAfterTheFinalTimeoutIsNotTakenForTheNextRequest) {
    // Every answer comes 400 ms late: station 1's after its request timed out (100 ms and
    // one resend), while the link already serves station 2.
    Start({"--station", "1,2", "--fault", "late:1", "--late-ms", "400"}, 100, 1);
    auto first = Exchange(MakeReadRequest(1, 0x0010, 1));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->functionCode, kFuncNoAnswer);
    // Long enough for the late answers to station 1 to pass by first.
    link_->SetReplyTimeout(4000);
    auto second = Exchange(MakeReadRequest(2, 0x0020, 1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->macAddress, 2u);
    EXPECT_EQ(second->functionCode, kFuncRead);
    EXPECT_EQ(second->Word(0), 0x0020);
}

TEST_F(SerialLinkTest, RequestsQueuedBackToBackAreServedOneAfterTheOther) {
    Start({"--station", "1,2", "--turnaround-ms", "20"});
    link_->TransmitQueue().Push(MakeReadRequest(1, 0x0001, 1));
    link_->TransmitQueue().Push(MakeReadRequest(2, 0x0002, 1));
    auto a = NextFrame(replies_, waker_, 3s);
    auto b = NextFrame(replies_, waker_, 3s);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->macAddress, 1u);
    EXPECT_EQ(a->Word(0), 1);
    EXPECT_EQ(b->macAddress, 2u);
    EXPECT_EQ(b->Word(0), 2);
    using D = TraceDirection;
    EXPECT_EQ(trace_.Events(), (std::vector<D>{D::Sent, D::Received, D::Sent, D::Received}));
}

TEST_F(SerialLinkTest, DamagedAndForeignAnswersCountAsNoAnswer) {
    struct Case {
        const char* fault;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"drop:1", {}},
        {"bad-crc:1", {}},
        {"garbage:1", {}},
        {"wrong-station:1", {}},
        // Pauses longer than the byte timeout cut the answer in two damaged halves.
        {"split:1", {"--split-gap-ms", "60"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<std::string> args{"--fault", c.fault};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Start(args, 80, 1);
        QRW_SetByteTimeout(15);
        auto r = Exchange(MakeReadRequest(1, 0x0005, 1));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->functionCode, kFuncNoAnswer);
        EXPECT_EQ(link_->Transmissions(), 2u);
        TearDown();
    }
}

TEST_F(SerialLinkTest, AnswerSplitWithinTheByteTimeoutIsJoined) {
    Start({"--fault", "split:1", "--split-gap-ms", "10"}, 500);
    QRW_SetByteTimeout(300);
    auto r = Exchange(MakeReadRequest(1, 0x0033, 2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->functionCode, kFuncRead);
    EXPECT_EQ(r->Word(1), 0x0034);
    EXPECT_EQ(link_->Transmissions(), 1u);
}

TEST_F(SerialLinkTest, EveryOtherFaultyAnswerIsRecoveredByTheResend) {
    // The simulator damages its 2nd, 4th, ... answer: the first read is answered at once,
    // the second and third each by their resend.
    Start({"--fault", "bad-crc:2"}, 200, 1);
    for (uint16_t reg = 0; reg < 3; ++reg) {
        auto r = Exchange(MakeReadRequest(1, reg, 1));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->functionCode, kFuncRead) << reg;
        EXPECT_EQ(r->Word(0), reg);
    }
    EXPECT_EQ(link_->Transmissions(), 5u);
}

TEST_F(SerialLinkTest, QuitEndsTheLoopWithinACycleEvenWhileAwaitingAReply) {
    Start({"--fault", "drop:1"}, 5000, 1);
    link_->TransmitQueue().Push(MakeReadRequest(1, 0, 1));
    const auto sentBy = Clock::now() + 2s;
    while (link_->Transmissions() == 0 && Clock::now() < sentBy) waker_.WaitFor(1ms);
    ASSERT_EQ(link_->Transmissions(), 1u);
    const auto t0 = Clock::now();
    link_->Notify(0, ThreadMessage{nullptr, 0, kMsgQuit});
    while (!link_->Exited() && Clock::now() - t0 < 2s) waker_.WaitFor(1ms);
    EXPECT_TRUE(link_->Exited());
    EXPECT_LT(Clock::now() - t0, 1s);  // far from the 5 s reply timeout
}

TEST(SerialPortThreadSettings, KeepTheirBounds) {
    FrameQueue replies(kReplyQueueCapacity);
    SerialPortThread link(&replies);
    EXPECT_EQ(link.GetReplyTimeout(), 100);
    EXPECT_EQ(link.GetResendCount(), 1);
    EXPECT_EQ(link.GetName(), "CommThread");
    EXPECT_EQ(link.TransmitQueue().Capacity(), 1000u);
    const std::pair<int32_t, int32_t> timeouts[] = {
        {20, 50}, {50, 50}, {51, 51}, {-5, 50}, {3000, 3000}};
    for (auto [in, out] : timeouts) {
        link.SetReplyTimeout(in);
        EXPECT_EQ(link.GetReplyTimeout(), out) << in;
    }
    const std::pair<int32_t, int32_t> resends[] = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {9, 9}};
    for (auto [in, out] : resends) {
        link.SetResendCount(in);
        EXPECT_EQ(link.GetResendCount(), out) << in;
    }
    link.SetPort(4);
    for (int32_t bad : {0, 11, -1, 255}) {
        link.SetPort(bad);
        EXPECT_EQ(link.GetPort(), 4) << bad;
    }
    link.SetPort(10);
    EXPECT_EQ(link.GetPort(), 10);
}

// The card over the whole runtime: context queues, exchange thread, link thread.
class Rs485CardTest : public ::testing::Test {
  protected:
    class Service : public BusParticipant {
      public:
        Service() : BusParticipant(kServerThreadName, kReceiveQueueCapacity) {}
        ~Service() override { Shutdown(); }
        void Run() override {}
    };

    void TearDown() override { service_.Shutdown(); }

    AppContext ctx_;
    Service service_;
};

TEST_F(Rs485CardTest, FreshCardHasTheDefaultLineAndNoLink) {
    ZMT_485NetCard card(&ctx_);
    EXPECT_EQ(card.GetClass(), "485NetCard");
    EXPECT_EQ(card.GetPort(), 1);
    EXPECT_EQ(card.GetBaudRate(), 9600);
    EXPECT_EQ(card.GetParity(), 'N');
    EXPECT_EQ(card.GetDataBits(), 8);
    EXPECT_EQ(card.GetStopBits(), 1);
    EXPECT_FALSE(card.IsOpen());
    EXPECT_TRUE(card.LinkBusy());
    EXPECT_FALSE(card.Close());
}

TEST_F(Rs485CardTest, PortAbove10IsRefusedBeforeOpening) {
    ctx_.StartExchangeThread();
    ::setenv("ZMT_SERIAL_PORTS", "", 1);
    ZMT_485NetCard card(&ctx_);
    card.SetPort(11);
    EXPECT_FALSE(card.Open());
    EXPECT_NE(card.LastError().find("1 to 10"), std::string::npos) << card.LastError();
    EXPECT_EQ(card.GetLinkThread(), nullptr);
    EXPECT_EQ(QRW_OpenDevice(11, 9600, 'N', 8, 1), kSerialBadPortNumber);
}

TEST_F(Rs485CardTest, OpenedCardCarriesRequestsFromTheBusAndCloses) {
    test::SimProcess sim({"--station", "4"});
    ASSERT_FALSE(sim.PtyPath().empty());
    ::setenv("ZMT_SERIAL_PORTS", ("3=" + sim.PtyPath()).c_str(), 1);
    ExChangeThread* exchange = ctx_.StartExchangeThread();
    exchange->Attach(&service_);
    service_.SetExchange(exchange);
    InstallCards(ctx_);
    ZMT_485NetCard* card = ctx_.Rs485Card();
    ASSERT_NE(card, nullptr);
    card->SetReplyTimeout(300);
    card->SetResendCount(2);
    EXPECT_EQ(ctx_.GetCommTimeout(), 300);
    EXPECT_EQ(ctx_.GetCommResendCount(), 2);
    card->SetPort(3);
    ASSERT_TRUE(card->Open()) << card->LastError();
    EXPECT_TRUE(card->IsOpen());
    ASSERT_NE(card->GetLinkThread(), nullptr);
    EXPECT_EQ(card->GetLinkThread()->GetReplyTimeout(), 300);
    EXPECT_EQ(card->GetLinkThread()->GetResendCount(), 2);
    EXPECT_EQ(card->GetLinkThread()->GetPort(), 3);
    EXPECT_FALSE(card->LinkBusy());

    ctx_.RequestQueue()->Push(MakeReadRequest(4, 0x0123, 1));
    auto r = NextFrame(service_.Queue(), service_.WakeSignal(), 3s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->macAddress, 4u);
    EXPECT_EQ(r->Word(0), 0x0123);

    EXPECT_TRUE(card->Close());
    EXPECT_FALSE(card->IsOpen());
    EXPECT_EQ(card->GetLinkThread(), nullptr);
    EXPECT_TRUE(card->LinkBusy());
    EXPECT_EQ(QRW_DevicePath(3), "");
}

}  // namespace
}  // namespace zmt
