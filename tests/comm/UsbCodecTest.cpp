// The USB codec: requests to 64-byte packets, answer packets to reply frames, and the
// packets that yield no frame.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "comm/ModbusRtu.h"
#include "comm/UsbCodec.h"

namespace zmt {
namespace {

// An answer packet around `rtu` (the CRC appended unless `withCrc` is false); `end` is the
// byte after the RTU bytes.
void Packet(uint8_t (&packet)[kUsbPacketBytes], std::vector<uint8_t> rtu, bool withCrc = true,
            uint8_t end = kUsbEndByte) {
    // The CRC goes in low byte first, the order the encode test expects at bytes 8 and 9.
    if (withCrc) {
        const uint16_t crc = ModbusCrc16(rtu.data(), static_cast<uint8_t>(rtu.size()));
        rtu.push_back(static_cast<uint8_t>(crc & 0xFF));
        rtu.push_back(static_cast<uint8_t>(crc >> 8));
    }
    // The packet is zeroed first so bytes past the end byte are known. L in byte 1 counts the RTU
    // bytes plus the CRC: {2, 3, 2, 0x12, 0x34} with its CRC gives L = 7.
    std::memset(packet, 0, kUsbPacketBytes);
    packet[0] = kUsbStartByte;
    packet[1] = static_cast<uint8_t>(rtu.size());
    std::memcpy(packet + 2, rtu.data(), rtu.size());
    // The end byte sits at index 2 + L. Passing another `end` builds a packet without its end
    // marker.
    packet[2 + rtu.size()] = end;
}

TEST(UsbCodecTest, RequestsWrapOneRtuRequest) {
    struct Case {
        const char* what;
        CommFrame request;
        std::vector<uint8_t> rtu;  // without the CRC
    };
    CommFrame wide = MakeWriteRequest(5, 0x2001, 0x1234);
    // A data length of 6 on a write still encodes to the same bytes as the plain write case below.
    wide.dataLength = 6;  // not examined
    const Case cases[] = {
        {"read of 0x0010 at station 2", MakeReadRequest(2, 0x0010, 1), {2, 3, 0x00, 0x10, 0, 1}},
        {"a read asks for one register, whatever its count",
         MakeReadRequest(7, 0x0180, 10),
         {7, 3, 0x01, 0x80, 0, 1}},
        {"write, value high byte first",
         MakeWriteRequest(5, 0x2001, 0x1234),
         {5, 6, 0x20, 0x01, 0x12, 0x34}},
        {"a write's data length is not examined", wide, {5, 6, 0x20, 0x01, 0x12, 0x34}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t packet[kUsbPacketBytes];
        // The 0xCC fill shows that the encoder writes zeros through all 64 bytes, not just the RTU
        // part.
        std::memset(packet, 0xCC, sizeof packet);
        ASSERT_EQ(EncodeUsbRequest(c.request, packet), kUsbOk);
        // The CRC covers the 6 RTU bytes, so L = 6 + 2 = 8 and the end byte lands at index 2 + 8 =
        // 10.
        const uint16_t crc = ModbusCrc16(c.rtu.data(), 6);
        std::vector<uint8_t> expected(kUsbPacketBytes, 0);  // zeros to 64 bytes
        expected[0] = 0x55;
        expected[1] = 8;
        for (size_t i = 0; i < 6; ++i) expected[2 + i] = c.rtu[i];
        expected[8] = static_cast<uint8_t>(crc & 0xFF);
        expected[9] = static_cast<uint8_t>(crc >> 8);
        expected[10] = 0xAA;
        EXPECT_EQ(std::vector<uint8_t>(packet, packet + kUsbPacketBytes), expected);
    }
    // The first case byte for byte, CRC included.
    uint8_t packet[kUsbPacketBytes];
    EncodeUsbRequest(MakeReadRequest(2, 0x0010, 1), packet);
    // Start byte, L, the six RTU bytes, the CRC low then high, and the end byte.
    const uint8_t head[] = {0x55, 0x08, 0x02, 0x03, 0x00, 0x10, 0x00, 0x01, 0x85, 0xFC, 0xAA};
    EXPECT_EQ(0, std::memcmp(packet, head, sizeof head));

    // Only read and write requests are encoded; function 16 is refused before any byte is written.
    CommFrame other = MakeReadRequest(1, 0, 1);
    other.functionCode = 16;
    std::memset(packet, 0xCC, sizeof packet);
    EXPECT_EQ(EncodeUsbRequest(other, packet), kUsbRefused);
    EXPECT_EQ(packet[0], 0xCC);  // untouched
}

TEST(UsbCodecTest, AnswersBecomeReplyFrames) {
    const CommFrame lastRead = MakeReadRequest(2, 0x0010, 1);
    const CommFrame lastWrite = MakeWriteRequest(2, 0x2001, 0x1234);
    uint8_t p[kUsbPacketBytes];

    // 55 07 02 03 02 12 34 CRC AA: station 2, function 3, 0x1234, register of the request.
    Packet(p, {2, 3, 2, 0x12, 0x34});
    // A read answer carries no register, so the decoded frame takes 0x0010 from the request passed
    // in.
    CommFrame f;
    ASSERT_EQ(DecodeUsbAnswer(p, lastRead, f), kUsbOk);
    EXPECT_EQ(p[1], 7);
    EXPECT_EQ(f.macAddress, 2u);
    EXPECT_EQ(f.functionCode, kFuncRead);
    EXPECT_EQ(f.dataLength, 2);
    EXPECT_EQ(f.Word(0), 0x1234);
    EXPECT_EQ(f.RegisterAddress(), 0x0010);
    EXPECT_TRUE(UsbReplyAnswers(lastRead, f));
    // The same reply does not answer a request to station 3, so matching checks the station.
    EXPECT_FALSE(UsbReplyAnswers(MakeReadRequest(3, 0x0010, 1), f));  // another station

    // The write echo carries its register and value.
    Packet(p, {2, 6, 0x20, 0x01, 0x12, 0x34});
    // Decoded against the read request, the write echo still yields a write frame with its own
    // register 0x2001.
    ASSERT_EQ(DecodeUsbAnswer(p, lastRead, f), kUsbOk);
    EXPECT_EQ(f.functionCode, kFuncWrite);
    EXPECT_EQ(f.RegisterAddress(), 0x2001);
    EXPECT_EQ(f.Word(0), 0x1234);
    EXPECT_TRUE(UsbReplyAnswers(lastWrite, f));
    // Matching a write also compares the echoed value: 0x1235 against 0x1234 fails.
    EXPECT_FALSE(UsbReplyAnswers(MakeWriteRequest(2, 0x2001, 0x1235), f));  // another value

    // An exception is the exception reply of the request it answers.
    struct Exception {
        uint8_t function;
        // A reference is enough here because lastRead and lastWrite outlive the loop.
        const CommFrame& request;
        int32_t code;
    };
    for (const Exception& e : {Exception{0x83, lastRead, kFuncReadException},
                               Exception{0x86, lastWrite, kFuncWriteException}}) {
        SCOPED_TRACE(e.function);
        // Function 0x83 or 0x86 with one byte, 2, decodes to the exception frame: one data byte,
        // with the register taken from the request.
        Packet(p, {2, e.function, 2});
        ASSERT_EQ(DecodeUsbAnswer(p, e.request, f), kUsbOk);
        EXPECT_EQ(f.functionCode, e.code);
        EXPECT_EQ(f.dataLength, 1);
        EXPECT_EQ(f.data[0], 2);
        EXPECT_EQ(f.RegisterAddress(), e.request.RegisterAddress());
        EXPECT_TRUE(UsbReplyAnswers(e.request, f));
    }

    // Any station byte is taken, as the link accepts it.
    Packet(p, {250, 3, 2, 0, 1});
    // Station 250 is kept as is; the decoder does not limit the station byte.
    ASSERT_EQ(DecodeUsbAnswer(p, lastRead, f), kUsbOk);
    EXPECT_EQ(f.macAddress, 250u);
}

TEST(UsbCodecTest, DamagedAnswersYieldNoFrame) {
    const CommFrame last = MakeReadRequest(2, 0x0010, 1);
    struct Case {
        const char* what;
        // The cases are captureless lambdas, so they convert to this plain function pointer.
        void (*make)(uint8_t (&)[kUsbPacketBytes]);
        int result;
    };
    const Case cases[] = {
        {"first byte not 0x55",
         [](uint8_t(&p)[kUsbPacketBytes]) {
             Packet(p, {2, 3, 2, 0x12, 0x34});
             p[0] = 0x54;
         },
         kUsbBadStart},
        {"L = 62 (the end byte would lie past the packet)",
         [](uint8_t(&p)[kUsbPacketBytes]) {
             Packet(p, {2, 3, 2, 0x12, 0x34});
             // With L = 62 the end byte would sit at index 64, one past the last byte, 63.
             p[1] = 62;
         },
         kUsbBadLength},
        {"L = 255",
         [](uint8_t(&p)[kUsbPacketBytes]) {
             Packet(p, {2, 3, 2, 0x12, 0x34});
             p[1] = 255;
         },
         kUsbBadLength},
        {"L too short for any answer",
         [](uint8_t(&p)[kUsbPacketBytes]) {
             // {2, 3} plus the CRC gives L = 4, which has no room for a byte count or data.
             Packet(p, {2, 3});
         },
         kUsbBadLength},
        {"no 0xAA after the RTU bytes",
         [](uint8_t(&p)[kUsbPacketBytes]) {
             Packet(p, {2, 3, 2, 0x12, 0x34}, true, 0x00);
         },
         kUsbNoEnd},
        {"bad CRC",
         [](uint8_t(&p)[kUsbPacketBytes]) {
             Packet(p, {2, 3, 2, 0x12, 0x34});
             // The RTU bytes occupy 2..6, so index 8 is the CRC high byte; one bit is flipped.
             p[2 + 6] ^= 0x01;
         },
         kUsbBadCrc},
        {"odd byte count",
         [](uint8_t(&p)[kUsbPacketBytes]) {
             // A byte count of 3 cannot hold whole 16-bit registers.
             Packet(p, {2, 3, 3, 1, 2, 3});
         },
         kUsbOddByteCount},
        {"byte count beyond the RTU bytes",
         [](uint8_t(&p)[kUsbPacketBytes]) {
             // The byte count says 20, but only two data bytes follow it.
             Packet(p, {2, 3, 20, 0x12, 0x34});
         },
         kUsbBadLength},
        {"more registers than a frame holds",
         [](uint8_t(&p)[kUsbPacketBytes]) {
             // 22 bytes are 11 registers. L = 3 + 22 + 2 = 27 fits the packet, so the refusal
             // comes from the frame's capacity.
             std::vector<uint8_t> rtu{2, 3, 22};
             rtu.resize(3 + 22, 0x11);
             Packet(p, rtu);
         },
         kUsbBadLength},
        {"write echo of the wrong length",
         [](uint8_t(&p)[kUsbPacketBytes]) {
             // A write echo needs six RTU bytes; this one has five.
             Packet(p, {2, 6, 0x20, 0x01, 0x12});
         },
         kUsbBadLength},
        {"unknown function",
         [](uint8_t(&p)[kUsbPacketBytes]) {
             // Function 4 is neither a read, a write nor their exceptions.
             Packet(p, {2, 4, 2, 0, 1});
         },
         kUsbBadFunction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t p[kUsbPacketBytes];
        c.make(p);
        // Filling f with a nonzero function first makes the clearing checked below visible.
        CommFrame f = MakeReadRequest(9, 9, 9);
        EXPECT_EQ(DecodeUsbAnswer(p, last, f), c.result);
        EXPECT_EQ(f.functionCode, 0);  // cleared: no frame
    }
    // L = 61 is the longest the packet holds: the end byte is its last byte.
    uint8_t p[kUsbPacketBytes] = {};
    p[0] = kUsbStartByte;
    p[1] = 61;
    p[63] = kUsbEndByte;
    CommFrame f;
    EXPECT_NE(DecodeUsbAnswer(p, last, f), kUsbBadLength);
}

}  // namespace
}  // namespace zmt
