#include "comm/ModbusRtu.h"

#include <cstring>

#include "drivers/serial/SerialDriver.h"

namespace zmt {

uint16_t ModbusCrc16(const uint8_t* bytes, uint8_t length) {
    uint16_t crc = 0xFFFF;
    for (uint8_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool out = crc & 1;
            crc >>= 1;
            if (out) crc ^= 0xA001;
        }
    }
    return crc;
}

void QrwTransport::EvaluateReplyCount(int32_t bytes) {
    QRW_EvaluatePortReplyCount(*port_, bytes);
}

int QrwTransport::Transmit(const uint8_t* bytes, uint32_t length) {
    QRW_Buffer buffer{const_cast<uint8_t*>(bytes), length};
    return QRW_Transmit(*port_, &buffer, 1);
}

int QrwTransport::Receive(uint8_t* buffer, uint32_t* length) {
    QRW_Buffer desc{buffer, *length};
    int32_t count = 0;
    int r = QRW_Receive(*port_, &desc, &count);
    if (r != 1 || count == 0) return 0;
    *length = desc.length;
    return 1;
}

int QrwTransport::WaitReceive(std::chrono::microseconds maxWait) {
    return QRW_WaitReceiveUs(*port_, maxWait.count());
}

int64_t QrwTransport::CharTimeNs() const {
    int64_t c = 0;
    QRW_PortLineTiming(*port_, &c, nullptr);
    return c;
}

int64_t QrwTransport::FrameSilenceNs() const {
    int64_t s = 0;
    QRW_PortLineTiming(*port_, nullptr, &s);
    return s;
}

bool QrwTransport::BytesWaiting() {
    return QRW_PendingBytes(*port_) > 0;
}

std::string QrwTransport::Lost() {
    if (QRW_PortLost(*port_) != 1) return {};
    return "COM" + std::to_string(*port_) + " (" + QRW_DevicePath(*port_) +
           ") went away: the adapter was unplugged or the far end of the line closed";
}

bool ReplyAnswersRequest(const CommFrame& request, const CommFrame& reply) {
    if ((reply.macAddress & 0xFF) != (request.macAddress & 0xFF)) return false;
    if (request.functionCode == kFuncRead) {
        if (reply.functionCode == kFuncReadException) return true;
        return reply.functionCode == kFuncRead && reply.dataLength == 2 * request.registerCount;
    }
    if (request.functionCode == kFuncWrite) {
        if (reply.functionCode == kFuncWriteException) return true;
        // An echo of another register or another value is no confirmation of this write.
        return reply.functionCode == kFuncWrite &&
               reply.RegisterAddress() == request.RegisterAddress() &&
               reply.Word(0) == request.Word(0);
    }
    return false;
}

namespace {
// The length a reply to `request` with function byte `function` has, or 0 when that
// function cannot answer it.
size_t ReplyLengthFor(const CommFrame& request, uint8_t function) {
    if (request.functionCode == kFuncRead) {
        if (function == 0x03) return 2 * static_cast<size_t>(request.registerCount) + 5;
        if (function == 0x83) return 5;
    } else if (request.functionCode == kFuncWrite) {
        if (function == 0x06) return 8;
        if (function == 0x86) return 5;
    }
    return 0;
}
}  // namespace

int FindReply(const uint8_t* bytes, size_t length, const CommFrame& request, CommFrame& reply,
              size_t* consumed) {
    if (consumed) *consumed = 0;
    if (!bytes || length == 0) return kRtuNothing;
    // A codec that only knows the request's register, for the replies that do not repeat it.
    struct Decoder : SerialTransport {
        void EvaluateReplyCount(int32_t) override {}
        int Transmit(const uint8_t*, uint32_t) override { return 1; }
        int Receive(uint8_t*, uint32_t*) override { return 0; }
        int WaitReceive(std::chrono::microseconds) override { return 0; }
    } none;
    ModbusRtuCodec codec(none);
    codec.SetLastRegister(request);
    const uint8_t station = static_cast<uint8_t>(request.macAddress & 0xFF);
    for (size_t at = 0; at + kRtuMinReply <= length; ++at) {
        if (bytes[at] != station) continue;
        const size_t n = ReplyLengthFor(request, bytes[at + 1]);
        if (n == 0 || at + n > length) continue;
        CommFrame candidate = ZeroFrame();
        if (codec.DecodeReply(bytes + at, n, candidate) != kRtuOk) continue;
        if (!ReplyAnswersRequest(request, candidate)) continue;
        reply = candidate;
        if (consumed) *consumed = at + n;
        return kRtuOk;
    }
    // Nothing answers the request: say what the bytes from the first one are.
    CommFrame ignored = ZeroFrame();
    const int r = codec.DecodeReply(bytes, length, ignored);
    return r == kRtuOk ? kRtuBadLength : r;
}

