#include "comm/SerialPortThread.h"

#include <algorithm>

#include "core/ThreadObserver.h"
#include "drivers/serial/SerialDriver.h"

namespace zmt {

SerialPortThread::SerialPortThread(FrameQueue* replyQueue,
                                   std::unique_ptr<SerialTransport> transport)
    : BusParticipant(kCommThreadName, kTransmitQueueCapacity),
      replyQueue_(replyQueue),
      transport_(transport ? std::move(transport) : std::make_unique<QrwTransport>(&port_)),
      codec_(*transport_) {}

SerialPortThread::~SerialPortThread() {
    // Stop and detach before the transport and the codec go.
    Shutdown();
}

void SerialPortThread::SetReplyTimeout(int32_t ms) {
    replyTimeoutMs_ = ms <= kReplyTimeoutFloorMs ? kReplyTimeoutFloorMs : ms;
}

void SerialPortThread::SetResendCount(int32_t n) {
    resendCount_ = n <= 0 ? 1 : n;
}

void SerialPortThread::SetPort(int32_t port) {
    if (port >= kSerialPortMin && port <= kSerialPortMax) port_ = port;
}

void SerialPortThread::Transmit() {
    linkState_ = kLinkTransmitting;
    codec_.TransmitFrame(current_);
    // A refused request waits for its timeout like any unanswered one.
    linkState_ = kLinkAwaitingReply;
    sentAt_ = Clock::now();
    ++transmissions_;
}

void SerialPortThread::PushTimeoutFrame() {
    // Names the station and register of the request that went unanswered.
    CommFrame f = ZeroFrame();
    f.macAddress = current_.macAddress;
    f.functionCode = kFuncNoAnswer;
    f.registerAddrHigh = current_.registerAddrHigh;
    f.registerAddrLow = current_.registerAddrLow;
    f.registerCount = 1;
    f.dataLength = 1;
    f.data[0] = 1;
    if (replyQueue_) replyQueue_->Push(f);  // a full queue drops it
}

bool SerialPortThread::AnswersRequest(const CommFrame& request, const CommFrame& reply) {
    if ((reply.macAddress & 0xFF) != (request.macAddress & 0xFF)) return false;
    if (request.functionCode == kFuncRead) {
        if (reply.functionCode == kFuncReadException) return true;
        return reply.functionCode == kFuncRead && reply.dataLength == 2 * request.registerCount;
    }
    if (request.functionCode == kFuncWrite) {
        if (reply.functionCode == kFuncWriteException) return true;
        return reply.functionCode == kFuncWrite &&
               reply.RegisterAddress() == request.RegisterAddress();
    }
    return false;
}

void SerialPortThread::Run() {
    while (!QuitRequested()) {
        // 1. Awaiting a reply: take it, or resend, or give up after the last attempt.
        if (linkState_ == kLinkAwaitingReply) {
            CommFrame reply = ZeroFrame();
            int r = codec_.ReceiveFrame(reply);
            if (r == kRtuOk && AnswersRequest(current_, reply)) {
                if (replyQueue_) replyQueue_->Push(reply);  // a full queue drops it
                linkState_ = kLinkIdle;
            } else {
                // No reply yet, or one that is damaged or answers something else.
                const auto elapsed = Clock::now() - sentAt_;
                if (elapsed > std::chrono::milliseconds(replyTimeoutMs_.load())) {
                    if (resendCounter_ < resendCount_.load()) {
                        Transmit();
                        ++resendCounter_;
                    } else {
                        PushTimeoutFrame();
                        linkState_ = kLinkIdle;
                    }
                }
            }
        }
        // 2. Idle: serve the next request.
        if (linkState_ == kLinkIdle && Queue().Pop(current_)) {
            Transmit();
            resendCounter_ = 0;
        }
        // 3. Wait: for the reply until its deadline, or for a request; never longer
        // than one cycle, so a quit is seen within a cycle.
        if (QuitRequested()) break;
        if (linkState_ == kLinkAwaitingReply) {
            const auto deadline = sentAt_ + std::chrono::milliseconds(replyTimeoutMs_.load()) +
                                  std::chrono::microseconds(200);  // just past it
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            int32_t waitMs =
                static_cast<int32_t>(std::clamp<long long>(left.count() + 1, 0, kWorkerCycleMs));
            if (transport_->WaitReceive(waitMs) < 0) WaitForWork(waitMs);
        } else {
            WaitForWork();
        }
    }
    exited_ = true;
}

}  // namespace zmt
