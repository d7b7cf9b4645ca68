// The Modbus RTU codec against a scripted line: request bytes, reply decoding and every
// rejection.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "comm/ModbusRtu.h"

namespace zmt {
namespace {

using Bytes = std::vector<uint8_t>;

// Stands in for the serial driver: Transmit records every frame sent, Receive hands out one queued
// reply per call, and EvaluateReplyCount records the reply length the codec announces.
class ScriptedLine : public SerialTransport {
  public:
    void EvaluateReplyCount(int32_t bytes) override { expected = bytes; }
    int Transmit(const uint8_t* bytes, uint32_t length) override {
        sent.emplace_back(bytes, bytes + length);
        return 1;
    }
    // Returns 0 when no reply is queued, which is the codec's "nothing delivered" path. A reply
    // longer than the caller's buffer is cut to *length, and *length is then set to the number of
    // bytes copied.
    int Receive(uint8_t* buffer, uint32_t* length) override {
        if (replies.empty()) return 0;
        Bytes r = replies.front();
        replies.pop_front();
        if (r.size() > *length) r.resize(*length);
        std::copy(r.begin(), r.end(), buffer);
        *length = static_cast<uint32_t>(r.size());
        return 1;
    }
    // Reports data ready only while a reply is queued and ignores the timeout, so no test ever
    // waits.
    int WaitReceive(std::chrono::microseconds) override { return replies.empty() ? 0 : 1; }