int ModbusRtuCodec::TransmitFrame(const CommFrame& request) {
    // 1. The request's head.
    uint8_t out[kRtuRequestBytes] = {};
    out[0] = static_cast<uint8_t>(request.macAddress & 0xFF);
    out[1] = static_cast<uint8_t>(request.functionCode & 0xFF);
    out[2] = static_cast<uint8_t>(request.registerAddrHigh & 0xFF);
    out[3] = static_cast<uint8_t>(request.registerAddrLow & 0xFF);
    // 2. Read and exception replies do not repeat the register address. What arrived for
    //    an earlier request is no reply to this one.
    SetLastRegister(request);
    receivedLength_ = 0;
    skippedLength_ = 0;
    unexamined_ = false;
    int32_t expected = 0;
    if (request.functionCode == kFuncRead) {
        // 3. Read: register count, reply of 2 * count + 5 bytes.
        out[4] = 0;
        out[5] = request.registerCount;
        expected = 2 * request.registerCount + 5;
    } else if (request.functionCode == kFuncWrite) {
        // 4. Write: the value high byte first; the echo has 8 bytes.
        if (request.dataLength > 2) return kRtuRefused;
        out[4] = request.data[1];
        out[5] = request.data[0];
        expected = 8;
    } else {
        return kRtuRefused;  // the services only ever ask for 3 and 6
    }
    const uint16_t crc = ModbusCrc16(out, 6);
    out[6] = static_cast<uint8_t>(crc & 0xFF);
    out[7] = static_cast<uint8_t>(crc >> 8);
    transport_.EvaluateReplyCount(expected);
    // 5. Send; the result is not examined.
    if (trace_) trace_(TraceDirection::Sent, out, sizeof out);
    transport_.Transmit(out, sizeof out);
    return kRtuSent;
}

int ModbusRtuCodec::ReceiveFrame(CommFrame& reply) {
    uint8_t buffer[kRtuReceiveBuffer];
    uint32_t length = sizeof buffer;
    if (transport_.Receive(buffer, &length) != 1 || length == 0) return kRtuNothing;
    if (length > sizeof buffer) length = sizeof buffer;
    if (trace_) trace_(TraceDirection::Received, buffer, length);
    return DecodeReply(buffer, length, reply);
}

int ModbusRtuCodec::ReceiveReply(const CommFrame& request, CommFrame& reply) {
    uint8_t buffer[kRtuReceiveBuffer];
    uint32_t length = sizeof buffer;
    if (transport_.Receive(buffer, &length) != 1 || length == 0) {
        if (!unexamined_) return kRtuNothing;
        unexamined_ = false;  // what came after the last reply, looked at now
    } else {
        if (length > sizeof buffer) length = sizeof buffer;
        if (trace_) trace_(TraceDirection::Received, buffer, length);
        // Keep the newest bytes when more arrived than any reply can need.
        if (receivedLength_ + length > sizeof received_) {
            const size_t drop = receivedLength_ + length - sizeof received_;
            std::memmove(received_, received_ + drop, receivedLength_ - drop);
            receivedLength_ -= drop;
        }
        std::memcpy(received_ + receivedLength_, buffer, length);
        receivedLength_ += length;
    }
    size_t consumed = 0;
    const int r = FindReply(received_, receivedLength_, request, reply, &consumed);
    if (r == kRtuOk) {
        // What came before the reply is kept aside for Holds.
        skippedLength_ = consumed - ReplyBytes(reply);
        std::memcpy(skipped_, received_, skippedLength_);
        // What came after the reply is kept: it may be a second answer.
        std::memmove(received_, received_ + consumed, receivedLength_ - consumed);
        receivedLength_ -= consumed;
        unexamined_ = receivedLength_ > 0;
    }
    return r;
}

size_t ModbusRtuCodec::ReplyBytes(const CommFrame& reply) {
    switch (reply.functionCode) {
        case kFuncRead:
            return 5 + static_cast<size_t>(reply.dataLength);
        case kFuncWrite:
            return 8;
        default:
            return 5;
    }
}

int ModbusRtuCodec::DecodeReply(const uint8_t* bytes, size_t length, CommFrame& reply) const {
    // 2. Length limits.
    if (length > kRtuMaxReply) return kRtuTooLong;
    if (length < kRtuMinReply) return kRtuTooShort;
    // 3. CRC over all but the last two bytes, which hold it low byte first.
    const uint16_t crc = ModbusCrc16(bytes, static_cast<uint8_t>(length - 2));
    const uint16_t sent = static_cast<uint16_t>(bytes[length - 2] | (bytes[length - 1] << 8));
    if (crc != sent) return kRtuBadCrc;
    // 4. Station.
    reply = ZeroFrame();
    reply.macAddress = bytes[0];
    if (reply.macAddress > kRtuMaxStation) return kRtuBadStation;  // the link tells the user
    // 5. By function. Every field read lies within the received bytes and every byte
    // written within the frame: the lengths are checked against the reply's kind first.
    const size_t payload = length - 2;  // bytes before the CRC
    reply.functionCode = bytes[1];
    switch (bytes[1]) {
        case 0x03: {
            const size_t n = bytes[2];
            if (n % 2) return kRtuOddByteCount;
            if (n + 3 != payload || n > kFrameDataBytes) return kRtuBadLength;
            reply.registerAddrHigh = lastRegisterHigh_;
            reply.registerAddrLow = lastRegisterLow_;
            for (size_t i = 0; i < n / 2; ++i)
                reply.SetWord(i, static_cast<uint16_t>(bytes[3 + 2 * i] * 256 + bytes[4 + 2 * i]));
            reply.dataLength = static_cast<uint8_t>(n);
            return kRtuOk;
        }
        case 0x06:
            if (payload != 6) return kRtuBadLength;
            reply.registerAddrHigh = bytes[2];
            reply.registerAddrLow = bytes[3];
            reply.dataLength = 2;
            reply.data[0] = bytes[5];
            reply.data[1] = bytes[4];
            return kRtuOk;
        case 0x83:
        case 0x86:
            if (payload != 3) return kRtuBadLength;
            reply.registerAddrHigh = lastRegisterHigh_;
            reply.registerAddrLow = lastRegisterLow_;
            reply.dataLength = 1;
            reply.data[0] = bytes[2];
            return kRtuOk;
        default:
            return kRtuBadFunction;
    }
}

}  // namespace zmt
