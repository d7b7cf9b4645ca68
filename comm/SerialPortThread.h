#pragma once
// The RS-485 link thread ("CommThread"). It takes requests one at a time from its own
// TransmitQueue, sends each as a Modbus RTU request, waits for the answer, resends on
// timeout, and puts the answer, or a timeout frame when every attempt went unanswered,
// onto the reply queue. It never has more than one request outstanding.
//
// It waits on the port with the reply deadline, so a reply is taken as soon as it is
// complete; while idle it waits for a frame pushed onto its queue. A reply counts only if
// it answers the request being served (station, function, and the register count of a
// read or the register of a write); anything else is treated as no reply.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "comm/ModbusRtu.h"
#include "core/BusParticipant.h"
#include "core/CommFrame.h"
#include "core/FrameQueue.h"

namespace zmt {

enum LinkState : int {
    kLinkIdle = 1,
    kLinkAwaitingReply = 2,
    kLinkTransmitting = 3,
};

inline constexpr int32_t kReplyTimeoutFloorMs = 50;
inline constexpr int32_t kDefaultReplyTimeoutMs = 100;
inline constexpr int32_t kDefaultResendCount = 1;

class SerialPortThread : public BusParticipant {
  public:
    // Replies go to `replyQueue`, which outlives the thread. Without a transport the link
    // uses the serial-driver calls on its port number.
    explicit SerialPortThread(FrameQueue* replyQueue,
                              std::unique_ptr<SerialTransport> transport = nullptr);
    ~SerialPortThread() override;

    // 50 ms or less become 50 ms.
    void SetReplyTimeout(int32_t ms);
    // 0 or less become 1.
    void SetResendCount(int32_t n);
    // Accepted for 1..10 only; other values leave the port number unchanged.
    void SetPort(int32_t port);
    int32_t GetReplyTimeout() const { return replyTimeoutMs_.load(); }
    int32_t GetResendCount() const { return resendCount_.load(); }
    int32_t GetPort() const { return port_; }

    FrameQueue& TransmitQueue() { return Queue(); }
    bool Exited() const { return exited_.load(); }
    // Requests put on the line so far, resends included.
    uint64_t Transmissions() const { return transmissions_.load(); }

    // Set before Start: sees every request sent and every reply received.
    void SetTrace(FrameTrace trace) { codec_.SetTrace(std::move(trace)); }

    void Run() override;

  private:
    using Clock = std::chrono::steady_clock;

    void Transmit();
    void PushTimeoutFrame();
    static bool AnswersRequest(const CommFrame& request, const CommFrame& reply);

    FrameQueue* replyQueue_;  // not owned
    std::unique_ptr<SerialTransport> transport_;
    ModbusRtuCodec codec_;
    CommFrame current_ = ZeroFrame();  // the request being served
    // Set from the UI thread while the link runs; read on the next timeout check.
    std::atomic<int32_t> resendCount_{kDefaultResendCount};
    std::atomic<int32_t> replyTimeoutMs_{kDefaultReplyTimeoutMs};
    std::atomic<bool> exited_{false};
    int32_t port_ = 0;           // set before Start; 0 until then
    int linkState_ = kLinkIdle;  // link thread only
    Clock::time_point sentAt_;
    int32_t resendCounter_ = 0;
    std::atomic<uint64_t> transmissions_{0};
};

}  // namespace zmt
