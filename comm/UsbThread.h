#pragma once
// The USB link thread ("CommThread"): the shared link loop (LinkThread) with the USB codec
// on a device opened by the USB card. One request is one 64-byte bulk packet; the answer
// is looked for among the packets that arrive. An answer that never comes ends in the
// timeout frame after the resends, as on RS-485, so every request is answered once.

#include <cstdint>
#include <string>

#include "comm/LinkThread.h"
#include "comm/ModbusRtu.h"
#include "comm/UsbCodec.h"
#include "drivers/usb/UsbDevice.h"

namespace zmt {

// The USB medium: the codec over a device.
class UsbBackend : public LinkBackend {
  public:
    // `device` outlives the backend.
    explicit UsbBackend(UsbDevice& device) : device_(device) {}

    bool Send(const CommFrame& request) override;
    Received Receive(const CommFrame& request, CommFrame& reply) override;
    int WaitReceive(std::chrono::microseconds maxWait) override {
        return device_.WaitPacket(maxWait);
    }
    std::string Lost() override {
        return device_.Gone() ? "the " + device_.Describe() + " was unplugged" : std::string();
    }

    // Sees the packet bytes up to the end byte of every request sent and answer received.
    void SetTrace(FrameTrace trace) { trace_ = std::move(trace); }

  private:
    UsbDevice& device_;
    CommFrame lastRequest_ = ZeroFrame();  // read and exception answers refer to it
    FrameTrace trace_;
};

class USBThread : public LinkThread {
  public:
    // Replies go to `replyQueue`, which outlives the thread; `device` is open before the
    // thread starts and closed after it ends.
    USBThread(FrameQueue* replyQueue, UsbDevice& device, NoticePoster* notices = nullptr);
    ~USBThread() override;

    // Set before Start.
    void SetTrace(FrameTrace trace) {
        static_cast<UsbBackend&>(Backend()).SetTrace(std::move(trace));
    }
};

}  // namespace zmt
