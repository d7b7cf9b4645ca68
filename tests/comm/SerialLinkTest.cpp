// The RS-485 link end to end: link thread, codec and serial driver against zmt-drive-sim
// (libmodbus) over a pseudo-terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "comm/BackgroundSearch.h"
#include "comm/SerialLink.h"
#include "comm/SerialPortThread.h"
#include "core/BusContext.h"
#include "drivers/serial/SerialDriver.h"
#include "netview/ZMT_485NetCard.h"
#include "tests/comm/NextFrame.h"
#include "tests/comm/SimProcess.h"

namespace zmt {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The port number used by both the driver calls and the link; Start maps it to the simulator's
// terminal through ZMT_SERIAL_PORTS as "1=<path>", so the mapping's prefix must match this value.
constexpr int32_t kPort = 1;

using test::NextFrame;

// Bytes the link put on the line and took from it, in order.
struct Trace {
    // The hook runs on the link thread while the test reads on its own thread, so every access to
    // events goes through this lock.
    std::mutex mutex;  // protects events
    std::vector<TraceDirection> events;
    // The returned callback captures this, so the Trace must outlive any link that holds it; in
    // the fixture trace_ is declared before link_ and so is destroyed after it.
    FrameTrace Hook() {
        // Only the direction of each delivery is kept, because the order of sends and receives is
        // all the back-to-back test compares.
        return [this](TraceDirection d, const uint8_t*, size_t) {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(d);
        };
    }
    // Returns a copy taken under the lock, so the caller can compare it while the link keeps
    // appending.
    std::vector<TraceDirection> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

class SerialLinkTest : public ::testing::Test {
  protected:
    // Stops the link first so no thread is using the port when it is closed; some cases call this
    // by hand between cases, and gtest calls it again afterwards.
    void TearDown() override {
        link_.reset();
        QRW_CloseDevice(kPort);
        // QRW_SetByteTimeout takes no port, so a value lowered by one case would otherwise stay
        // for the next one.
        QRW_SetByteTimeout(kDefaultByteTimeoutMs);
        // waker_ is declared after replies_ and is destroyed first, so the queue must stop
        // pointing at it before then.
        replies_.SetConsumerWaker(nullptr);
        // The simulator goes last, after the port on its terminal is closed.
        sim_.reset();
    }

    // Starts the simulator with `args`, opens port 1 on it and starts a link.
    void Start(const std::vector<std::string>& args, int32_t timeoutMs = 100, int32_t resends = 1) {
        // An empty terminal path means the simulator process did not come up, and nothing after
        // that could work.
        sim_ = std::make_unique<test::SimProcess>(args);
        ASSERT_FALSE(sim_->PtyPath().empty()) << "zmt-drive-sim did not start";
        ::setenv("ZMT_SERIAL_PORTS", ("1=" + sim_->PtyPath()).c_str(), 1);
        // The driver returns 1 on success; on failure the message text says why the mapped path
        // could not be opened.
        ASSERT_EQ(QRW_OpenDevice(kPort, 9600, 'N', 8, 1), 1) << QRW_LastErrorText();
        // The waker is set before the link starts, so the very first reply can end NextFrame's 10
        // ms waits early.
        replies_.SetConsumerWaker(&waker_);
        link_ = std::make_unique<SerialPortThread>(&replies_);
        // Settings are applied before Start; per the bounds test, a timeout below 50 ms becomes 50
        // and resends below 1 become 1.
        link_->SetReplyTimeout(timeoutMs);
        link_->SetResendCount(resends);
        link_->SetPort(kPort);
        link_->SetTrace(trace_.Hook());
        ASSERT_EQ(link_->Start(), 0);
    }

    // Pushes one request and waits for the next reply frame, so it assumes one request is in
    // flight; a reply still left over from an earlier request would be returned instead.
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
    // The simulator serves stations 1 and 7.
    Start({"--station", "1,7"});
    auto r = Exchange(MakeReadRequest(7, 0x0180, 3));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->macAddress, 7u);
    EXPECT_EQ(r->functionCode, kFuncRead);
    EXPECT_EQ(r->RegisterAddress(), 0x0180);
    // Three registers come back as 6 data bytes, two per register.
    ASSERT_EQ(r->dataLength, 6);
    EXPECT_EQ(r->Word(0), 0x0180);  // the simulator's registers hold their own address
    EXPECT_EQ(r->Word(2), 0x0182);

