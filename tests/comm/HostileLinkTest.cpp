// The RS-485 link against a drive that misbehaves on purpose (tests/peer): answers twice,
// answers late, stays silent, floods the line. Whatever it does, the link and zmt-cli give
// the drive's values or "no answer", never another request's value.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "comm/SerialPortThread.h"
#include "core/LineStats.h"
#include "data/CommSettings.h"
#include "drivers/serial/SerialDriver.h"
#include "tests/comm/CliRun.h"
#include "tests/comm/NextFrame.h"
#include "tests/peer/HostilePeer.h"

namespace zmt {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::HostilePeer;
using test::NextFrame;
using test::PeerBehaviour;
using test::PeerKind;

constexpr int32_t kPort = 2;
constexpr int32_t kTimeoutMs = 50;

struct Case {
    const char* name;
    PeerBehaviour peer;
    bool someAnswered;  // values must come through (after the link has learned the drive)
    bool duplicates;    // duplicate answers are counted and told
    bool late;          // late answers are counted and told
};

PeerBehaviour Twice(int ms) {
    PeerBehaviour b;
    b.kind = PeerKind::Twice;
    b.secondAfterMs = ms;
    return b;
}
PeerBehaviour Late(int ms) {
    PeerBehaviour b;
    b.kind = PeerKind::Late;
    b.lateMs = ms;
    return b;
}
PeerBehaviour Just(PeerKind kind) {
    PeerBehaviour b;
    b.kind = kind;
    return b;
}

const Case kCases[] = {
    {"normal", Just(PeerKind::Normal), true, false, false},
    {"twice at once", Twice(0), false, true, false},
    {"twice 5 ms apart", Twice(5), false, true, false},
    {"twice 40 ms apart", Twice(40), false, true, false},
    {"late 2x", Late(2 * kTimeoutMs), true, false, true},
    {"late 4x", Late(4 * kTimeoutMs), true, false, true},
    {"late 10x", Late(10 * kTimeoutMs), true, false, true},
    {"silent", Just(PeerKind::Silent), false, false, false},
    {"flood", Just(PeerKind::Flood), false, false, false},
};

class Notices : public NoticePoster {
  public:
    void Post(ChangeNotice n) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto* w = std::get_if<LinkWarningNotice>(&n)) warnings_.push_back(*w);
        if (auto* l = std::get_if<LinkLostNotice>(&n)) lost_.push_back(*l);
    }
    std::vector<LinkWarningNotice> Warnings() {
        std::lock_guard<std::mutex> lock(mutex_);
        return warnings_;
    }
    std::vector<LinkLostNotice> Lost() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lost_;
    }

  private:
    std::mutex mutex_;  // protects warnings_ and lost_
    std::vector<LinkWarningNotice> warnings_;
    std::vector<LinkLostNotice> lost_;
};

