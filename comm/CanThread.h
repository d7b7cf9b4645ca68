#pragma once
// The CAN link thread ("CommThread"): the shared link loop (LinkThread) with the CAN codec
// on an adapter opened by the CAN card. One request is one extended frame; the answer is
// looked for among the frames that arrive (up to five per receive). Answers that arrive
// together with it in the same receive name their own station and register, so they are
// passed on too, after it, in the order they arrived; except an answer that names the
// request's station, function and register without answering it (a write acknowledged
// with another value): that one is dropped, since its requester would take it as its own.

#include <cstdint>
#include <deque>
#include <string>

#include "comm/CanCodec.h"
#include "comm/LinkThread.h"
#include "comm/ModbusRtu.h"

namespace zmt {

// The CAN medium: the codec over the adapter calls of one device type (index 0, channel 0).
class CanBackend : public LinkBackend {
  public:
    explicit CanBackend(uint32_t deviceType) : deviceType_(deviceType) {}

    bool Send(const CommFrame& request) override;
    Received Receive(const CommFrame& request, CommFrame& reply) override;
    int WaitReceive(std::chrono::microseconds maxWait) override;
    bool TakeCompanion(CommFrame& reply) override;
    std::string Lost() override;

    // Sees every frame sent and received: the identifier's four bytes (most significant
    // first), then the data bytes.
    void SetTrace(FrameTrace trace) { trace_ = std::move(trace); }

  private:
    uint32_t deviceType_;
    FrameTrace trace_;
    CommFrame lastRequest_ = ZeroFrame();  // the request an error answer refers to
    std::deque<CommFrame> companions_;     // answers that came with the reply
};

class CanThread : public LinkThread {
  public:
    // Replies go to `replyQueue`, which outlives the thread; the adapter of `deviceType`
    // is open and started before the thread starts and closed after it ends.
    CanThread(FrameQueue* replyQueue, uint32_t deviceType, NoticePoster* notices = nullptr);
    ~CanThread() override;

    // Set before Start.
    void SetTrace(FrameTrace trace) {
        static_cast<CanBackend&>(Backend()).SetTrace(std::move(trace));
    }
};

}  // namespace zmt