    // The write answer echoes the register and value, and the read that follows shows the
    // simulator kept the value.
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
    // With no arguments the simulator still answers station 1.
    Start({});
    // Two registers from 0xFFFF would run past the end of the address space; Modbus exception code
    // 2 is the illegal-data-address answer.
    auto r = Exchange(MakeReadRequest(1, 0xFFFF, 2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->functionCode, kFuncReadException);
    EXPECT_EQ(r->data[0], 2);
    // The exception frame still names the register of the request it answers.
    EXPECT_EQ(r->RegisterAddress(), 0xFFFF);
}

TEST_F(SerialLinkTest, RegisterFileSetsTheMapAndItsBounds) {
    char name[] = "/tmp/zmt-registers-XXXXXX";
    // mkstemp fills in the XXXXXX and opens a file of its own, so parallel runs do not share a
    // file.
    int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    // Two listed addresses, 0x0100 and 0x0102, make the map run from 0x0100 to 0x0102; 0x0101 lies
    // inside it and reads as 0.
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
    // One register below and one above the listed range are both refused with exception 2.
    for (uint16_t outside : {0x00FF, 0x0103}) {
        auto e = Exchange(MakeReadRequest(1, outside, 1));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->functionCode, kFuncReadException) << outside;
        EXPECT_EQ(e->data[0], 2);
    }
    ::unlink(name);
    // Stop returns the simulator's exit status.
    EXPECT_EQ(sim_->Stop(), 0);  // SIGTERM ends it cleanly
}

TEST_F(SerialLinkTest, UnansweredRequestIsSentOncePlusResendsThenTimesOut) {
    // With drop:1 the simulator drops every answer, so with 2 resends the request goes out 1 + 2 =
    // 3 times at 60 ms each.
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
    EXPECT_EQ(r->dataLength, 2);
    EXPECT_EQ(r->data[0], kNoAnswerTimeout);
    // The first request to the station left unanswered, with nothing heard from it.
    EXPECT_EQ(r->data[kNoAnswerSilentByte], 1);
    EXPECT_EQ(link_->Transmissions(), 3u);
    // Three timeouts of 60 ms give a lower bound of 180 ms; there is no upper bound because
    // scheduling can add time.
    EXPECT_GE(took, 180ms);  // three full timeouts
}

TEST_F(SerialLinkTest, LateReplyDuringTheGuardIsTakenWithoutAResend) {
    // Every answer comes 300 ms late: after the timeout (200 ms), during the guard's
    // silence that follows it, before anything else went out.
    Start({"--fault", "late:1", "--late-ms", "300"}, 200, 1);
    auto r = Exchange(MakeReadRequest(1, 0x0042, 1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->functionCode, kFuncRead);
    EXPECT_EQ(r->Word(0), 0x0042);
    // A single transmission shows that no resend went out before the late answer was taken.
    EXPECT_EQ(link_->Transmissions(), 1u);
    // A zero wait only checks that nothing else is already queued, such as a timeout frame for the
    // same request.
    EXPECT_FALSE(NextFrame(replies_, waker_, 0ms)) << "no timeout frame after the reply";
}

TEST_F(SerialLinkTest, SlowDriveGivesRightValuesOrTimeoutsNeverAnotherRequestsValue) {
    // Reads of two registers alternate (each register holds its own address). The drive
    // answers after the timeout (but within the timeout plus the guard time): with a slow
    // turnaround, or some answers late.
    struct Case {
        std::vector<std::string> args;
        // Values under 50 ms would be raised to 50 by the link.
        int32_t timeoutMs;
    };
    const Case cases[] = {
        {{"--turnaround-ms", "120"}, 50},
        {{"--turnaround-ms", "120"}, 80},
        {{"--turnaround-ms", "120"}, 100},
        {{"--turnaround-ms", "130"}, 60},
        {{"--fault", "late:2", "--late-ms", "150"}, 100},
        {{"--fault", "late:3", "--late-ms", "180"}, 100},
    };
    for (const Case& c : cases) {
        // args[1] is the value after the first flag, "120", "130" or the late fault, which keeps
        // the traces of the cases apart.
        SCOPED_TRACE(c.args[1] + " at " + std::to_string(c.timeoutMs) + " ms");
        Start(c.args, c.timeoutMs, 1);
        int answered = 0;
        for (int i = 0; i < 8; ++i) {
            // Alternating registers whose values equal their addresses make a stale answer to the
            // previous request visible as a wrong value.
            const uint16_t reg = i % 2 ? 0x0011 : 0x0022;
            auto r = Exchange(MakeReadRequest(1, reg, 1), 5s);
            ASSERT_TRUE(r) << i;
            // A timeout is an allowed outcome here; only a value that belongs to another request
            // fails.
            if (r->functionCode == kFuncNoAnswer) continue;
            ASSERT_EQ(r->functionCode, kFuncRead) << i;
            EXPECT_EQ(r->Word(0), reg) << i << ": the value of another request";
            ++answered;
        }
        // At least one real answer keeps a case from passing only because every request timed out.
        EXPECT_GT(answered, 0);
        // Stops the link and the simulator by hand so the next case's Start can open port 1 again
        // on a new terminal.
        TearDown();
    }
}

TEST_F(SerialLinkTest, GlitchByteBeforeTheReplyIsSkipped) {
    // A scripted line: every reply comes with one stray byte in front, as at an RS-485
    // turnaround.
    class GlitchyLine : public SerialTransport {
      public:
        void EvaluateReplyCount(int32_t) override {}
        int Transmit(const uint8_t* bytes, uint32_t length) override {
            // A read request in RTU is 8 bytes: station, function, two address bytes, two count
            // bytes and the CRC, so anything shorter gets no answer.
            if (length < 8) return 0;
            // One stray zero byte, then an answer from the request's station whose single value is
            // the requested register address, taken from request bytes 2 and 3.
            std::vector<uint8_t> r{0x00, bytes[0], 0x03, 0x02, bytes[2], bytes[3]};
            // The CRC covers only the 5 bytes after the stray byte, so the answer is valid only
            // once that byte is skipped.
            const uint16_t crc = ModbusCrc16(r.data() + 1, 5);
            r.push_back(static_cast<uint8_t>(crc & 0xFF));
            r.push_back(static_cast<uint8_t>(crc >> 8));
            std::lock_guard<std::mutex> lock(mutex_);
            pending_ = r;
            return 1;
        }
        int Receive(uint8_t* buffer, uint32_t* length) override {
            std::lock_guard<std::mutex> lock(mutex_);
            // Nothing is delivered while nothing is pending or the caller's buffer is too small
            // for the whole answer.
            if (pending_.empty() || *length < pending_.size()) return 0;
            std::copy(pending_.begin(), pending_.end(), buffer);
            *length = static_cast<uint32_t>(pending_.size());
            pending_.clear();
            return 1;
        }
        // Reports at once whether an answer is pending, without waiting for the given time.
        int WaitReceive(std::chrono::microseconds) override {
            std::lock_guard<std::mutex> lock(mutex_);
            return pending_.empty() ? 0 : 1;
        }

      private:
        std::mutex mutex_;  // protects pending_
        std::vector<uint8_t> pending_;
    };
    replies_.SetConsumerWaker(&waker_);
    // The link gets the scripted line in place of the serial driver, so no simulator or port is
    // needed.
    link_ = std::make_unique<SerialPortThread>(&replies_, std::make_unique<GlitchyLine>());
    ASSERT_EQ(link_->Start(), 0);
    auto r = Exchange(MakeReadRequest(5, 0x0123, 1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->functionCode, kFuncRead);
    EXPECT_EQ(r->macAddress, 5u);
    EXPECT_EQ(r->Word(0), 0x0123);
    // One transmission shows the stray byte was skipped within the first attempt rather than
    // making the link send again.
    EXPECT_EQ(link_->Transmissions(), 1u);
}

TEST_F(SerialLinkTest, ReplyAfterTheFinalTimeoutIsNotTakenForTheNextRequest) {
    // Every answer comes 600 ms late: station 1's after its request timed out (100 ms, the
    // guard's silence, one resend), while the link already serves station 2.
    Start({"--station", "1,2", "--fault", "late:1", "--late-ms", "600"}, 100, 1);
    auto first = Exchange(MakeReadRequest(1, 0x0010, 1));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->functionCode, kFuncNoAnswer);
    // Long enough for the late answers to station 1 to pass by first.
    link_->SetReplyTimeout(4000);
    auto second = Exchange(MakeReadRequest(2, 0x0020, 1));
    ASSERT_TRUE(second);
    // The station, function and value together show that none of station 1's answers was taken for
    // this request.
    EXPECT_EQ(second->macAddress, 2u);
    EXPECT_EQ(second->functionCode, kFuncRead);
    EXPECT_EQ(second->Word(0), 0x0020);
}

TEST_F(SerialLinkTest, RequestsQueuedBackToBackAreServedOneAfterTheOther) {
    // The 20 ms turnaround leaves a gap in which a second request could be sent if the link did
    // not wait for the first answer.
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
    // Strict alternation of sends and receives shows the second request went out only after the
    // first was answered.
    EXPECT_EQ(trace_.Events(), (std::vector<D>{D::Sent, D::Received, D::Sent, D::Received}));
}

// The line statistics tell a damaged answer (CRC) and another station's answer apart from
// plain silence; each is one timeout of the request.
TEST_F(SerialLinkTest, DamagedAndForeignAnswersCountAsNoAnswer) {
    struct Case {
        const char* fault;
        std::vector<std::string> extra;
        // The expected counts of damaged answers and of answers from another station for the case.
        uint64_t crcErrors, wrongStation;
    };
    const Case cases[] = {
        {"drop:1", {}, 0, 0},
        {"bad-crc:1", {}, 1, 0},
        {"garbage:1", {}, 1, 0},  // bytes that fail the checksum
        {"wrong-station:1", {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<std::string> args{"--fault", c.fault};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // An 80 ms timeout with one resend gives two transmissions per request.
        Start(args, 80, 1);
        // The short byte timeout ends a delivery soon after the damaged or foreign bytes stop.
        QRW_SetByteTimeout(15);
        LineStats stats;
        // The stats object lives in the loop body; the TearDown at the end of each case stops the
        // link before the object goes away.
        link_->SetStats(&stats);
        auto r = Exchange(MakeReadRequest(1, 0x0005, 1));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->functionCode, kFuncNoAnswer);
        EXPECT_EQ(link_->Transmissions(), 2u);
        const StationStats s = stats.Snapshot(1);
        // Two transmissions still count as one request and one timeout, so the statistics are kept
        // per request, not per transmission.
        EXPECT_EQ(s.requests, 1u);
        EXPECT_EQ(s.answers, 0u);
        EXPECT_EQ(s.timeouts, 1u);
        EXPECT_EQ(s.crcErrors, c.crcErrors);
        EXPECT_EQ(s.wrongStation, c.wrongStation);
        TearDown();
    }
}

// The 60 ms gap is longer than the 15 ms byte timeout, so the answer arrives as two deliveries; a
// CRC that holds over both parts together shows they belong together.
TEST_F(SerialLinkTest, AnswerSplitBeyondTheByteTimeoutIsJoinedByItsCrc) {
    // The pause cuts the answer in two deliveries; together they are the reply.
    Start({"--fault", "split:1", "--split-gap-ms", "60"}, 300, 1);
    QRW_SetByteTimeout(15);
    auto r = Exchange(MakeReadRequest(1, 0x0005, 1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->functionCode, kFuncRead);
    EXPECT_EQ(r->Word(0), 0x0005);
    EXPECT_EQ(link_->Transmissions(), 1u);
}

// Here the 10 ms gap is shorter than the 300 ms byte timeout, so the driver delivers the answer
// whole.
TEST_F(SerialLinkTest, AnswerSplitWithinTheByteTimeoutIsJoined) {
    Start({"--fault", "split:1", "--split-gap-ms", "10"}, 500);
    QRW_SetByteTimeout(300);
    auto r = Exchange(MakeReadRequest(1, 0x0033, 2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->functionCode, kFuncRead);
    // A read of two registers from 0x0033 returns 0x0033 and 0x0034.
    EXPECT_EQ(r->Word(1), 0x0034);
    EXPECT_EQ(link_->Transmissions(), 1u);
}

TEST_F(SerialLinkTest, EveryOtherFaultyAnswerIsRecoveredByTheResend) {
    // The simulator damages its 2nd, 4th, ... answer: the first read is answered at once,
    // the second and third each by their resend.
    Start({"--fault", "bad-crc:2"}, 200, 1);
    // Answer 1 is good; answer 2 is damaged and answer 3, to the resend, is good; answer 4 is
    // damaged and answer 5 is good, so 1 + 2 + 2 = 5 transmissions.
    for (uint16_t reg = 0; reg < 3; ++reg) {
        auto r = Exchange(MakeReadRequest(1, reg, 1));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->functionCode, kFuncRead) << reg;
        EXPECT_EQ(r->Word(0), reg);
    }
    EXPECT_EQ(link_->Transmissions(), 5u);
}

TEST_F(SerialLinkTest, QuitEndsTheLoopWithinACycleEvenWhileAwaitingAReply) {
    // Every answer is dropped and the timeout is 5 s, so the link is surely still waiting for a
    // reply when Quit arrives.
    Start({"--fault", "drop:1"}, 5000, 1);
    link_->TransmitQueue().Push(MakeReadRequest(1, 0, 1));
    const auto sentBy = Clock::now() + 2s;
    while (link_->Transmissions() == 0 && Clock::now() < sentBy) waker_.WaitFor(1ms);
    ASSERT_EQ(link_->Transmissions(), 1u);
    const auto t0 = Clock::now();
    link_->Notify(0, ThreadMessage::Quit());
    while (!link_->Exited() && Clock::now() - t0 < 2s) waker_.WaitFor(1ms);
    EXPECT_TRUE(link_->Exited());
    // Ending within 1 s, well inside the 5 s timeout, shows that the wait for the reply is broken
    // off.
    EXPECT_LT(Clock::now() - t0, 1s);  // far from the 5 s reply timeout
}

TEST(SerialPortThreadSettings, KeepTheirBounds) {
    FrameQueue replies(kReplyQueueCapacity);
    SerialPortThread link(&replies);
    // Defaults of a fresh link: a 100 ms timeout, one resend and a transmit queue of 1000 frames.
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
    // Resend counts below 1 become 1.
    const std::pair<int32_t, int32_t> resends[] = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {9, 9}};
    for (auto [in, out] : resends) {
        link.SetResendCount(in);
        EXPECT_EQ(link.GetResendCount(), out) << in;
    }
    link.SetPort(4);
    // A port outside 1 to 10 is ignored and the previous port is kept.
    for (int32_t bad : {0, 11, -1, 255}) {
        link.SetPort(bad);
        EXPECT_EQ(link.GetPort(), 4) << bad;
    }
    link.SetPort(10);
    EXPECT_EQ(link.GetPort(), 10);
}

// The card over the whole runtime: the bus part's queues, exchange thread, link thread.
class Rs485CardTest : public ::testing::Test {
  protected:
    // A participant that does nothing in Run; it only gives the exchange thread a queue to deliver
    // replies into, and it shuts itself down when destroyed.
    class Service : public BusParticipant {
      public:
        Service() : BusParticipant(kServerThreadName, kReceiveQueueCapacity) {}
        ~Service() override { Shutdown(); }
        void Run() override {}
    };

    // Shuts the service down explicitly at the end of each test; the destructor then calls
    // Shutdown once more.
    void TearDown() override { service_.Shutdown(); }

    // Opens the card on `port` pinned to a simulator serving station 4.
    void OpenOnSim(ZMT_485NetCard& card, test::SimProcess& sim, int32_t port) {
        ASSERT_FALSE(sim.PtyPath().empty());
        ::setenv("ZMT_SERIAL_PORTS", (std::to_string(port) + "=" + sim.PtyPath()).c_str(), 1);
        // The exchange thread must run, with the service attached, before the card opens, or
        // replies would have nowhere to go.
        ExChangeThread* exchange = bus_.StartExchangeThread();
        exchange->Attach(&service_);
        card.SetPort(port);
        ASSERT_TRUE(card.Open()) << card.LastError();
    }
    void ExpectAnswered(uint16_t reg) {
        // The request goes through the bus's request queue, not straight to the link thread, so
        // the whole path from bus to service is tested.
        bus_.RequestQueue()->Push(MakeReadRequest(4, reg, 1));
        auto r = NextFrame(service_.Queue(), service_.WakeSignal(), 3s);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->macAddress, 4u);
        EXPECT_EQ(r->Word(0), reg);
    }

    BusContext bus_;
    CommSettings settings_;
    // Built from bus_ and settings_.serial, so it must be declared after both; members are
    // constructed in declaration order.
    SerialLink link_{bus_, settings_.serial};
    Service service_;
};

TEST_F(Rs485CardTest, FreshCardHasTheDefaultLineAndNoLink) {
    ZMT_485NetCard card(link_);
    EXPECT_EQ(card.GetClass(), "485NetCard");
    EXPECT_EQ(card.GetPort(), 1);
    EXPECT_EQ(card.GetBaudRate(), 9600);
    EXPECT_EQ(card.GetParity(), 'N');
    EXPECT_EQ(card.GetDataBits(), 8);
    EXPECT_EQ(card.GetStopBits(), 1);
    EXPECT_FALSE(card.IsOpen());
    // A card that is not open reports its link as busy.
    EXPECT_TRUE(card.LinkBusy());
    // Close reports false when nothing is open.
    EXPECT_FALSE(card.Close());
}

TEST_F(Rs485CardTest, PortAbove10IsRefusedBeforeOpening) {
    bus_.StartExchangeThread();
    ::setenv("ZMT_SERIAL_PORTS", "", 1);
    ZMT_485NetCard card(link_);
    card.SetPort(11);
    EXPECT_FALSE(card.Open());
    // The card checks the range itself, and its error message names the allowed range.
    EXPECT_NE(card.LastError().find("1 to 10"), std::string::npos) << card.LastError();
    EXPECT_EQ(card.GetLinkThread(), nullptr);
    // The driver refuses port 11 on its own as well, with a code of its own.
    EXPECT_EQ(QRW_OpenDevice(11, 9600, 'N', 8, 1), kSerialBadPortNumber);
}

TEST_F(Rs485CardTest, OpenedCardCarriesRequestsFromTheBusAndCloses) {
    test::SimProcess sim({"--station", "4"});
    ZMT_485NetCard card(link_);
    card.SetReplyTimeout(300);
    card.SetResendCount(2);
    // The card keeps these values in the settings record rather than in fields of its own.
    EXPECT_EQ(settings_.serial.commTimeoutMs, 300) << "the settings record is their home";
    EXPECT_EQ(settings_.serial.resendCount, 2);
    OpenOnSim(card, sim, 3);
    EXPECT_TRUE(card.IsOpen());
    ASSERT_NE(card.GetLinkThread(), nullptr);
    EXPECT_EQ(card.GetLinkThread()->GetReplyTimeout(), 300);
    EXPECT_EQ(card.GetLinkThread()->GetResendCount(), 2);
    EXPECT_EQ(card.GetLinkThread()->GetPort(), 3);
    EXPECT_FALSE(card.LinkBusy());
    ExpectAnswered(0x0123);

    EXPECT_TRUE(card.Close());
    EXPECT_FALSE(card.IsOpen());
    EXPECT_EQ(card.GetLinkThread(), nullptr);
    EXPECT_TRUE(card.LinkBusy());
    // An empty device path shows that port 3 was closed in the driver.
    EXPECT_EQ(QRW_DevicePath(3), "");
}

TEST_F(Rs485CardTest, LineSettingsChangedWhileOpenApplyOnTheNextOpenAndNeverLoseThePort) {
    test::SimProcess sim({"--station", "4"});
    ZMT_485NetCard card(link_);
    OpenOnSim(card, sim, 3);
    // Another port and line while open: the open port stays open and in use...
    card.SetPort(5);
    card.SetBaudRate(19200);
    card.SetParity('E');
    EXPECT_EQ(card.GetPort(), 5);
    ExpectAnswered(0x0042);
    // ... and Close closes the port that is open, not the one now set.
    EXPECT_TRUE(card.Close());
    EXPECT_EQ(QRW_DevicePath(3), "") << "the open port was lost";
    EXPECT_EQ(QRW_DevicePath(5), "");
    // The next open uses the new settings.
    ::setenv("ZMT_SERIAL_PORTS", ("5=" + sim.PtyPath()).c_str(), 1);
    card.SetBaudRate(9600);
    card.SetParity('N');
    ASSERT_TRUE(card.Open()) << card.LastError();
    EXPECT_EQ(card.GetLinkThread()->GetPort(), 5);
    EXPECT_NE(QRW_DevicePath(5), "");
    ExpectAnswered(0x0043);
    EXPECT_TRUE(card.Close());
}

TEST_F(Rs485CardTest, ADevicePathIsOpenedDirectlyWithoutThePortMap) {
    test::SimProcess sim({"--station", "4"});
    ASSERT_FALSE(sim.PtyPath().empty());
    ::setenv("ZMT_SERIAL_PORTS", "", 1);
    bus_.StartExchangeThread()->Attach(&service_);
    // With a device path set, the port number 7 is only the driver's slot and the port map is not
    // consulted.
    link_.SetDevicePath(sim.PtyPath());
    settings_.serial.comPort = 7;
    ASSERT_TRUE(link_.Open()) << link_.LastError();
    EXPECT_EQ(QRW_DevicePath(7), sim.PtyPath());
    ExpectAnswered(0x0007);
    EXPECT_TRUE(link_.Close());
}

TEST_F(Rs485CardTest, ReplyFromAStationNoDriveCanHaveIsToldOncePerBurst) {
    class Collect : public NoticePoster {
      public:
        void Post(ChangeNotice n) override {
            std::lock_guard<std::mutex> lock(mutex);
            if (auto* t = std::get_if<LinkTextNotice>(&n)) texts.push_back(t->text);
        }
        std::mutex mutex;  // protects texts
        std::vector<std::string> texts;
    } notices;
    // A scripted line that answers every request from station 248.
    class Station248 : public SerialTransport {
      public:
        void EvaluateReplyCount(int32_t) override {}
        int Transmit(const uint8_t*, uint32_t) override {
            std::lock_guard<std::mutex> lock(mutex_);
            // An answer from station 248 with one register of value 0x0001; the last two bytes are
            // filled with the CRC over the first five.
            uint8_t r[] = {248, 0x03, 0x02, 0x00, 0x01, 0, 0};
            const uint16_t crc = ModbusCrc16(r, 5);
            r[5] = static_cast<uint8_t>(crc & 0xFF);
            r[6] = static_cast<uint8_t>(crc >> 8);
            pending_.assign(r, r + sizeof r);
            return 1;
        }
        int Receive(uint8_t* buffer, uint32_t* length) override {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_.empty()) return 0;
            std::copy(pending_.begin(), pending_.end(), buffer);
            *length = static_cast<uint32_t>(pending_.size());
            pending_.clear();
            return 1;
        }
        // Unlike the glitch line, this line sleeps for the full wait when nothing is pending, so
        // each timeout takes real time.
        int WaitReceive(std::chrono::microseconds wait) override {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!pending_.empty()) return 1;
            }
            std::this_thread::sleep_for(wait);
            return 0;
        }