// Block reads of the same size, one after the other, as a read-all sends them: a second or
// late answer to one of them fits the next.
TEST(HostileLink, NeverTakesAnotherRequestsAnswer) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HostilePeer peer(c.peer);
        ASSERT_FALSE(peer.Path().empty());
        ASSERT_EQ(QRW_OpenDevicePath(kPort, peer.Path(), 9600, 'N', 8, 1), 1)
            << QRW_LastErrorText();
        FrameQueue replies(kReplyQueueCapacity);
        Waker waker;
        replies.SetConsumerWaker(&waker);
        Notices notices;
        LineStats stats;
        int answered = 0, unanswered = 0;
        {
            SerialPortThread link(&replies, nullptr, &notices);
            link.SetPort(kPort);
            link.SetReplyTimeout(kTimeoutMs);
            link.SetResendCount(1);
            link.SetStats(&stats);
            ASSERT_EQ(link.Start(), 0);
            for (uint16_t block = 0; block < 8; ++block) {
                const uint16_t reg = static_cast<uint16_t>(0x0100 + 10 * block);
                link.TransmitQueue().Push(MakeReadRequest(1, reg, 10));
                auto r = NextFrame(replies, waker, 20s);
                ASSERT_TRUE(r) << block;
                if (r->functionCode == kFuncNoAnswer) {
                    ++unanswered;
                    continue;
                }
                ASSERT_EQ(r->functionCode, kFuncRead) << block;
                ASSERT_EQ(r->dataLength, 20) << block;
                for (int i = 0; i < 10; ++i)
                    ASSERT_EQ(r->Word(i), HostilePeer::ValueOf(static_cast<uint16_t>(reg + i)))
                        << "block " << block << " word " << i << ": another request's value";
                ++answered;
            }
        }
        replies.SetConsumerWaker(nullptr);
        QRW_CloseDevice(kPort);
        const StationStats s = stats.Snapshot(1);
        EXPECT_EQ(s.requests, 8u);
        EXPECT_EQ(s.timeouts, static_cast<uint64_t>(unanswered));
        if (c.someAnswered) {
            EXPECT_GE(answered, 4) << "the link should learn the drive";
        } else if (c.peer.kind != PeerKind::Twice) {
            EXPECT_EQ(answered, 0);
        }
        const auto warnings = notices.Warnings();
        const auto told = [&](LinkWarningNotice::Kind k) {
            return std::count_if(warnings.begin(), warnings.end(),
                                 [&](const LinkWarningNotice& w) { return w.kind == k; });
        };
        if (c.duplicates) {
            EXPECT_GT(s.duplicates, 0u);
            EXPECT_EQ(told(LinkWarningNotice::Kind::DuplicateAnswers), 1) << "told once";
        } else {
            EXPECT_EQ(s.duplicates, 0u);
            EXPECT_EQ(told(LinkWarningNotice::Kind::DuplicateAnswers), 0);
        }
        if (c.late) {
            EXPECT_GT(s.lateAnswers, 0u);
            ASSERT_EQ(told(LinkWarningNotice::Kind::LateAnswers), 1) << "told once";
            const auto& w = *std::find_if(warnings.begin(), warnings.end(), [](const auto& w) {
                return w.kind == LinkWarningNotice::Kind::LateAnswers;
            });
            EXPECT_EQ(w.station, 1u);
            EXPECT_EQ(w.timeoutMs, kTimeoutMs);
            EXPECT_GE(w.answerMs, static_cast<uint32_t>(c.peer.lateMs)) << "its measured time";
            EXPECT_LT(w.answerMs, static_cast<uint32_t>(c.peer.lateMs + 200));
        } else if (c.peer.kind == PeerKind::Normal) {
            EXPECT_EQ(s.lateAnswers, 0u);
            EXPECT_EQ(answered, 8);
        }
    }
}

// A resend answered by a stale copy of the previous request's answer and then by its own:
// the two answers disagree, so neither is taken until the exchange is repeated.
TEST(HostileLink, AnswersThatDisagreeAreNeverTakenForTheResend) {
    PeerBehaviour b;
    b.kind = PeerKind::StaleBeforeResend;
    HostilePeer peer(b);
    ASSERT_FALSE(peer.Path().empty());
    ASSERT_EQ(QRW_OpenDevicePath(kPort, peer.Path(), 9600, 'N', 8, 1), 1) << QRW_LastErrorText();
    FrameQueue replies(kReplyQueueCapacity);
    Waker waker;
    replies.SetConsumerWaker(&waker);
    int answered = 0;
    {
        SerialPortThread link(&replies, nullptr, nullptr);
        link.SetPort(kPort);
        link.SetReplyTimeout(kTimeoutMs);
        link.SetResendCount(3);
        ASSERT_EQ(link.Start(), 0);
        for (uint16_t block = 0; block < 6; ++block) {
            const uint16_t reg = static_cast<uint16_t>(0x0200 + 2 * block);
            link.TransmitQueue().Push(MakeReadRequest(1, reg, 2));
            auto r = NextFrame(replies, waker, 20s);
            ASSERT_TRUE(r) << block;
            if (r->functionCode == kFuncNoAnswer) continue;
            ASSERT_EQ(r->functionCode, kFuncRead) << block;
            for (int i = 0; i < 2; ++i)
                ASSERT_EQ(r->Word(i), HostilePeer::ValueOf(static_cast<uint16_t>(reg + i)))
                    << "block " << block << " word " << i << ": another request's value";
            ++answered;
        }
    }
    replies.SetConsumerWaker(nullptr);
    QRW_CloseDevice(kPort);
    EXPECT_GT(answered, 0);
}

