// DecodeCanAnswer on arbitrary frames from the bus: whatever arrives (any identifier, any
// data length the adapter reports), a decoded reply is consistent and names a real station.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "comm/CanCodec.h"

namespace {
constexpr size_t kRecord = 4 + 1 + 8;  // identifier, data length, data
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the request the answers refer to.
    const bool write = size && (data[0] & 1);
    const zmt::CommFrame request = write ? zmt::MakeWriteRequest(3, 0x0102, 0x1234)
                                         : zmt::MakeReadRequest(3, 0x0102, 1);
    if (size) {
        ++data;
        --size;
    }
    for (size_t at = 0; at + kRecord <= size; at += kRecord) {
        zmt::VCI_CAN_OBJ answer{};
        std::memcpy(&answer.ID, data + at, 4);
        answer.ExternFlag = 1;
        answer.DataLen = data[at + 4];
        std::memcpy(answer.Data, data + at + 5, 8);
        zmt::CommFrame reply;
        std::memset(&reply, 0xAA, sizeof reply);
        const int r = zmt::DecodeCanAnswer(answer, request, reply);
        if (r != zmt::kCanOk) continue;
        const bool known = reply.functionCode == zmt::kFuncRead ||
                           reply.functionCode == zmt::kFuncWrite ||
                           reply.functionCode == zmt::kFuncReadException ||
                           reply.functionCode == zmt::kFuncWriteException;
        if (!known || reply.macAddress > zmt::kCanMaxStation || reply.dataLength > 2 ||
            reply.registerAddrHigh > 0xFF || reply.registerAddrLow > 0xFF || reply.data[2] != 0)
            std::abort();
        if (answer.DataLen != 4 && (reply.functionCode == zmt::kFuncRead ||
                                    reply.functionCode == zmt::kFuncWrite))
            std::abort();
        (void)zmt::CanReplyAnswers(request, reply);
    }
    return 0;
}