    // Stays at -1 when the codec refuses a request before sending, which the refused cases check.
    int32_t expected = -1;
    std::vector<Bytes> sent;
    std::deque<Bytes> replies;
};

// Appends the CRC low byte first, as Modbus RTU frames carry it. The length is passed as uint8_t,
// so frames built here must stay below 256 bytes.
Bytes WithCrc(Bytes b) {
    uint16_t crc = ModbusCrc16(b.data(), static_cast<uint8_t>(b.size()));
    b.push_back(static_cast<uint8_t>(crc & 0xFF));
    b.push_back(static_cast<uint8_t>(crc >> 8));
    return b;
}

TEST(ModbusCrc16, MatchesKnownFrames) {
    // The first from the protocol's own example, the others as libmodbus frames them.
    const std::vector<Bytes> frames = {
        {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A},
        {0x01, 0x03, 0x02, 0x00, 0x00, 0xB8, 0x44},
        {0x02, 0x03, 0x04, 0x12, 0x34, 0x12, 0x35, 0x41, 0x32},
        {0x01, 0x83, 0x02, 0xC0, 0xF1},
    };
    // The CRC is computed over everything except the last two bytes, and its low and high bytes
    // must equal those two bytes in that order.
    for (const Bytes& f : frames) {
        uint16_t crc = ModbusCrc16(f.data(), static_cast<uint8_t>(f.size() - 2));
        EXPECT_EQ(crc & 0xFF, f[f.size() - 2]);
        EXPECT_EQ(crc >> 8, f[f.size() - 1]);
    }
}

TEST(ModbusRtuCodec, EncodesRequests) {
    struct Case {
        const char* name;
        CommFrame request;
        int result;
        Bytes bytes;  // empty: nothing sent
        int32_t expectedReply;
    };
    // A single-register write with dataLength 3, and a read whose function code is changed to 16,
    // are both refused, so nothing is sent and no reply length is announced.
    CommFrame longWrite = MakeWriteRequest(5, 0x2001, 0x1234);
    longWrite.dataLength = 3;
    CommFrame otherFunction = MakeReadRequest(1, 0, 1);
    otherFunction.functionCode = 16;
    // The announced reply length for a read of N registers is 5 + 2N: station, function, byte
    // count, 2N data bytes and 2 CRC bytes. One register gives 7 and ten give 25. A write expects
    // its 8-byte echo.
    const Case cases[] = {
        {"read one at 0",
         MakeReadRequest(1, 0x0000, 1),
         kRtuSent,
         {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A},
         7},
        {"read ten", MakeReadRequest(2, 0x0180, 10), kRtuSent,
         WithCrc({0x02, 0x03, 0x01, 0x80, 0x00, 0x0A}), 25},
        {"write high byte first",
         MakeWriteRequest(5, 0x2001, 0x1234),
         kRtuSent,
         {0x05, 0x06, 0x20, 0x01, 0x12, 0x34, 0xDF, 0x39},
         8},
        {"write of 3 data bytes", longWrite, kRtuRefused, {}, -1},
        {"function 16", otherFunction, kRtuRefused, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        ModbusRtuCodec codec(line);
        EXPECT_EQ(codec.TransmitFrame(c.request), c.result);
        if (c.bytes.empty()) {
            EXPECT_TRUE(line.sent.empty());
        } else {
            ASSERT_EQ(line.sent.size(), 1u);
            EXPECT_EQ(line.sent[0], c.bytes);
        }
        EXPECT_EQ(line.expected, c.expectedReply);
    }
}

// Every reply is decoded after a read request for register 0x0102. Read replies and exceptions
// therefore report that register, while a write echo reports the register it carries.
TEST(ModbusRtuCodec, DecodesAndRejectsReplies) {
    struct Case {
        const char* name;
        Bytes reply;  // as received; empty: the driver delivers nothing
        int result;
        int32_t function = 0;
        uint16_t reg = 0;
        uint8_t dataLength = 0;
        std::vector<uint16_t> words = {};
    };
    // The byte count 20 is followed by the bytes 0 to 19, which pair high byte first into the
    // words 0x0001, 0x0203, and so on up to 0x1213.
    Bytes twentyBytes = {0x01, 0x03, 20};
    for (int i = 0; i < 20; ++i) twentyBytes.push_back(static_cast<uint8_t>(i));
    Bytes badCrc = WithCrc({0x01, 0x03, 0x02, 0x12, 0x34});
    // Flipping the lowest bit of the CRC high byte makes the CRC check fail while the frame keeps
    // a valid length.
    badCrc.back() ^= 1;
    const Case cases[] = {
        {"read reply", WithCrc({0x01, 0x03, 0x02, 0x12, 0x34}), kRtuOk, 3, 0x0102, 2, {0x1234}},
        {"read of ten",
         WithCrc(twentyBytes),
         kRtuOk,
         3,
         0x0102,
         20,
         {0x0001, 0x0203, 0x0405, 0x0607, 0x0809, 0x0A0B, 0x0C0D, 0x0E0F, 0x1011, 0x1213}},
        {"write echo",
         WithCrc({0x01, 0x06, 0x20, 0x01, 0xAB, 0xCD}),
         kRtuOk,
         6,
         0x2001,
         2,
         {0xABCD}},
        {"read exception", WithCrc({0x01, 0x83, 0x02}), kRtuOk, 131, 0x0102, 1},
        {"write exception", WithCrc({0x01, 0x86, 0x03}), kRtuOk, 134, 0x0102, 1},
        {"nothing delivered", {}, kRtuNothing},
        {"two bytes", {0x01, 0x03}, kRtuTooShort},
        {"26 bytes", Bytes(26, 0x01), kRtuTooLong},
        {"bad crc", badCrc, kRtuBadCrc},
        {"odd byte count", WithCrc({0x01, 0x03, 0x03, 0x12, 0x34, 0x56}), kRtuOddByteCount},
        {"function 4", WithCrc({0x01, 0x04, 0x02, 0x12, 0x34}), kRtuBadFunction},
        {"count larger than received", WithCrc({0x01, 0x03, 0x04, 0x12, 0x34}), kRtuBadLength},
        {"count smaller than received", WithCrc({0x01, 0x03, 0x02, 0x12, 0x34, 0x56, 0x78}),
         kRtuBadLength},
        {"count beyond the crc", WithCrc({0x01, 0x03, 0xFE}), kRtuBadLength},
        {"short write echo", WithCrc({0x01, 0x06, 0x20, 0x01}), kRtuBadLength},
        {"long exception", WithCrc({0x01, 0x83, 0x02, 0x00}), kRtuBadLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        ModbusRtuCodec codec(line);
        codec.TransmitFrame(MakeReadRequest(1, 0x0102, 1));  // the register replies refer to
        if (!c.reply.empty()) line.replies.push_back(c.reply);
        // Presetting the station to 99 proves that the station checked below is taken from the
        // reply.
        CommFrame f = ZeroFrame();
        f.macAddress = 99;
        ASSERT_EQ(codec.ReceiveFrame(f), c.result);
        if (c.result != kRtuOk) continue;
        EXPECT_EQ(f.macAddress, 1u);
        EXPECT_EQ(f.functionCode, c.function);
        EXPECT_EQ(f.RegisterAddress(), c.reg);
        EXPECT_EQ(f.dataLength, c.dataLength);
        EXPECT_EQ(f.registerCount, 0);
        for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(f.Word(i), c.words[i]) << i;
        // Function codes above 100 are exception replies, 0x83 = 131 and 0x86 = 134. Their single
        // data byte is the exception code from reply byte 2, which is why dataLength is 1.
        if (c.function > 100) {
            EXPECT_EQ(f.data[0], c.reply[2]);  // the exception code
        }
    }
}

// Each Receive consumes one queued reply. The first call rejects station 248, and the second
// decodes station 247, the highest one accepted.
TEST(ModbusRtuCodec, StationAbove247YieldsNoFrame) {
    ScriptedLine line;
    ModbusRtuCodec codec(line);
    line.replies.push_back(WithCrc({248, 0x03, 0x02, 0x12, 0x34}));
    line.replies.push_back(WithCrc({247, 0x03, 0x02, 0x12, 0x34}));
    CommFrame f = ZeroFrame();
    EXPECT_EQ(codec.ReceiveFrame(f), kRtuBadStation);
    EXPECT_EQ(codec.ReceiveFrame(f), kRtuOk);
}

// The reply to a request is the first position where a well-formed reply for it starts.
TEST(FindReply, SkipsWhatPrecedesTheReplyAndRefusesWhatAnswersSomethingElse) {
    const CommFrame read = MakeReadRequest(1, 0x0102, 1);
    const CommFrame write = MakeWriteRequest(1, 0x2001, 0xABCD);
    const Bytes readReply = WithCrc({0x01, 0x03, 0x02, 0x12, 0x34});
    // Builds a buffer with head placed in front of tail, used to put glitch bytes before a reply.
    auto after = [](Bytes head, const Bytes& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        const char* name;
        CommFrame request;
        Bytes bytes;
        bool found;
        size_t consumed = 0;
    };
    // consumed counts the skipped bytes plus the reply: 1 + 7 = 8, 3 + 7 = 10, and 1 + 5 = 6 for
    // the exception. A glitch byte equal to the station (0x01) must not stop the real reply from
    // being found one byte later.
    const Case cases[] = {
        {"clean read reply", read, readReply, true, 7},
        {"one glitch byte first", read, after({0x00}, readReply), true, 8},
        {"glitch that looks like the station", read, after({0x01}, readReply), true, 8},
        {"three glitch bytes", read, after({0xFF, 0x01, 0x03}, readReply), true, 10},
        {"reply cut short", read, Bytes(readReply.begin(), readReply.end() - 1), false},
        {"another station", read, WithCrc({0x02, 0x03, 0x02, 0x12, 0x34}), false},
        {"another count", read, WithCrc({0x01, 0x03, 0x04, 0x12, 0x34, 0, 0}), false},
        {"read exception", read, after({0x00}, WithCrc({0x01, 0x83, 0x02})), true, 6},
        {"write echo", write, WithCrc({0x01, 0x06, 0x20, 0x01, 0xAB, 0xCD}), true, 8},
        {"echo of another value", write, WithCrc({0x01, 0x06, 0x20, 0x01, 0xAB, 0xCE}), false},
        {"echo of another register", write, WithCrc({0x01, 0x06, 0x20, 0x02, 0xAB, 0xCD}), false},
        {"write exception", write, WithCrc({0x01, 0x86, 0x02}), true, 5},
        {"read reply to a write", write, readReply, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommFrame f = ZeroFrame();
        // Preset to 99 so the check shows that FindReply wrote the count.
        size_t consumed = 99;
        const int r = FindReply(c.bytes.data(), c.bytes.size(), c.request, f, &consumed);
        EXPECT_EQ(r == kRtuOk, c.found) << r;
        if (!c.found) continue;
        EXPECT_EQ(consumed, c.consumed);
        // Any reply FindReply accepts must also pass ReplyAnswersRequest for the same request.
        EXPECT_TRUE(ReplyAnswersRequest(c.request, f));
    }
}

TEST(ModbusRtuCodec, ReplyAfterAGlitchByteIsJoinedAcrossReceptions) {
    ScriptedLine line;
    ModbusRtuCodec codec(line);
    const CommFrame read = MakeReadRequest(1, 0x0102, 1);
    codec.TransmitFrame(read);
    // The driver completes at the expected length: the glitch byte and all but the last
    // byte of the reply, then the last byte after the silence.
    Bytes reply = WithCrc({0x01, 0x03, 0x02, 0x12, 0x34});
    // The first reception holds the glitch byte and the first six of the seven reply bytes. The
    // first ReceiveReply finds no complete reply, and the second joins the kept bytes with the
    // last byte.
    Bytes first{0x00};
    first.insert(first.end(), reply.begin(), reply.end() - 1);
    line.replies.push_back(first);
    line.replies.push_back({reply.back()});
    CommFrame f = ZeroFrame();
    EXPECT_NE(codec.ReceiveReply(read, f), kRtuOk);
    ASSERT_EQ(codec.ReceiveReply(read, f), kRtuOk);
    EXPECT_EQ(f.Word(0), 0x1234);
    EXPECT_EQ(f.RegisterAddress(), 0x0102);
    // What arrived for this request is no reply to the next one.
    line.replies.push_back({0x00});
    // A new TransmitFrame begins a new request, so the lone 0x00 queued before it cannot complete
    // a reply.
    codec.TransmitFrame(read);
    EXPECT_NE(codec.ReceiveReply(read, f), kRtuOk);
}

}  // namespace
}  // namespace zmt