// The far end of the line goes away while the port is open (a serial adapter unplugged, a
// pseudo-terminal whose other end closed): the link takes the port for lost at its next
// request, answers that request and every queued one as not sent, tells the user once, and
// its loop ends, so nothing is left polling the dead port.
TEST(HostileLink, APortWhoseFarEndWentAwayEndsTheLinkAndIsToldOnce) {
    auto peer = std::make_unique<HostilePeer>(Just(PeerKind::Normal));
    ASSERT_FALSE(peer->Path().empty());
    const std::string path = peer->Path();
    ASSERT_EQ(QRW_OpenDevicePath(kPort, path, 9600, 'N', 8, 1), 1) << QRW_LastErrorText();
    FrameQueue replies(kReplyQueueCapacity);
    Waker waker;
    replies.SetConsumerWaker(&waker);
    Notices notices;
    {
        SerialPortThread link(&replies, nullptr, &notices);
        link.SetPort(kPort);
        link.SetReplyTimeout(kTimeoutMs);
        link.SetCardType(kCardRs485);
        ASSERT_EQ(link.Start(), 0);
        link.TransmitQueue().Push(MakeReadRequest(1, 0x0005, 1));
        auto r = NextFrame(replies, waker, 5s);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->functionCode, kFuncRead);

        // The far end closes; three requests are handed over as the exchange hands them.
        peer.reset();
        for (uint16_t reg = 0x10; reg < 0x13; ++reg)
            link.Notify(0, ThreadMessage::Frame(MakeReadRequest(1, reg, 1)));
        for (uint16_t reg = 0x10; reg < 0x13; ++reg) {
            r = NextFrame(replies, waker, 5s);
            ASSERT_TRUE(r) << reg;
            EXPECT_EQ(r->functionCode, kFuncNoAnswer);
            EXPECT_EQ(r->data[0], kNoAnswerLinkLost) << "not sent: the port is gone";
            EXPECT_EQ(r->RegisterAddress(), reg);
        }
        const auto deadline = Clock::now() + 5s;
        while (!link.Exited() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(link.Exited()) << "the loop ends on a dead port";
        EXPECT_TRUE(link.ChannelLost());
        EXPECT_EQ(QRW_PortLost(kPort), 1);
        EXPECT_EQ(QRW_WaitReceive(kPort, 1000), -1) << "a wait on the dead port returns at once";

        // A request handed over afterwards is answered at once and never sent.
        const uint64_t sent = link.Transmissions();
        const CommFrame late = MakeReadRequest(1, 0x20, 1);
        link.Notify(0, ThreadMessage::Frame(late));
        r = NextFrame(replies, waker, 1s);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->data[0], kNoAnswerLinkLost);
        EXPECT_EQ(link.Transmissions(), sent);
    }
    replies.SetConsumerWaker(nullptr);
    QRW_CloseDevice(kPort);
    const auto lost = notices.Lost();
    ASSERT_EQ(lost.size(), 1u) << "told once";
    EXPECT_EQ(lost[0].cardType, kCardRs485);
    EXPECT_NE(lost[0].reason.find(path), std::string::npos) << lost[0].reason;
    EXPECT_NE(lost[0].reason.find("COM2"), std::string::npos) << lost[0].reason;
}

