// The sampling run against a drive played by the test: every request the sampler puts on
// the priority queue is answered (or not, or wrongly) before the next step, as a link
// would. What goes out is compared with the register protocol written out by hand.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/BusContext.h"
#include "scope/ScopeRun.h"
#include "scope/ScopeSampler.h"

namespace zmt {
namespace {

struct Notices : NoticePoster {
    std::vector<SamplingNotice> seen;
    void Post(ChangeNotice n) override {
        if (auto* s = std::get_if<SamplingNotice>(&n)) seen.push_back(*s);
    }
    int Count(SamplingNotice::Kind kind) const {
        int n = 0;
        for (const auto& s : seen) n += s.kind == kind;
        return n;
    }
};

// A drive that answers the oscilloscope registers. Sample i of block b of channel c is
// `base` + c * 1000 + (b - 1) * 10 + i; a read of the sample registers answers as many
// registers as it asks for, from the register it names.
struct FakeDrive {
    uint16_t base = 0;
    uint16_t blockWanted = 0;  // as written (bytes exchanged)

    CommFrame Answer(const CommFrame& req) const {
        CommFrame r = req;
        if (req.functionCode == kFuncWrite) return r;  // the echo
        const uint16_t reg = req.RegisterAddress();
        if (reg == kRegBlockReady) {
            r.dataLength = 2;
            r.SetWord(0, blockWanted);
            return r;
        }
        r.dataLength = static_cast<uint8_t>(2 * req.registerCount);
        const int block = ExchangeBytes(blockWanted);
        int channel = 3;
        while (channel > 0 && kRegChannelBlock[channel] > reg) --channel;
        const int offset = reg - kRegChannelBlock[channel];
        for (int i = 0; i < req.registerCount; ++i)
            r.SetWord(static_cast<size_t>(i),
                      static_cast<uint16_t>(base + channel * 1000 + (block - 1) * 10 + offset + i));
        return r;
    }
    void Note(const CommFrame& req) {
        if (req.functionCode == kFuncWrite && req.RegisterAddress() == kRegBlockWanted)
            blockWanted = req.Word(0);
    }
};

struct Request {
    uint16_t reg;
    int function;
    uint16_t value;  // register value of a write; registers read for a read
    friend bool operator==(const Request&, const Request&) = default;
};

std::ostream& operator<<(std::ostream& os, const Request& r) {
    return os << std::hex << "{0x" << r.reg << (r.function == kFuncWrite ? " = 0x" : " read ")
              << r.value << "}" << std::dec;
}

// The protocol of one complete run with rate 1000, 250 samples, channels 1 to 4.
std::vector<Request> ExpectedRun() {
    std::vector<Request> out = {
        {0x0180, 6, 0xE803},  // 1000 = 0x03E8, bytes exchanged
        {0x0181, 6, 0xFA00},  // 250
        {0x0182, 6, 0x0201},  // channel 1 in the low byte, channel 2 in the high byte
        {0x0183, 6, 0x0403},  // channels 3 and 4
        {0x0186, 6, 0x0000}, {0x0186, 6, 0x3700},
    };
    for (int b = 1; b <= 25; ++b) {
        out.push_back({0x0184, 6, static_cast<uint16_t>(b << 8)});
        out.push_back({0x0185, 3, 1});
        for (uint16_t reg : {0x0187, 0x0191, 0x019B, 0x01A5}) out.push_back({reg, 3, 10});
    }
    out.push_back({0x0186, 6, 0x3800});
    return out;
}

struct Fixture {
    BusContext bus;
    ScopeSampler sampler{bus};
    FakeDrive drive;
    Notices notices;
    std::vector<CommFrame> sent;
    ScopeSampler::Clock::time_point now{};
    // Replaces the drive's answer to a request (nullopt: no answer at all).
    std::function<std::optional<CommFrame>(const CommFrame&, const CommFrame&)> fault;

