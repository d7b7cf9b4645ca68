// The serial byte stream as the link sees it: bytes arrive in deliveries of any size (the
// driver completes one at the expected length, at an exception's five bytes, or after a
// silence), and the codec collects them until a reply for the request is among them. The
// first byte chooses the request, the next ones the sizes of the deliveries, the rest are
// the bytes. Whatever arrives, nothing is read or written out of bounds, what is found
// answers the request, and a new request starts from nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/ModbusRtu.h"

namespace {

class Deliveries : public zmt::SerialTransport {
  public:
    Deliveries(const uint8_t* sizes, size_t sizeCount, const uint8_t* bytes, size_t length)
        : sizes_(sizes), sizeCount_(sizeCount), bytes_(bytes), length_(length) {}
    void EvaluateReplyCount(int32_t) override {}
    int Transmit(const uint8_t*, uint32_t) override { return 1; }
    int Receive(uint8_t* buffer, uint32_t* length) override {
        if (at_ >= length_) return 0;
        size_t n = sizeCount_ ? 1 + sizes_[next_++ % sizeCount_] % 40 : length_;
        n = std::min({n, length_ - at_, static_cast<size_t>(*length)});
        std::memcpy(buffer, bytes_ + at_, n);
        at_ += n;
        *length = static_cast<uint32_t>(n);
        return 1;
    }
    int WaitReceive(std::chrono::microseconds) override { return at_ < length_ ? 1 : 0; }
    bool Done() const { return at_ >= length_; }

  private:
    const uint8_t* sizes_;
    size_t sizeCount_;
    const uint8_t* bytes_;
    size_t length_;
    size_t at_ = 0;
    size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t station = 1 + data[0] % 4;  // small, so that replies are found often
    const size_t sizeCount = std::min<size_t>(data[1] % 8, size - 2);
    Deliveries line(data + 2, sizeCount, data + 2 + sizeCount, size - 2 - sizeCount);
    zmt::ModbusRtuCodec codec(line);
    const zmt::CommFrame request = (data[0] & 0x80)
                                       ? zmt::MakeWriteRequest(station, 0x0102, 0x0304)
                                       : zmt::MakeReadRequest(station, 0x0102, 1 + data[0] % 3);
    codec.TransmitFrame(request);
    for (int guard = 0; guard < 10000 && !line.Done(); ++guard) {
        zmt::CommFrame reply = zmt::ZeroFrame();
        if (codec.ReceiveReply(request, reply) != zmt::kRtuOk) continue;
        if (!zmt::ReplyAnswersRequest(request, reply)) std::abort();
        if (reply.dataLength > zmt::kFrameDataBytes) std::abort();
        // After a reply the codec starts from nothing for the next request.
        codec.TransmitFrame(request);
    }
    return 0;
}