// zmt-cli params read against the same peer: every value printed is the drive's.
TEST(HostileLink, ParamsReadPrintsNoWrongValue) {
    const std::regex entry(R"re("register":(\d+),"name":"[^"]*",(?:"raw":(\d+)|"error"))re");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HostilePeer peer(c.peer);
        ASSERT_FALSE(peer.Path().empty());
        const CliResult r =
            RunCli({"params", "read", "--port", peer.Path(), "--station", "1", "--db", "AV200.db",
                    "--timeout", std::to_string(kTimeoutMs), "--json"});
        ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err;
        int values = 0, failures = 0;
        for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), entry);
             it != std::sregex_iterator(); ++it) {
            if (!(*it)[2].matched) {
                ++failures;
                continue;
            }
            const auto reg = static_cast<uint16_t>(std::stoul((*it)[1]));
            EXPECT_EQ(std::stoul((*it)[2]), HostilePeer::ValueOf(reg))
                << "register " << reg << ": another request's value";
            ++values;
        }
        EXPECT_EQ(values + failures, 50) << r.out;
        EXPECT_EQ(r.status, failures > 0 ? 1 : 0);
        // A station that answers nothing (silent, or only noise) is given up after two
        // requests in a row without a sound from it, not waited out block by block.
        if (c.peer.kind == PeerKind::Silent || c.peer.kind == PeerKind::Flood) {
            EXPECT_NE(r.err.find("Station 1 does not answer."), std::string::npos) << r.err;
            EXPECT_LE(peer.Requests(), 2u * 2u) << "two blocks, each sent twice";
            EXPECT_NE(r.out.find("\"error\":\"not read\""), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.err.find("does not answer"), std::string::npos) << r.err;
        }
        if (c.peer.kind == PeerKind::Normal) {
            EXPECT_EQ(values, 50);
        }
        if (c.someAnswered) {
            EXPECT_GT(values, 0);
        }
        // zmt-cli asks one block at a time: a second answer later than the settle time
        // may come while the link is idle and be gone with the next request; a second
        // answer at once is always heard.
        if (c.duplicates && c.peer.secondAfterMs == 0) {
            EXPECT_NE(r.err.find("Two devices may answer at station 1"), std::string::npos)
                << r.err;
        }
        if (c.late) {
            EXPECT_NE(r.err.find("raise the timeout"), std::string::npos) << r.err;
        }
    }
}

