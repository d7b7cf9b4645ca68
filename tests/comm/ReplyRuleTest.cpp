// One rule for every medium: an answer as it arrives on RS-485 (RTU bytes), CAN (an answer
// frame) and USB (an answer packet) is decoded by that medium's codec and taken as the reply
// to a request only when it is that request's answer: the same station and function, the
// registers asked for, and for a write the echo of the same register and the same value.
// A write counts as done only when the drive confirms both.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comm/CanCodec.h"
#include "comm/ModbusRtu.h"
#include "comm/UsbCodec.h"

namespace zmt {
namespace {

// An answer as a drive sends it, before any medium wraps it.
struct Answer {
    enum class Kind { Read, WriteEcho, ReadException, WriteException } kind;
    uint8_t station;
    uint16_t reg = 0;                   // the register a CAN read answer or a write echo names
    std::vector<uint16_t> values = {};  // read: the register values; echo: the value
};

// What a medium does with a case: takes the answer as the reply, refuses it, or cannot
// carry such an answer at all (an RTU read reply names no register; a CAN answer carries
// one register; a CAN error answer names no function).
enum Taken { kNo, kYes, kNotCarried };

std::vector<uint8_t> WithCrc(std::vector<uint8_t> b) {
    const uint16_t crc = ModbusCrc16(b.data(), static_cast<uint8_t>(b.size()));
    b.push_back(static_cast<uint8_t>(crc & 0xFF));
    b.push_back(static_cast<uint8_t>(crc >> 8));
    return b;
}

std::vector<uint8_t> RtuBytes(const Answer& a) {
    switch (a.kind) {
        case Answer::Kind::Read: {
            std::vector<uint8_t> b{a.station, 0x03, static_cast<uint8_t>(2 * a.values.size())};
            for (uint16_t v : a.values) {
                b.push_back(static_cast<uint8_t>(v >> 8));
                b.push_back(static_cast<uint8_t>(v & 0xFF));
            }
            return WithCrc(b);
        }
        case Answer::Kind::WriteEcho:
            return WithCrc({a.station, 0x06, static_cast<uint8_t>(a.reg >> 8),
                            static_cast<uint8_t>(a.reg & 0xFF),
                            static_cast<uint8_t>(a.values[0] >> 8),
                            static_cast<uint8_t>(a.values[0] & 0xFF)});
        case Answer::Kind::ReadException:
            return WithCrc({a.station, 0x83, 0x02});
        case Answer::Kind::WriteException:
            return WithCrc({a.station, 0x86, 0x02});
    }
    return {};
}

bool TakenByRtu(const CommFrame& request, const Answer& a) {
    const std::vector<uint8_t> bytes = RtuBytes(a);
    CommFrame reply = ZeroFrame();
    return FindReply(bytes.data(), bytes.size(), request, reply) == kRtuOk;
}

bool TakenByUsb(const CommFrame& request, const Answer& a) {
    const std::vector<uint8_t> rtu = RtuBytes(a);
    uint8_t packet[kUsbPacketBytes] = {};
    packet[0] = kUsbStartByte;
    packet[1] = static_cast<uint8_t>(rtu.size());
    std::memcpy(packet + 2, rtu.data(), rtu.size());
    packet[2 + rtu.size()] = kUsbEndByte;
    CommFrame reply = ZeroFrame();
    return DecodeUsbAnswer(packet, request, reply) == kUsbOk && UsbReplyAnswers(request, reply);
}

bool TakenByCan(const CommFrame& request, const Answer& a) {
    VCI_CAN_OBJ frame{};
    frame.ExternFlag = 1;
    frame.DataLen = kCanDataLength;
    uint32_t service = kCanServiceError;
    if (a.kind == Answer::Kind::Read) service = kCanServiceRead;
    if (a.kind == Answer::Kind::WriteEcho) service = kCanServiceWrite;
    frame.ID = 0x11000000u | (service << 16) | 0xFF00u | a.station;
    const uint16_t value = a.values.empty() ? 0 : a.values[0];
    frame.Data[0] = static_cast<uint8_t>(value >> 8);
    frame.Data[1] = static_cast<uint8_t>(value & 0xFF);
    frame.Data[2] = static_cast<uint8_t>(a.reg >> 8);
    frame.Data[3] = static_cast<uint8_t>(a.reg & 0xFF);
    CommFrame reply = ZeroFrame();
    return DecodeCanAnswer(frame, request, reply) == kCanOk && CanReplyAnswers(request, reply);
}

TEST(ReplyRuleTest, EveryMediumTakesOnlyTheAnswerOfTheRequest) {
    using K = Answer::Kind;
    const CommFrame read = MakeReadRequest(7, 0x0102, 1);
    const CommFrame readTwo = MakeReadRequest(7, 0x0102, 2);
    const CommFrame write = MakeWriteRequest(7, 0x2001, 0xABCD);
    struct Case {
        const char* what;
        CommFrame request;
        Answer answer;
        Taken rtu, can, usb;
    };
    const Case cases[] = {
        // The answers that are the request's.
        {"read answer", read, {K::Read, 7, 0x0102, {0x1234}}, kYes, kYes, kYes},
        {"read exception", read, {K::ReadException, 7}, kYes, kYes, kYes},
        {"write echo of the register and value",
         write,
         {K::WriteEcho, 7, 0x2001, {0xABCD}},
         kYes,
         kYes,
         kYes},
        {"write exception", write, {K::WriteException, 7}, kYes, kYes, kYes},
        // Another station.
        {"read answer of another station", read, {K::Read, 8, 0x0102, {0x1234}}, kNo, kNo, kNo},
        {"write echo of another station",
         write,
         {K::WriteEcho, 8, 0x2001, {0xABCD}},
         kNo,
         kNo,
         kNo},
        {"read exception of another station", read, {K::ReadException, 8}, kNo, kNo, kNo},
        // Another function.
        {"write echo to a read", read, {K::WriteEcho, 7, 0x0102, {0x1234}}, kNo, kNo, kNo},
        {"read answer to a write", write, {K::Read, 7, 0x2001, {0xABCD}}, kNo, kNo, kNo},
        {"write exception to a read", read, {K::WriteException, 7}, kNo, kNotCarried, kNo},
        {"read exception to a write", write, {K::ReadException, 7}, kNo, kNotCarried, kNo},
        // Another register.
        {"read answer of another register",
         read,
         {K::Read, 7, 0x0103, {0x1234}},
         kNotCarried,
         kNo,
         kNotCarried},
        {"write echo of another register",
         write,
         {K::WriteEcho, 7, 0x2002, {0xABCD}},
         kNo,
         kNo,
         kNo},
        // Another count.
        {"one register for a read of two", readTwo, {K::Read, 7, 0x0102, {0x1234}}, kNo, kNo, kNo},
        {"two registers for a read of one",
         read,
         {K::Read, 7, 0x0102, {0x1234, 0x5678}},
         kNo,
         kNotCarried,
         kNo},
        {"two registers for a read of two",
         readTwo,
         {K::Read, 7, 0x0102, {0x1234, 0x5678}},
         kYes,
         kNotCarried,
         kNo},
        // Another value: the write did not happen as asked.
        {"write echo of another value", write, {K::WriteEcho, 7, 0x2001, {0xABCE}}, kNo, kNo, kNo},
        {"write echo of the value's bytes exchanged",
         write,
         {K::WriteEcho, 7, 0x2001, {0xCDAB}},
         kNo,
         kNo,
         kNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rtu != kNotCarried) {
            EXPECT_EQ(TakenByRtu(c.request, c.answer), c.rtu == kYes) << "RTU";
        }
        if (c.can != kNotCarried) {
            EXPECT_EQ(TakenByCan(c.request, c.answer), c.can == kYes) << "CAN";
        }
        if (c.usb != kNotCarried) {
            EXPECT_EQ(TakenByUsb(c.request, c.answer), c.usb == kYes) << "USB";
        }
    }
}

}  // namespace
}  // namespace zmt
