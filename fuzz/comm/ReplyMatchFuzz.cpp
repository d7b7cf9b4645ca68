// Matching a reply to its request: the first bytes choose the request (read or write, its
// station, register, count or value), the rest is what arrived on the line. Whatever
// arrives, FindReply reads only the given bytes, and a reply it finds answers the request:
// the same station, a read of the requested count or a write echo of the same register
// and value (or the exception of that function), with its CRC intact.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "comm/ModbusRtu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const bool write = data[0] & 1;
    const uint32_t station = 1 + data[1] % zmt::kRtuMaxStation;
    const uint16_t reg = static_cast<uint16_t>(data[2] << 8 | data[3]);
    zmt::CommFrame request =
        write ? zmt::MakeWriteRequest(station, reg, static_cast<uint16_t>(data[4] * 257))
              : zmt::MakeReadRequest(station, reg, 1 + data[4] % 10);
    const uint8_t* line = data + 5;
    const size_t length = size - 5;
    zmt::CommFrame reply = zmt::ZeroFrame();
    size_t consumed = 0;
    if (zmt::FindReply(line, length, request, reply, &consumed) != zmt::kRtuOk) return 0;
    if (!zmt::ReplyAnswersRequest(request, reply)) std::abort();
    if (consumed == 0 || consumed > length) std::abort();
    if (reply.macAddress != station) std::abort();
    if (reply.dataLength > zmt::kFrameDataBytes) std::abort();
    if (reply.RegisterAddress() != reg) std::abort();
    // The reply's bytes end at `consumed` and carry a valid CRC.
    const size_t n = reply.functionCode == zmt::kFuncRead    ? 5 + reply.dataLength
                     : reply.functionCode == zmt::kFuncWrite ? 8
                                                             : 5;
    if (n > consumed) std::abort();
    const uint8_t* r = line + consumed - n;
    const uint16_t crc = zmt::ModbusCrc16(r, static_cast<uint8_t>(n - 2));
    if ((r[n - 2] | r[n - 1] << 8) != crc) std::abort();
    return 0;
}
