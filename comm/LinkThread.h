#pragma once
// The link loop every medium shares ("CommThread"): it takes requests one at a time from
// its own TransmitQueue, hands each to the medium's backend to encode and transmit, waits
// for the answer, resends on timeout, and puts the answer, or a timeout frame when every
// attempt went unanswered, onto the reply queue. It never has more than one request
// outstanding. The medium (serial RTU today; CAN and USB later) is only its backend.
//
// A late answer is never taken for another request: after a reply timeout the link does
// not transmit again (neither the resend nor the next request) until the channel has been
// silent for a guard time. An answer to the request being served that arrives meanwhile
// is still its answer; everything else that arrives is dropped and restarts the silence.
// A request that went out more than once may be answered more than once: after its
// answer, the next request waits for the same silence. A drive that answers within the
// reply timeout plus the guard time gives right values; one that answers later gives
// timeouts, never another request's value.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "core/BusParticipant.h"
#include "core/ChangeNotice.h"
#include "core/CommFrame.h"
#include "core/FrameQueue.h"
#include "core/LineStats.h"

namespace zmt {

enum LinkState : int {
    kLinkIdle = 1,
    kLinkAwaitingReply = 2,
    kLinkTransmitting = 3,
};

inline constexpr int32_t kReplyTimeoutFloorMs = 50;
inline constexpr int32_t kDefaultReplyTimeoutMs = 100;
inline constexpr int32_t kDefaultResendCount = 1;
// The least silence after a timeout before the next request goes out.
inline constexpr int32_t kLateGuardFloorMs = 150;

// What the loop needs of a medium.
class LinkBackend {
  public:
    enum class Received {
        Nothing,     // nothing (complete) has arrived
        Noise,       // something arrived that does not answer the request
        Reply,       // the reply to the request
        BadStation,  // a reply from a station number no drive can have ("ERR_MACADDR")
        // Noise the line statistics tell apart: bytes that fail the checksum, and a
        // well-formed reply from another station.
        Corrupt,
        OtherStation,
    };

    virtual ~LinkBackend() = default;
    // Encodes and transmits `request`. False when the medium refuses it (nothing sent).
    virtual bool Send(const CommFrame& request) = 0;
    // Takes what has arrived and looks for the reply to `request`.
    virtual Received Receive(const CommFrame& request, CommFrame& reply) = 0;
    // Waits up to `maxWaitMs` for what may complete a reply: 1 there is, 0 not yet, -1 the
    // channel is closed.
    virtual int WaitReceive(int32_t maxWaitMs) = 0;
    // After a Reply: further answers that came with it and are passed on too, in order.
    virtual bool TakeCompanion(CommFrame& /*reply*/) { return false; }
};

class LinkThread : public BusParticipant {
  public:
    // Replies go to `replyQueue`, which outlives the thread. `notices` (may be null)
    // receives what the link has for the user; it outlives the thread.
    LinkThread(FrameQueue* replyQueue, std::unique_ptr<LinkBackend> backend,
               NoticePoster* notices = nullptr);
    ~LinkThread() override;

    // 50 ms or less become 50 ms.
    void SetReplyTimeout(int32_t ms);
    // 0 or less become 1.
    void SetResendCount(int32_t n);
    // A bus search: every request is sent once and waits `replyMs` (not raised to the
    // floor), and a timeout is followed by no guard, since the search's replies are told
    // apart by their station. Set before the search's first request.
    void SetSearchTiming(int32_t replyMs);
    int32_t GetReplyTimeout() const { return replyTimeoutMs_.load(); }
    int32_t GetResendCount() const { return resendCount_.load(); }
    // Any thread; takes effect for the next notice.
    void SetNoticePoster(NoticePoster* notices) { notices_.store(notices); }

    FrameQueue& TransmitQueue() { return Queue(); }
    bool Exited() const { return exited_.load(); }
    // Where the link counts per station (null: nowhere). Set before the link serves
    // requests; outlives the thread.
    void SetStats(LineStats* stats) { stats_.store(stats); }
    // Requests put on the channel so far, resends included.
    uint64_t Transmissions() const { return transmissions_.load(); }

    void Run() override;

  protected:
    LinkBackend& Backend() { return *backend_; }

  private:
    using Clock = std::chrono::steady_clock;

    void Transmit();
    void PushTimeoutFrame();
    // One step while a reply is awaited: take it, or start the guard after the timeout,
    // or resend / give up once the guard's silence is complete.
    void AwaitReply();
    // How long the loop may wait before AwaitReply has something to decide.
    int32_t AwaitWaitMs() const;
    std::chrono::milliseconds GuardTime() const;
    // Before the next request after an answered resend: drops what arrives until the
    // line has been silent for the guard time.
    void Settle();
    void TellBadStation();

    FrameQueue* replyQueue_;  // not owned
    std::unique_ptr<LinkBackend> backend_;
    std::atomic<NoticePoster*> notices_;  // not owned; set from any thread
    CommFrame current_ = ZeroFrame();     // the request being served
    // Set from the UI thread while the link runs; read on the next timeout check.
    std::atomic<int32_t> resendCount_{kDefaultResendCount};
    std::atomic<int32_t> replyTimeoutMs_{kDefaultReplyTimeoutMs};
    std::atomic<bool> exited_{false};
    std::atomic<bool> searchTiming_{false};
    int linkState_ = kLinkIdle;  // link thread only
    Clock::time_point sentAt_;
    int32_t resendCounter_ = 0;
    bool guarding_ = false;         // the reply timed out; waiting for the line's silence
    Clock::time_point quietFrom_;   // the silence counts from here
    Clock::time_point guardStart_;  // when the guard began
    bool settling_ = false;         // the next request waits for the line's silence
    Clock::time_point lastBadStationNotice_;
    std::atomic<uint64_t> transmissions_{0};
    std::atomic<LineStats*> stats_{nullptr};  // not owned
    // What the request being served heard last that did not answer it.
    LinkBackend::Received lastNoise_ = LinkBackend::Received::Nothing;
};

}  // namespace zmt