      private:
        std::mutex mutex_;  // protects pending_
        std::vector<uint8_t> pending_;
    };
    FrameQueue replies(kReplyQueueCapacity);
    Waker waker;
    replies.SetConsumerWaker(&waker);
    {
        // The inner scope destroys the link before the texts are read, so no thread can still post
        // while the test reads them without the lock.
        SerialPortThread link(&replies, std::make_unique<Station248>(), &notices);
        link.SetReplyTimeout(50);
        ASSERT_EQ(link.Start(), 0);
        for (int i = 0; i < 3; ++i) {
            // Each request to station 1 gets only station 248's answer, so every one of them ends
            // as a timeout.
            link.TransmitQueue().Push(MakeReadRequest(1, 0, 1));
            auto r = NextFrame(replies, waker, 3s);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->functionCode, kFuncNoAnswer);
        }
    }
    replies.SetConsumerWaker(nullptr);
    // Three foreign answers in a row produce one notice, not three.
    EXPECT_EQ(notices.texts, std::vector<std::string>{"ERR_MACADDR"});
}

// The bus search while the program runs: over the open link, beside a service that gets
// the same replies; it finds exactly the plant's stations, can be cancelled, and gives the
// link its own timing back.
TEST_F(Rs485CardTest, BackgroundSearchFindsThePlantAndRestoresTheLinksTiming) {
    // The simulator serves stations 2, 3 and 6 only.
    test::SimProcess sim({"--drive", "2-3:AV600", "--drive", "6:KS300"});
    ZMT_485NetCard card(link_);
    card.SetReplyTimeout(300);
    card.SetResendCount(2);
    OpenOnSim(card, sim, 5);
    LinkThread* thread = card.GetLinkThread();
    ASSERT_NE(thread, nullptr);

    struct Seen {
        std::mutex mutex;
        std::vector<uint32_t> answered;
        std::optional<SearchResult> result;
    } seen;
    // Starts a search over first to last; the per-station callback records each station that
    // answered, and the last callback stores the summary.
    const auto run = [&](BackgroundSearch& search, uint32_t first, uint32_t last) {
        BackgroundSearch::Options o;
        o.first = first;
        o.last = last;
        // Long enough for the simulator to answer on a busy machine (under a sanitizer too);
        // the silent stations only make the search slower.
        o.timeoutMs = 150;
        // Start returns false when the search cannot start, as when one is already running or
        // there is no link.
        return search.Start(
            o,
            [&](uint32_t, uint32_t, std::optional<SearchAnswer> a) {
                std::lock_guard<std::mutex> lock(seen.mutex);
                if (a) seen.answered.push_back(a->station);
            },
            [&](const SearchResult& r) {
                std::lock_guard<std::mutex> lock(seen.mutex);
                seen.result = r;
            });
    };
    const auto finished = [&] {
        std::lock_guard<std::mutex> lock(seen.mutex);
        return seen.result.has_value();
    };
    {
        // The scope ends the search object before the link's timing is checked.
        BackgroundSearch search(bus_, thread);
        ASSERT_TRUE(run(search, 1, 10));
        EXPECT_FALSE(run(search, 1, 10)) << "one search at a time";
        const auto deadline = Clock::now() + 20s;
        while (!finished() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
        search.Join();
        ASSERT_TRUE(finished());
        EXPECT_EQ(seen.answered, (std::vector<uint32_t>{2, 3, 6}));
        // Stations 1 to 10 are ten stations asked, silent ones included.
        EXPECT_EQ(seen.result->asked, 10u);
        EXPECT_FALSE(seen.result->cancelled);
    }
    // The card's 300 ms and two resends are back on the link after the search.
    EXPECT_EQ(thread->GetReplyTimeout(), 300);
    EXPECT_EQ(thread->GetResendCount(), 2);
    // The service received the search's replies too, so its queue is cleared before a request of
    // its own is checked.
    service_.Queue().Clear();
    bus_.RequestQueue()->Push(MakeReadRequest(2, 0x2000, 1));
    auto r = NextFrame(service_.Queue(), service_.WakeSignal(), 3s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->macAddress, 2u);
    EXPECT_EQ(r->functionCode, kFuncRead);

    // Cancelled: it ends early and says so.
    seen.result.reset();
    BackgroundSearch search(bus_, thread);
    // 247 stations at 150 ms each would take far longer than the test, so the cancel has to end
    // the search early.
    ASSERT_TRUE(run(search, 1, 247));
    search.Cancel();
    search.Join();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(seen.result->cancelled);
    EXPECT_LT(seen.result->asked, 247u);
    EXPECT_EQ(thread->GetReplyTimeout(), 300);
    // A search without a link thread refuses to start.
    EXPECT_FALSE(BackgroundSearch(bus_, nullptr).Start({}, {}, {})) << "no link, no search";
    card.Close();
}

}  // namespace
}  // namespace zmt
