#include "comm/CanThread.h"

#include <memory>

namespace zmt {

namespace {
constexpr uint32_t kDeviceIndex = 0;
constexpr uint32_t kChannel = 0;

// The bytes of a frame as the trace shows them: the identifier, then the data.
void TraceFrame(const FrameTrace& trace, TraceDirection direction, const VCI_CAN_OBJ& frame) {
    uint8_t bytes[4 + sizeof frame.Data];
    bytes[0] = static_cast<uint8_t>(frame.ID >> 24);
    bytes[1] = static_cast<uint8_t>(frame.ID >> 16);
    bytes[2] = static_cast<uint8_t>(frame.ID >> 8);
    bytes[3] = static_cast<uint8_t>(frame.ID);
    const size_t length = frame.DataLen < sizeof frame.Data ? frame.DataLen : sizeof frame.Data;
    for (size_t i = 0; i < length; ++i) bytes[4 + i] = frame.Data[i];
    trace(direction, bytes, 4 + length);
}
}  // namespace

bool CanBackend::Send(const CommFrame& request) {
    VCI_CAN_OBJ frame;
    if (EncodeCanRequest(request, frame) != kCanOk) return false;
    lastRequest_ = request;
    companions_.clear();
    if (trace_) TraceFrame(trace_, TraceDirection::Sent, frame);
    // A frame the adapter did not take waits for its timeout like an unanswered one.
    return VCI_Transmit(deviceType_, kDeviceIndex, kChannel, &frame, 1) == 1;
}

LinkBackend::Received CanBackend::Receive(const CommFrame& request, CommFrame& reply) {
    VCI_CAN_OBJ frames[kCanReceiveFrames];
    const uint32_t n =
        VCI_Receive(deviceType_, kDeviceIndex, kChannel, frames, kCanReceiveFrames, 0);
    if (n == 0) return Received::Nothing;
    if (n > kCanReceiveFrames) {
        VCI_ERR_INFO info;
        VCI_ReadErrInfo(deviceType_, kDeviceIndex, kChannel, &info);  // clears the error
        return Received::Nothing;
    }
    // 1. Decode every answer, in order; 2. pass them all on when one of them answers the
    //    request, that one as the reply and the rest, in order, as its companions.
    std::deque<CommFrame> decoded;
    size_t answer = 0;
    bool answered = false, badStation = false;
    for (uint32_t i = 0; i < n; ++i) {
        if (trace_) TraceFrame(trace_, TraceDirection::Received, frames[i]);
        CommFrame f;
        const int r = DecodeCanAnswer(frames[i], lastRequest_, f);
        if (r == kCanBadStation) badStation = true;
        if (r != kCanOk) continue;
        const bool answers = CanReplyAnswers(request, f);
        // An error answer refers to the request, so one from another station is noise.
        if (!answers &&
            (f.functionCode == kFuncReadException || f.functionCode == kFuncWriteException))
            continue;
        // An answer of the request's station, function and register that does not confirm
        // it (a write acknowledged with another value) is nobody's answer the requester
        // could tell apart from its own: passed on, it would be taken as the request's.
        if (!answers && (f.macAddress & 0xFF) == (request.macAddress & 0xFF) &&
            f.functionCode == request.functionCode &&
            f.RegisterAddress() == request.RegisterAddress())
            continue;
        if (answers && !answered) answer = decoded.size();
        answered = answered || answers;
        decoded.push_back(f);
    }
    if (!answered) return badStation ? Received::BadStation : Received::Noise;
    reply = decoded[answer];
    decoded.erase(decoded.begin() + static_cast<long>(answer));
    companions_ = std::move(decoded);
    return Received::Reply;
}

bool CanBackend::TakeCompanion(CommFrame& reply) {
    if (companions_.empty()) return false;
    reply = companions_.front();
    companions_.pop_front();
    return true;
}

int CanBackend::WaitReceive(std::chrono::microseconds maxWait) {
    return VCI_WaitReceiveUs(deviceType_, kDeviceIndex, kChannel, maxWait.count());
}

std::string CanBackend::Lost() {
    std::string reason;
    if (VCI_ChannelLost(deviceType_, kDeviceIndex, kChannel, &reason) != 1) return {};
    return reason;
}

CanThread::CanThread(FrameQueue* replyQueue, uint32_t deviceType, NoticePoster* notices)
    : LinkThread(replyQueue, std::make_unique<CanBackend>(deviceType), notices) {}

CanThread::~CanThread() {
    Shutdown();
}

}  // namespace zmt