    Fixture() {
        bus.CreateSharedQueues();
        sampler.SetClock([this] { return now; });
        sampler.SetResendAfter(std::chrono::milliseconds(500));
    }
    // Steps like the monitor service until the run ends or `stop` holds (at most `max`
    // steps); every request is answered before the next step.
    void Run(const std::function<bool()>& stop = {}, int max = 100000) {
        std::optional<CommFrame> reply;
        for (int i = 0; i < max && bus.WorkMode().Get() == ModeSampling; ++i) {
            if (stop && stop()) return;
            const bool popped = reply.has_value();
            sampler.StepSampling(popped, popped ? *reply : ZeroFrame(), &notices);
            reply.reset();
            CommFrame req;
            if (bus.PriorityRequestQueue()->Pop(req)) {
                sent.push_back(req);
                drive.Note(req);
                CommFrame answer = drive.Answer(req);
                reply = fault ? fault(req, answer) : std::optional<CommFrame>(answer);
            }
        }
    }
    std::vector<Request> Sent() const {
        std::vector<Request> out;
        for (const CommFrame& f : sent)
            out.push_back({f.RegisterAddress(), f.functionCode,
                           static_cast<uint16_t>(f.functionCode == kFuncWrite ? f.Word(0)
                                                                              : f.registerCount)});
        return out;
    }
};

TEST(ScopeSamplerTest, ARunWithEveryAnswerInTimeSendsTheProtocolOnceAndEnds) {
    Fixture f;
    ASSERT_TRUE(f.sampler.StartSampling({}));
    EXPECT_EQ(f.bus.WorkMode().Get(), ModeSampling);
    f.Run();

    EXPECT_EQ(f.Sent(), ExpectedRun());
    EXPECT_EQ(f.sent.size(), 157u);
    for (const CommFrame& r : f.sent) {
        EXPECT_EQ(r.macAddress, 1u);
        // A write carries the value's high byte first in the data area.
        if (r.functionCode == kFuncWrite) {
            EXPECT_EQ(r.dataLength, 2);
        }
    }
    EXPECT_EQ(f.sent[0].data[0], 0x03);
    EXPECT_EQ(f.sent[0].data[1], 0xE8);
    EXPECT_EQ(f.bus.WorkMode().Get(), ModeSamplingEnded);
    EXPECT_EQ(f.sampler.State(), 27);

    // The samples as the drive sent them, block by block.
    ScopeSamples s = f.sampler.Samples();
    EXPECT_EQ(s[0][0], 0);
    EXPECT_EQ(s[0][249], 249);
    EXPECT_EQ(s[3][125], 3125);
    // Progress for every block, then the run once, with the same samples.
    EXPECT_EQ(f.notices.Count(SamplingNotice::Kind::Progress), 26);
    ASSERT_EQ(f.notices.Count(SamplingNotice::Kind::Finished), 1);
    const SamplingNotice& done = f.notices.seen.back();
    ASSERT_TRUE(done.run);
    EXPECT_EQ(done.run->samples, s);
    EXPECT_EQ(done.run->settings, ScopeSettings{});

    // Stepping on after the end does nothing more.
    EXPECT_FALSE(f.sampler.StepSampling(false, ZeroFrame(), &f.notices));
    EXPECT_EQ(f.notices.Count(SamplingNotice::Kind::Finished), 1);
}

TEST(ScopeSamplerTest, AWrongAnswerAsksForTheSameRequestAgain) {
    struct Case {
        const char* what;
        uint16_t reg;  // the request answered wrongly once
        std::function<void(CommFrame&)> spoil;
    };
    const Case cases[] = {
        {"block echo of another block", 0x0184,
         [](CommFrame& r) { r.SetWord(0, ExchangeBytes(7)); }},
        {"block not ready yet", 0x0185, [](CommFrame& r) { r.SetWord(0, 0); }},
        {"channel block without 20 data bytes", 0x0191, [](CommFrame& r) { r.dataLength = 18; }},
        {"rate echo with another value", 0x0180, [](CommFrame& r) { r.SetWord(0, 0x1234); }},
        {"command echo with another command", 0x0186, [](CommFrame& r) { r.SetWord(0, 0x3800); }},
        {"the link got no answer", 0x0183, [](CommFrame& r) { r.functionCode = kFuncNoAnswer; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        int spoiled = 0;
        size_t spoiledAt = 0;
        f.fault = [&](const CommFrame& req, CommFrame answer) -> std::optional<CommFrame> {
            // Block 3 for the block registers, the first request otherwise.
            bool blockWise = c.reg >= 0x0184 && c.reg != 0x0186;
            if (req.RegisterAddress() == c.reg && spoiled == 0 &&
                (!blockWise || f.drive.blockWanted == ExchangeBytes(3))) {
                ++spoiled;
                spoiledAt = f.sent.size() - 1;
                c.spoil(answer);
            }
            return answer;
        };
        ASSERT_TRUE(f.sampler.StartSampling({}));
        f.Run();
        ASSERT_EQ(spoiled, 1);
        // The spoiled request went out again at once, the same, and the run completed
        // with one request more.
        ASSERT_GT(f.sent.size(), spoiledAt + 1);
        EXPECT_EQ(f.Sent()[spoiledAt + 1], f.Sent()[spoiledAt]);
        EXPECT_EQ(f.sent.size(), 158u);
        EXPECT_EQ(f.bus.WorkMode().Get(), ModeSamplingEnded);
        // Nothing wrong was stored: every sample is the drive's.
        ScopeSamples s = f.sampler.Samples();
        EXPECT_EQ(s[1][20], 1020);
        EXPECT_EQ(s[1][29], 1029);
    }
}

TEST(ScopeSamplerTest, ARequestIsSentAgainOnlyWhenItsAnswerCannotComeAnyMore) {
    Fixture f;
    ASSERT_TRUE(f.sampler.StartSampling({}));
    f.sampler.StepSampling(false, ZeroFrame(), &f.notices);  // state 1
    f.sampler.StepSampling(false, ZeroFrame(), &f.notices);  // sends 0x0180
    CommFrame req;
    ASSERT_TRUE(f.bus.PriorityRequestQueue()->Pop(req));
    EXPECT_EQ(f.sampler.MsUntilDue(), 500);

    // While the answer may be on its way: answers to other requests and other stations
    // are ignored, and nothing is sent again.
    CommFrame other = f.drive.Answer(MakeReadRequest(1, 0x0185, 1));
    CommFrame otherStation = f.drive.Answer(req);
    otherStation.macAddress = 2;
    f.now += std::chrono::milliseconds(200);
    EXPECT_FALSE(f.sampler.StepSampling(true, other, &f.notices));
    EXPECT_FALSE(f.sampler.StepSampling(true, otherStation, &f.notices));
    EXPECT_FALSE(f.sampler.StepSampling(false, ZeroFrame(), &f.notices));
    EXPECT_FALSE(f.bus.PriorityRequestQueue()->HasFrames());
    EXPECT_EQ(f.sampler.MsUntilDue(), 300);

    // Nothing within the link's time to give up: the same request again.
    f.now += std::chrono::milliseconds(300);
    EXPECT_EQ(f.sampler.MsUntilDue(), 0);
    f.sampler.StepSampling(false, ZeroFrame(), &f.notices);
    f.sampler.StepSampling(false, ZeroFrame(), &f.notices);
    CommFrame again;
    ASSERT_TRUE(f.bus.PriorityRequestQueue()->Pop(again));
    EXPECT_EQ(again.RegisterAddress(), 0x0180);
    EXPECT_EQ(again.Word(0), 0xE803);
    // Its answer moves the run on.
    EXPECT_TRUE(f.sampler.StepSampling(true, f.drive.Answer(again), &f.notices));
    EXPECT_EQ(f.sampler.State(), 3);
}

TEST(ScopeSamplerTest, ASecondRunStartsAtBlockOneAndFillsTheSameEntries) {
    Fixture f;
    ASSERT_TRUE(f.sampler.StartSampling({}));
    f.Run();
    f.drive.base = 5;
    f.sent.clear();
    ScopeSettings other;
    other.sampleBaudRate = 200;
    other.channels = {7, 8, 9, 10};
    ASSERT_TRUE(f.sampler.StartSampling(other));
    f.Run();
    ASSERT_EQ(f.sent.size(), 157u);
    EXPECT_EQ(f.sent[2].Word(0), 0x0807);
    EXPECT_EQ(f.sent[6].Word(0), 0x0100);  // block 1
    ScopeSamples s = f.sampler.Samples();
    EXPECT_EQ(s[0][0], 5);
    EXPECT_EQ(s[2][249], 2254);
    EXPECT_EQ(f.notices.Count(SamplingNotice::Kind::Finished), 2);
}

TEST(ScopeSamplerTest, CancelDuringBlockTwelveLeavesTheBuffersHalfRefreshed) {
    Fixture f;
    ASSERT_TRUE(f.sampler.StartSampling({}));
    f.Run();
    const size_t finished = f.notices.seen.size();
    f.drive.base = 40000;
    ASSERT_TRUE(f.sampler.StartSampling({}));
    f.Run([&] { return f.sampler.BlockNumber() == 12 && f.sampler.State() == 25; });
    f.sampler.CancelSampling();
    EXPECT_EQ(f.bus.WorkMode().Get(), ModeSamplingEnded);
    f.Run();  // the service no longer steps it

    ScopeSamples s = f.sampler.Samples();
    EXPECT_EQ(s[0][109], 40109);  // block 11: new
    EXPECT_EQ(s[0][110], 40110);  // block 12 of channels 1 and 2: new
    EXPECT_EQ(s[2][110], 2110);   // block 12 of channel 3: the first run's
    EXPECT_EQ(s[0][120], 120);    // block 13: the first run's
    // No run was handed on: the chart stays as it was.
    for (size_t i = finished; i < f.notices.seen.size(); ++i)
        EXPECT_NE(f.notices.seen[i].kind, SamplingNotice::Kind::Finished);

    // The next start begins again at state 1.
    ASSERT_TRUE(f.sampler.StartSampling({}));
    EXPECT_EQ(f.sampler.State(), 1);
    f.sent.clear();
    f.Run();
    EXPECT_EQ(f.sent.size(), 157u);
}

TEST(ScopeSamplerTest, ARefusalEndsTheRunAndIsTold) {
    Fixture f;
    f.fault = [](const CommFrame& req, CommFrame answer) -> std::optional<CommFrame> {
        if (req.RegisterAddress() == 0x0180) {
            answer.functionCode = kFuncWriteException;
            answer.dataLength = 1;
            answer.data[0] = 3;
        }
        return answer;
    };
    ScopeSettings s;
    s.sampleBaudRate = 20000;
    ASSERT_TRUE(f.sampler.StartSampling(s));
    f.Run();
    EXPECT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.bus.WorkMode().Get(), ModeSamplingEnded);
    ASSERT_EQ(f.notices.Count(SamplingNotice::Kind::Refused), 1);
    EXPECT_EQ(f.notices.seen.back().registerAddress, 0x0180);
    EXPECT_EQ(f.notices.seen.back().exceptionCode, 3);
}

// CAN and USB read one register a request: each channel's ten samples are ten reads of one
// register, in order, and land where a block read would have put them. A block read sent
// anyway would be answered with one register (the medium reads the first one) and never
// complete.
TEST(ScopeSamplerTest, WithoutBlockReadsEachSampleIsReadAlone) {
    Fixture f;
    f.sampler.SetMediumReadsBlocks([] { return false; });
    f.fault = [](const CommFrame& req, CommFrame answer) -> std::optional<CommFrame> {
        if (req.functionCode == kFuncRead && req.registerCount > 1) answer.dataLength = 2;
        return answer;
    };
    ASSERT_TRUE(f.sampler.StartSampling({}));
    f.Run();
    std::vector<Request> expected = {
        {0x0180, 6, 0xE803}, {0x0181, 6, 0xFA00}, {0x0182, 6, 0x0201},
        {0x0183, 6, 0x0403}, {0x0186, 6, 0x0000}, {0x0186, 6, 0x3700},
    };
    for (int b = 1; b <= 25; ++b) {
        expected.push_back({0x0184, 6, static_cast<uint16_t>(b << 8)});
        expected.push_back({0x0185, 3, 1});
        for (uint16_t reg : {0x0187, 0x0191, 0x019B, 0x01A5})
            for (uint16_t i = 0; i < 10; ++i)
                expected.push_back({static_cast<uint16_t>(reg + i), 3, 1});
    }
    expected.push_back({0x0186, 6, 0x3800});
    EXPECT_EQ(f.Sent(), expected);
    EXPECT_EQ(f.sampler.RequestsSent(), 1057);
    ASSERT_EQ(f.notices.Count(SamplingNotice::Kind::Finished), 1);
    ScopeSamples s = f.sampler.Samples();
    for (size_t c = 0; c < 4; ++c)
        for (size_t j = 0; j < 250; ++j) ASSERT_EQ(s[c][j], c * 1000 + j) << c << " " << j;

    // A wrong single answer (two registers) asks for the same sample again.
    Fixture g;
    g.sampler.SetMediumReadsBlocks([] { return false; });
    int spoiled = 0;
    g.fault = [&](const CommFrame& req, CommFrame answer) -> std::optional<CommFrame> {
        if (req.RegisterAddress() == 0x0193 && spoiled++ == 0) answer.dataLength = 4;
        return answer;
    };
    ASSERT_TRUE(g.sampler.StartSampling({}));
    g.Run();
    EXPECT_EQ(g.sent.size(), 1058u);
    EXPECT_EQ(g.sampler.Samples()[1][2], 1002);
    // The medium is asked at every start: RS-485 again reads blocks.
    g.sampler.SetMediumReadsBlocks([] { return true; });
    g.sent.clear();
    g.fault = nullptr;
    ASSERT_TRUE(g.sampler.StartSampling({}));
    g.Run();
    EXPECT_EQ(g.Sent(), ExpectedRun());
}

// A request that fails at every attempt ends the run with a notice that names it, whether
// the link reports no answer, nothing comes back at all, or the drive answers wrongly; a
// block register that reads 0 (not recorded yet) is asked again as long as it takes.
TEST(ScopeSamplerTest, ARequestFailingAtEveryAttemptEndsTheRunAndIsTold) {
    struct Case {
        const char* what;
        uint16_t reg;
        std::function<std::optional<CommFrame>(CommFrame)> answer;
        bool noAnswer;
    };
    const Case cases[] = {
        {"the link reports no answer", 0x0191,
         [](CommFrame r) -> std::optional<CommFrame> {
             r.functionCode = kFuncNoAnswer;
             r.dataLength = 1;
             return r;
         },
         true},
        {"nothing comes back at all", 0x0184,
         [](CommFrame) -> std::optional<CommFrame> { return std::nullopt; }, true},
        {"a channel block of nine samples", 0x019B,
         [](CommFrame r) -> std::optional<CommFrame> {
             r.dataLength = 18;
             return r;
         },
         false},
        {"an echo of another command", 0x0186,
         [](CommFrame r) -> std::optional<CommFrame> {
             r.SetWord(0, 0x3800);
             return r;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const bool blockWise = c.reg >= 0x0184 && c.reg != 0x0186;
        f.fault = [&](const CommFrame& req, CommFrame answer) -> std::optional<CommFrame> {
            if (req.RegisterAddress() == c.reg &&
                (!blockWise || f.drive.blockWanted == ExchangeBytes(4))) {
                f.now += std::chrono::milliseconds(600);  // the wait for an answer that fails
                return c.answer(answer);
            }
            return answer;
        };
        ASSERT_TRUE(f.sampler.StartSampling({}));
        f.Run({}, 20000);
        EXPECT_EQ(f.bus.WorkMode().Get(), ModeSamplingEnded);
        int tries = 0;
        for (const CommFrame& r : f.sent) tries += r.RegisterAddress() == c.reg;
        EXPECT_EQ(tries, (blockWise ? 3 : 0) + ScopeSampler::kAttemptsPerRequest);
        EXPECT_EQ(f.notices.Count(SamplingNotice::Kind::Finished), 0);
        ASSERT_EQ(f.notices.Count(SamplingNotice::Kind::Failed), 1);
        const SamplingNotice& n = f.notices.seen.back();
        EXPECT_EQ(n.registerAddress, c.reg);
        EXPECT_EQ(n.attempts, ScopeSampler::kAttemptsPerRequest);
        EXPECT_EQ(n.noAnswer, c.noAnswer);
        EXPECT_EQ(n.block, blockWise ? 3 : 0);
        // Nothing more goes out.
        EXPECT_FALSE(f.sampler.StepSampling(false, ZeroFrame(), &f.notices));
        EXPECT_FALSE(f.bus.PriorityRequestQueue()->HasFrames());
    }

    // Not recorded yet, twenty times over: the drive is answering, the run goes on.
    Fixture f;
    int notYet = 0;
    f.fault = [&](const CommFrame& req, CommFrame answer) -> std::optional<CommFrame> {
        if (req.RegisterAddress() == kRegBlockReady && notYet < 20) {
            ++notYet;
            answer.SetWord(0, 0);
        }
        return answer;
    };
    ASSERT_TRUE(f.sampler.StartSampling({}));
    f.Run();
    EXPECT_EQ(f.sent.size(), 157u + 20u);
    EXPECT_EQ(f.notices.Count(SamplingNotice::Kind::Finished), 1);
}

TEST(ScopeSamplerTest, NoSecondStartWhileARunGoes) {
    Fixture f;
    ASSERT_TRUE(f.sampler.StartSampling({}));
    ScopeSettings other;
    other.sampleCounts = 10;
    EXPECT_FALSE(f.sampler.StartSampling(other));
    EXPECT_EQ(f.sampler.Settings().sampleCounts, 250);
}

}  // namespace
}  // namespace zmt
