// DecodeUsbAnswer on arbitrary packets from the device: each packet lives in a buffer of
// exactly 64 bytes on the heap, so a read past it is reported; a decoded reply is
// consistent with the packet it came from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "comm/UsbCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the request the answers refer to.
    const bool write = size && (data[0] & 1);
    const zmt::CommFrame request =
        write ? zmt::MakeWriteRequest(3, 0x0102, 0x1234) : zmt::MakeReadRequest(3, 0x0102, 1);
    if (size) {
        ++data;
        --size;
    }
    using Packet = uint8_t[zmt::kUsbPacketBytes];
    auto buffer = std::make_unique<uint8_t[]>(zmt::kUsbPacketBytes);
    Packet& packet = *reinterpret_cast<Packet*>(buffer.get());
    for (size_t at = 0; at < size || at == 0; at += zmt::kUsbPacketBytes) {
        const size_t n = size - at < static_cast<size_t>(zmt::kUsbPacketBytes)
                             ? size - at
                             : static_cast<size_t>(zmt::kUsbPacketBytes);
        std::memset(packet, 0, sizeof packet);
        if (n) std::memcpy(packet, data + at, n);
        zmt::CommFrame reply;
        std::memset(&reply, 0xAA, sizeof reply);
        const int r = zmt::DecodeUsbAnswer(packet, request, reply);
        if (r != zmt::kUsbOk) {
            if (reply.functionCode != 0) std::abort();  // no frame: cleared
        } else {
            const int length = packet[1];
            if (packet[0] != zmt::kUsbStartByte || length >= zmt::kUsbMaxRtuLength ||
                packet[2 + length] != zmt::kUsbEndByte)
                std::abort();
            if (reply.dataLength > zmt::kFrameDataBytes || reply.dataLength + 3 > length ||
                reply.registerAddrHigh > 0xFF || reply.registerAddrLow > 0xFF ||
                reply.macAddress != packet[2])
                std::abort();
            (void)zmt::UsbReplyAnswers(request, reply);
        }
        if (size == 0) break;
    }
    return 0;
}
