#pragma once
// The RS-485 link thread ("CommThread"): the shared link loop (LinkThread) with the Modbus
// RTU backend on a serial port. It waits on the port with the reply deadline, so a reply
// is taken as soon as it is complete; while idle it sleeps until a frame is pushed onto its
// queue.

#include <cstdint>
#include <memory>

#include "comm/LinkThread.h"
#include "comm/ModbusRtu.h"

namespace zmt {

// The Modbus RTU medium: the codec over a serial transport.
class RtuBackend : public LinkBackend {
  public:
    explicit RtuBackend(std::unique_ptr<SerialTransport> transport)
        : transport_(std::move(transport)), codec_(*transport_) {}

    bool Send(const CommFrame& request) override {
        return codec_.TransmitFrame(request) == kRtuSent;
    }
    Received Receive(const CommFrame& request, CommFrame& reply) override {
        const int r = codec_.ReceiveReply(request, reply);
        switch (r) {
            case kRtuOk:
                return Received::Reply;
            case kRtuNothing:
                return Received::Nothing;
            case kRtuBadStation:
                return Received::BadStation;
            case kRtuBadCrc:
                return Received::Corrupt;
            case kRtuBadLength:
                // The checksum held: a reply that is not this request's; from another
                // station when its first byte says so.
                return codec_.PendingFirstByte() >= 0 &&
                               static_cast<uint32_t>(codec_.PendingFirstByte()) !=
                                   (request.macAddress & 0xFF)
                           ? Received::OtherStation
                           : Received::StationHeard;
            default:
                return Received::Noise;
        }
    }
    int WaitReceive(std::chrono::microseconds maxWait) override {
        return transport_->WaitReceive(maxWait);
    }
    // Answers on RS-485 name no request: a second one looks like the first.
    bool SharedLine() const override { return true; }
    bool BytesWaiting() override { return transport_->BytesWaiting(); }
    bool HeardAnswerTo(const CommFrame& earlier) override { return codec_.Holds(earlier); }
    bool ReplyCameAlone() override { return !codec_.SkippedBeforeReply(); }
    std::string Lost() override { return transport_->Lost(); }
    std::chrono::nanoseconds FrameSilence() const override {
        return std::chrono::nanoseconds(transport_->FrameSilenceNs());
    }
    // The request (8 characters), the silence after it, and the shortest answer (an
    // exception, 5 characters), less one character of slack.
    std::chrono::nanoseconds EarliestReply(const CommFrame&) const override {
        const int64_t c = transport_->CharTimeNs();
        if (c == 0) return {};
        return std::chrono::nanoseconds(12 * c + transport_->FrameSilenceNs());
    }

    ModbusRtuCodec& Codec() { return codec_; }

  private:
    std::unique_ptr<SerialTransport> transport_;
    ModbusRtuCodec codec_;
};

class SerialPortThread : public LinkThread {
  public:
    // Replies go to `replyQueue`, which outlives the thread. Without a transport the link
    // uses the serial-driver calls on its port number.
    explicit SerialPortThread(FrameQueue* replyQueue,
                              std::unique_ptr<SerialTransport> transport = nullptr,
                              NoticePoster* notices = nullptr);
    ~SerialPortThread() override;

    // Accepted for 1..10 only; other values leave the port number unchanged. Set before
    // Start.
    void SetPort(int32_t port);
    int32_t GetPort() const { return *port_; }

    // Set before Start: sees every request sent and every reply received.
    void SetTrace(FrameTrace trace) {
        static_cast<RtuBackend&>(Backend()).Codec().SetTrace(std::move(trace));
    }

  private:
    SerialPortThread(FrameQueue* replyQueue, std::unique_ptr<SerialTransport> transport,
                     NoticePoster* notices, std::unique_ptr<int32_t> port);

    // The port number the driver transport reads; allocated before the backend that
    // points at it.
    std::unique_ptr<int32_t> port_;
};

}  // namespace zmt