// A line that never falls silent, with a reply timeout above the guard's floor: each
// attempt ends only when the guard gives up on the line, far later than a silent line's
// guard. zmt-cli still waits for each block's own answer: the station is given up after two
// blocks, each sent twice, and no block's answer is taken for the next block's.
// Reads queued back to back, as the monitor sends a sweep: the next read may go out while
// the reply before it is still listened past. A second answer to the earlier read heard
// during the next one's exchange (from another station, or the same station asked for
// another number of registers, or for the same number) still makes the earlier reply
// suspect: no value of it is passed on, and the duplicates are counted.
TEST(HostileLink, ASecondAnswerDuringTheNextReadIsNeverTaken) {
    struct Overlap {
        const char* name;
        PeerBehaviour peer;
        std::set<int> stations;
        // The reads, in the order queued: station, first register, count.
        std::vector<std::tuple<uint32_t, uint16_t, uint8_t>> reads;
        bool duplicates;  // the peer answers twice
    };
    const std::vector<std::tuple<uint32_t, uint16_t, uint8_t>> otherStation = {
        {1, 0x0100, 2}, {2, 0x0200, 2}, {1, 0x0110, 2}, {2, 0x0210, 2},
        {1, 0x0120, 2}, {2, 0x0220, 2}, {1, 0x0130, 2}, {2, 0x0230, 2}};
    const std::vector<std::tuple<uint32_t, uint16_t, uint8_t>> otherCount = {
        {1, 0x0100, 1}, {1, 0x0200, 5}, {1, 0x0101, 1}, {1, 0x0205, 5},
        {1, 0x0102, 1}, {1, 0x0210, 5}, {1, 0x0103, 1}, {1, 0x0215, 5}};
    const std::vector<std::tuple<uint32_t, uint16_t, uint8_t>> sameShape = {
        {1, 0x0100, 3}, {1, 0x0103, 3}, {1, 0x0106, 3}, {1, 0x0109, 3},
        {1, 0x010C, 3}, {1, 0x010F, 3}, {1, 0x0112, 3}, {1, 0x0115, 3}};
    const Overlap kOverlaps[] = {
        {"normal, another station", Just(PeerKind::Normal), {1, 2}, otherStation, false},
        {"normal, another count", Just(PeerKind::Normal), {1}, otherCount, false},
        {"normal, same shape", Just(PeerKind::Normal), {1}, sameShape, false},
        {"twice 2 ms apart, another station", Twice(2), {1, 2}, otherStation, true},
        {"twice 3 ms apart, another count", Twice(3), {1}, otherCount, true},
        {"twice 2 ms apart, same shape", Twice(2), {1}, sameShape, true},
    };
    for (const Overlap& c : kOverlaps) {
        SCOPED_TRACE(c.name);
        PeerBehaviour behaviour = c.peer;
        behaviour.stations = c.stations;
        HostilePeer peer(behaviour);
        ASSERT_FALSE(peer.Path().empty());
        ASSERT_EQ(QRW_OpenDevicePath(kPort, peer.Path(), 9600, 'N', 8, 1), 1)
            << QRW_LastErrorText();
        FrameQueue replies(kReplyQueueCapacity);
        Waker waker;
        replies.SetConsumerWaker(&waker);
        Notices notices;
        LineStats stats;
        int answered = 0;
        std::vector<int> answers(c.reads.size(), 0);
        {
            SerialPortThread link(&replies, nullptr, &notices);
            link.SetPort(kPort);
            link.SetReplyTimeout(kTimeoutMs);
            link.SetResendCount(1);
            link.SetStats(&stats);
            ASSERT_EQ(link.Start(), 0);
            for (const auto& [station, reg, count] : c.reads)
                link.TransmitQueue().Push(MakeReadRequest(station, reg, count));
            for (size_t n = 0; n < c.reads.size(); ++n) {
                auto r = NextFrame(replies, waker, 20s);
                ASSERT_TRUE(r) << n;
                // Whose answer it is: its station and register name the read.
                size_t which = c.reads.size();
                for (size_t i = 0; i < c.reads.size(); ++i)
                    if (std::get<0>(c.reads[i]) == r->macAddress &&
                        std::get<1>(c.reads[i]) == r->RegisterAddress())
                        which = i;
                ASSERT_LT(which, c.reads.size()) << "a reply to no read";
                ++answers[which];
                if (r->functionCode == kFuncNoAnswer) continue;
                const auto [station, reg, count] = c.reads[which];
                ASSERT_EQ(r->functionCode, kFuncRead);
                ASSERT_EQ(r->dataLength, 2 * count) << "another read's answer";
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(r->Word(i), HostilePeer::ValueOf(static_cast<uint16_t>(reg + i)))
                        << "station " << station << " register " << reg + i
                        << ": another request's value";
                ++answered;
            }
        }
        replies.SetConsumerWaker(nullptr);
        QRW_CloseDevice(kPort);
        for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], 1) << "read " << i;
        uint64_t duplicates = 0;
        for (int s : c.stations) duplicates += stats.Snapshot(s).duplicates;
        if (c.duplicates) {
            EXPECT_GT(duplicates, 0u);
        } else {
            EXPECT_EQ(duplicates, 0u);
            EXPECT_EQ(answered, static_cast<int>(c.reads.size()));
        }
    }
}

