#include "comm/UsbThread.h"

#include <memory>

namespace zmt {

namespace {
// The bytes of a packet worth showing: start byte, length, RTU bytes, end byte.
size_t TracedLength(const uint8_t* packet) {
    const size_t length = static_cast<size_t>(packet[1]) + 3;
    return length < static_cast<size_t>(kUsbPacketBytes) ? length : kUsbPacketBytes;
}
}  // namespace

bool UsbBackend::Send(const CommFrame& request) {
    uint8_t packet[kUsbPacketBytes];
    if (EncodeUsbRequest(request, packet) != kUsbOk) return false;
    lastRequest_ = request;
    if (trace_) trace_(TraceDirection::Sent, packet, TracedLength(packet));
    // A write that fails is not reported: the answer that then never comes decides.
    return device_.WritePacket(packet) == kUsbPacketSize;
}

LinkBackend::Received UsbBackend::Receive(const CommFrame& request, CommFrame& reply) {
    // Every packet that arrived, oldest first, until one answers the request.
    Received seen = Received::Nothing;
    uint8_t packet[kUsbPacketBytes];
    while (device_.TakePacket(packet) == 1) {
        if (trace_) trace_(TraceDirection::Received, packet, TracedLength(packet));
        CommFrame f;
        if (DecodeUsbAnswer(packet, lastRequest_, f) == kUsbOk && UsbReplyAnswers(request, f)) {
            reply = f;
            return Received::Reply;
        }
        seen = Received::Noise;
    }
    return seen;
}

USBThread::USBThread(FrameQueue* replyQueue, UsbDevice& device, NoticePoster* notices)
    : LinkThread(replyQueue, std::make_unique<UsbBackend>(device), notices) {}

USBThread::~USBThread() {
    Shutdown();
}

}  // namespace zmt
