// ReceiveFrame on arbitrary bytes from the line: whatever arrives, nothing is read past
// the received bytes, nothing written past the frame, and a decoded frame is consistent.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "comm/ModbusRtu.h"

namespace {

// Delivers the fuzz input as one reply, the way the driver hands over a buffer: at most
// the capacity it was given.
class OneReply : public zmt::SerialTransport {
  public:
    OneReply(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    void EvaluateReplyCount(int32_t) override {}
    int Transmit(const uint8_t*, uint32_t) override { return 1; }
    int Receive(uint8_t* buffer, uint32_t* length) override {
        if (size_ == 0) return 0;
        size_t n = size_ < *length ? size_ : *length;
        std::memcpy(buffer, data_, n);
        *length = static_cast<uint32_t>(n);
        return 1;
    }
    int WaitReceive(std::chrono::microseconds) override { return 1; }

  private:
    const uint8_t* data_;
    size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the request the reply answers.
    uint8_t count = size ? data[0] % 12 : 1;
    OneReply line(size ? data + 1 : data, size ? size - 1 : 0);
    zmt::ModbusRtuCodec codec(line);
    codec.TransmitFrame(zmt::MakeReadRequest(1, 0x0100, count));
    zmt::CommFrame f = zmt::ZeroFrame();
    int r = codec.ReceiveFrame(f);
    if (r == zmt::kRtuOk) {
        if (f.macAddress > zmt::kRtuMaxStation) std::abort();
        if (f.dataLength > zmt::kFrameDataBytes) std::abort();
        if (f.functionCode != 3 && f.functionCode != 6 && f.functionCode != 131 &&
            f.functionCode != 134)
            std::abort();
    }
    // The raw decoder on the whole input too (lengths beyond the driver's buffer).
    zmt::CommFrame g = zmt::ZeroFrame();
    codec.DecodeReply(data, size, g);
    return 0;
}
