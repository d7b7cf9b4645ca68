/*
 * Converts between frames and 64-byte USB packets. EncodeUsbRequest builds an RTU read of one
 * register or an RTU write of one register and wraps it. DecodeUsbAnswer checks the start byte,
 * the length, the end byte and the CRC before it looks at the function byte, and sets reply to a
 * filled frame only when it returns kUsbOk. Read and exception answers carry no register, so they
 * take theirs from lastRequest. UsbReplyAnswers adds the one-register limit to the common matching
 * rule.
 */
#include "comm/UsbCodec.h"

#include <cstring>

#include "comm/ModbusRtu.h"

namespace zmt {

namespace {
constexpr int kRtuExceptionLength = 5;  // station, function, code, CRC
constexpr int kRtuWriteLength = 8;      // station, 6, register, value, CRC
constexpr int kRtuReadOverhead = 5;     // station, 3, byte count, CRC
}  // namespace

int EncodeUsbRequest(const CommFrame& request, uint8_t (&packet)[kUsbPacketBytes]) {
    uint8_t rtu[kUsbRequestRtuLength] = {};
    // Only the low byte of the station goes out; station 0x105 becomes 0x05.
    rtu[0] = static_cast<uint8_t>(request.macAddress & 0xFF);
    rtu[2] = static_cast<uint8_t>(request.registerAddrHigh);
    rtu[3] = static_cast<uint8_t>(request.registerAddrLow);
    if (request.functionCode == kFuncRead) {
        rtu[1] = 0x03;
        rtu[4] = 0x00;  // always one register
        rtu[5] = 0x01;
    } else if (request.functionCode == kFuncWrite) {
        rtu[1] = 0x06;
        // The frame holds the value low byte first, so data[0] = 0x34 and data[1] = 0x12 go out as
        // 0x12, 0x34.
        rtu[4] = request.data[1];
        rtu[5] = request.data[0];
    } else {
        return kUsbRefused;
    }
    // The CRC covers the first six RTU bytes and is appended low byte first.
    const uint16_t crc = ModbusCrc16(rtu, 6);
    rtu[6] = static_cast<uint8_t>(crc & 0xFF);
    rtu[7] = static_cast<uint8_t>(crc >> 8);
    // The packet is cleared only after the function is accepted, so a refused request leaves it
    // untouched.
    std::memset(packet, 0, sizeof packet);
    packet[0] = kUsbStartByte;
    packet[1] = kUsbRequestRtuLength;
    std::memcpy(packet + 2, rtu, sizeof rtu);
    packet[2 + kUsbRequestRtuLength] = kUsbEndByte;
    return kUsbOk;
}

int DecodeUsbAnswer(const uint8_t (&packet)[kUsbPacketBytes], const CommFrame& lastRequest,
                    CommFrame& reply) {
    reply = ZeroFrame();
    // 1. The frame around the RTU bytes: start byte, a length that keeps the end byte
    //    inside the packet, the end byte.
    if (packet[0] != kUsbStartByte) return kUsbBadStart;
    const int length = packet[1];
    // A length of 61 puts the end byte at index 63, the packet's last byte, while 62 would put it
    // past the end. The lower bound of 5 is the shortest answer, an exception.
    if (length >= kUsbMaxRtuLength || length < kRtuExceptionLength) return kUsbBadLength;
    if (packet[2 + length] != kUsbEndByte) return kUsbNoEnd;
    // 2. The CRC over the RTU bytes before it.
    const uint8_t* rtu = packet + 2;
    // The CRC covers all RTU bytes but the last two, which hold it low byte first.
    const uint16_t crc = ModbusCrc16(rtu, static_cast<uint8_t>(length - 2));
    if (crc != (rtu[length - 2] | rtu[length - 1] << 8)) return kUsbBadCrc;
    // 3. By the function byte; each kind has its own length.
    CommFrame f = ZeroFrame();
    f.macAddress = rtu[0];
    switch (rtu[1]) {
        case 0x03: {
            const int count = rtu[2];
            if (count % 2 != 0) return kUsbOddByteCount;
            // A byte count of 4 needs a length of 9; the count must also fit the frame's data.
            if (count + kRtuReadOverhead != length || count > static_cast<int>(kFrameDataBytes))
                return kUsbBadLength;
            f.functionCode = kFuncRead;
            f.registerAddrHigh = lastRequest.registerAddrHigh & 0xFF;
            f.registerAddrLow = lastRequest.registerAddrLow & 0xFF;
            f.registerCount = static_cast<uint8_t>(count / 2);
            f.dataLength = static_cast<uint8_t>(count);
            for (int i = 0; i < count / 2; ++i)
                f.SetWord(static_cast<size_t>(i),
                          static_cast<uint16_t>(rtu[3 + 2 * i] << 8 | rtu[4 + 2 * i]));
            break;
        }
        case 0x06:
            if (length != kRtuWriteLength) return kUsbBadLength;
            f.functionCode = kFuncWrite;
            f.registerAddrHigh = rtu[2];
            f.registerAddrLow = rtu[3];
            f.registerCount = 1;
            f.dataLength = 2;
            // Stored low byte first, as in a write request.
            f.data[0] = rtu[5];
            f.data[1] = rtu[4];
            break;
        case 0x83:
        case 0x86:
            if (length != kRtuExceptionLength) return kUsbBadLength;
            f.functionCode = rtu[1] == 0x83 ? kFuncReadException : kFuncWriteException;
            f.registerAddrHigh = lastRequest.registerAddrHigh & 0xFF;
            f.registerAddrLow = lastRequest.registerAddrLow & 0xFF;
            f.dataLength = 1;
            f.data[0] = rtu[2];
            break;
        default:
            return kUsbBadFunction;
    }
    reply = f;
    return kUsbOk;
}

bool UsbReplyAnswers(const CommFrame& request, const CommFrame& reply) {
    // The packet asked for one register, whatever the request's count.
    if (reply.functionCode == kFuncRead && reply.dataLength != 2) return false;
    return ReplyAnswersRequest(request, reply);
}

}  // namespace zmt