TEST(HostileLink, ParamsReadWaitsOutAGuardThatGivesUp) {
    HostilePeer peer(Just(PeerKind::Flood));
    ASSERT_FALSE(peer.Path().empty());
    const CliResult r = RunCli({"params", "read", "--port", peer.Path(), "--station", "1", "--db",
                                "AV200.db", "--timeout", "250", "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(peer.Requests(), 2u * 2u) << "two blocks, each sent twice";
    // The first two blocks (ten registers and one) had no answer; the rest was not read.
    EXPECT_NE(r.err.find("Station 1 does not answer. 39 parameters not read"), std::string::npos)
        << r.err;
}

// A line with a real line's timing (a scripted one): a reply complete sooner than the
// request and the shortest answer could have crossed the line was on its way before the
// request and is no answer to it.
TEST(HostileLink, AReplyFasterThanTheLineIsDropped) {
    class TimedLine : public SerialTransport {
      public:
        void EvaluateReplyCount(int32_t) override {}
        int Transmit(const uint8_t* bytes, uint32_t length) override {
            if (length < 8) return 0;
            std::lock_guard<std::mutex> lock(mutex_);
            const auto now = Clock::now();
            // An earlier exchange's answer arrives as the request goes out; the drive's
            // own answer after the line's time for the exchange.
            pending_.push_back({now, Reply(bytes[0], 0xDEAD)});
            pending_.push_back(
                {now + 30ms, Reply(bytes[0], static_cast<uint16_t>(bytes[2] << 8 | bytes[3]))});
            return 1;
        }
        int Receive(uint8_t* buffer, uint32_t* length) override {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_.empty() || pending_.front().first > Clock::now()) return 0;
            const auto& r = pending_.front().second;
            std::copy(r.begin(), r.end(), buffer);
            *length = static_cast<uint32_t>(r.size());
            pending_.erase(pending_.begin());
            return 1;
        }
        int WaitReceive(std::chrono::microseconds wait) override {
            const auto until = Clock::now() + wait;
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (!pending_.empty() && pending_.front().first <= Clock::now()) return 1;
                }
                if (Clock::now() >= until) return 0;
                std::this_thread::sleep_for(1ms);
            }
        }
        int64_t CharTimeNs() const override { return 1000000; }      // 1 ms a character
        int64_t FrameSilenceNs() const override { return 3500000; }  // 3.5 characters

      private:
        static std::vector<uint8_t> Reply(uint8_t station, uint16_t value) {
            std::vector<uint8_t> r{station, 0x03, 0x02, static_cast<uint8_t>(value >> 8),
                                   static_cast<uint8_t>(value & 0xFF)};
            const uint16_t crc = ModbusCrc16(r.data(), 5);
            r.push_back(static_cast<uint8_t>(crc & 0xFF));
            r.push_back(static_cast<uint8_t>(crc >> 8));
            return r;
        }
        std::mutex mutex_;  // protects pending_
        std::vector<std::pair<Clock::time_point, std::vector<uint8_t>>> pending_;
    };
    FrameQueue replies(kReplyQueueCapacity);
    Waker waker;
    replies.SetConsumerWaker(&waker);
    LineStats stats;
    {
        SerialPortThread link(&replies, std::make_unique<TimedLine>());
        link.SetStats(&stats);
        ASSERT_EQ(link.Start(), 0);
        link.TransmitQueue().Push(MakeReadRequest(3, 0x0042, 1));
        auto r = NextFrame(replies, waker, 5s);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->functionCode, kFuncRead);
        EXPECT_EQ(r->Word(0), 0x0042) << "the answer that was already on its way";
        EXPECT_EQ(link.Transmissions(), 1u);
    }
    replies.SetConsumerWaker(nullptr);
    EXPECT_EQ(stats.Snapshot(3).lateAnswers, 1u);
}

// A drive answering four times the timeout late: the answer to one run's request, still on
// its way when the run ends, is not the next run's answer.
TEST(HostileLink, ASecondRunNeverTakesTheFirstRunsAnswer) {
    constexpr int kTimeout = 100;
    HostilePeer peer(Late(4 * kTimeout));
    ASSERT_FALSE(peer.Path().empty());
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        const uint16_t reg = static_cast<uint16_t>(0x10 * (run + 1));
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", reg);
        const CliResult r =
            RunCli({"read", "--port", peer.Path(), "--station", "1", "--register", hex,
                    "--registers", "2", "--timeout", std::to_string(kTimeout)});
        if (r.status == 1) {
            EXPECT_EQ(r.out, "timeout\n");
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "1 " + std::string(hex) + " " + std::to_string(reg) + " " +
                             std::to_string(reg + 1) + "\n");
    }
}

}  // namespace
}  // namespace zmt
