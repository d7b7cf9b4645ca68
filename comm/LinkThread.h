#pragma once
// The link loop every medium shares ("CommThread"): it takes requests one at a time from
// its own TransmitQueue, hands each to the medium's backend to encode and transmit, waits
// for the answer, resends on timeout, and puts the answer, or a timeout frame when every
// attempt went unanswered, onto the reply queue. It never has more than one request
// outstanding. The medium (serial RTU, CAN, USB) is only its backend.
//
// An answer is taken only when it can be nobody else's:
// - Late answers. After a reply timeout the link does not transmit again (neither the
//   resend nor the next request) until the channel has been silent for a guard time; an
//   answer to the request being served that arrives meanwhile is still its answer. Every
//   transmission that went unanswered (and every resend of an answered request) stays
//   expected for a stale window (kStaleWindowFactor reply timeouts): an answer that would
//   fit both such an earlier transmission and the request being served is given to the
//   one whose answer time fits the station's learned answer time (to the earlier one while
//   the station has none), and a stale one is dropped and counted. A station seen answering
//   after the timeout is then waited for as long as it takes (its learned answer time),
//   and told to the user once with that time.
// - Duplicate answers (shared lines whose answers name no request, RS-485): after every
//   reply the link keeps listening for the frame silence plus a settle guard before it
//   passes the reply on and sends again. Bytes arriving in that time make the exchange
//   suspect: the reply is dropped and the request repeated (a resend) once the line is
//   quiet. A station that answers twice is counted, waited for a whole reply timeout after
//   each answer from then on, and told to the user once.
//   The settle time is a time of listening, not of silence on our side: the next read may
//   go out during it (after the frame silence the line needs) when nothing that answers it
//   can be taken for a second answer to the read held. That is so when it goes to another
//   station (the answer names its station), and when it asks its station for another number
//   of registers (a read answer carries its byte count), except for an exception answer,
//   which names neither. The held reply is still passed on only once its settle time has
//   ended with nothing heard but the next read's own answer; bytes of anything else, or an
//   answer that fits both reads (that exception, or one before the next read could have
//   been answered), make it suspect as before: it is dropped and its read repeated (a
//   resend) after the next read's exchange, and an answer that fits both is taken for
//   neither, so the next read is repeated too. Because a reply is never passed on before its
//   own settle time has ended quiet, no value is passed on that the rule above would have
//   dropped. The same station with the same number of registers: the next read goes out
//   only so late that its answer cannot come before the held reply's settle time ends.
//   Only reads are overlapped (a write, and the request after it, wait the settle time as
//   they are), only after a reply to the first transmission of its request, and never for a
//   station that has answered twice. A repeated read is answered after the read that went
//   out meanwhile.
// - A reply complete sooner than the request and the shortest answer could have crossed
//   the line belongs to something earlier and is dropped.
// - Before the first request after the port opens, the line must have been silent for
//   150 ms: what a previous run left on its way is not taken.
//
// Every request ends with an answer for whoever sent it: its reply, a timeout frame (which
// also says how many requests in a row to that station have gone unheard), or a no-answer
// frame saying it was never sent: taken out of the queue by another command
// (CancelQueued), or left when the channel went away. A channel that goes away (a device
// unplugged, the far end of the line closed) ends the loop: the request being served and
// every one queued or still arriving are answered at once as not sent, and the user is
// told once (LinkLostNotice).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
// How long after the line's frame silence a reply is listened past before it is taken: a
// second answer (a repeater's echo, a second device at the station) inside this time makes
// the exchange suspect.
inline constexpr int32_t kSettleGuardUs = 5000;
// An unanswered transmission's answer is expected for this many reply timeouts.
inline constexpr int32_t kStaleWindowFactor = 12;
// Duplicate answers from one station before the user is told.
inline constexpr uint32_t kDuplicatesToTell = 3;
// Late answers from one station before the user is told.
inline constexpr uint32_t kLateAnswersToTell = 2;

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
        // A well-formed answer of the request's station that is not its answer (an earlier
        // request's, late): noise to the request, but the station is not silent.
        StationHeard,
    };

    virtual ~LinkBackend() = default;
    // Encodes and transmits `request`. False when the medium refuses it (nothing sent).
    virtual bool Send(const CommFrame& request) = 0;
    // Takes what has arrived and looks for the reply to `request`.
    virtual Received Receive(const CommFrame& request, CommFrame& reply) = 0;
    // Waits up to `maxWait` for what may complete a reply: 1 there is, 0 not yet, -1 the
    // channel is closed.
    virtual int WaitReceive(std::chrono::microseconds maxWait) = 0;
    // After a Reply: further answers that came with it and are passed on too, in order.
    virtual bool TakeCompanion(CommFrame& /*reply*/) { return false; }
    // A line shared by answers that name no request (RS-485): every reply is listened past
    // for a settle time, and the port's opening waits for the line's silence.
    virtual bool SharedLine() const { return false; }
    // Whether bytes have arrived that no Receive has delivered yet (part of a frame).
    virtual bool BytesWaiting() { return false; }
    // After a Receive that found no reply: whether what it found would answer `earlier`
    // (a request served before the one asked for).
    // After a Reply, the same for what came before it.
    virtual bool HeardAnswerTo(const CommFrame& /*earlier*/) { return false; }
    // After a Reply: whether nothing came before it since the request was sent.
    virtual bool ReplyCameAlone() { return true; }
    // The silence that ends a frame on the line (0: none that can be measured).
    virtual std::chrono::nanoseconds FrameSilence() const { return {}; }
    // The least time from the start of `request`'s transmission to a complete answer: the
    // request's time on the line, the silence after it, the shortest answer's time (0: not
    // measurable).
    virtual std::chrono::nanoseconds EarliestReply(const CommFrame& /*request*/) const {
        return {};
    }
    // Whether the channel has gone away for good (the device unplugged, the far end of the
    // line closed): what the user is told, naming the device; empty while it works. Asked
    // after a send or a wait failed.
    virtual std::string Lost() { return {}; }
};

// The text of a link warning for the user, in English or Chinese.
std::string LinkWarningText(const LinkWarningNotice& notice, bool chinese);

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
    // The longest this link takes to answer a request it serves with none queued before it,
    // counted from when the request is queued: the line settling first, then for every
    // attempt the longest reply window and a guard given up on a line that never falls
    // silent. It always answers by then (the reply, or its no-answer frame).
    std::chrono::milliseconds LongestExchange() const;
    // Any thread; takes effect for the next notice.
    void SetNoticePoster(NoticePoster* notices) { notices_.store(notices); }

    FrameQueue& TransmitQueue() { return Queue(); }
    bool Exited() const { return exited_.load(); }

    // Takes the requests `which` selects (every one when empty) out of the transmit queue
    // and answers each with a no-answer frame of `reason` carrying its station, register
    // and mark, so whoever sent it learns it was not sent. The answers go to the services
    // at once, past the reply queue. Any thread but a participant's Notify. Answers how
    // many were taken out.
    size_t CancelQueued(uint8_t reason = kNoAnswerCancelled,
                        const std::function<bool(const CommFrame&)>& which = {});
    // The medium's own watcher saw the channel go away (any thread): the loop ends as for
    // a channel its backend finds lost, telling `reason`.
    void ChannelGone(std::string reason);
    // Whether the channel went away; the loop then has ended or is ending. Any thread.
    bool ChannelLost() const { return lost_.load(); }
    // The card type the news of a lost channel names (kCardRs485, kCardCan, kCardUsb).
    // Set by the owning link before Start.
    void SetCardType(int type) { cardType_ = type; }
    // The device the link serves, as the user knows it (told with a lost channel); set
    // before Start.
    void SetDeviceName(std::string name) { deviceName_ = std::move(name); }
    // A request delivered once the channel is lost is answered at once as not sent.
    void Notify(uint32_t senderThreadId, const ThreadMessage& message) override;
    // Where the link counts per station (null: nowhere). Set before the link serves
    // requests; outlives the thread.
    void SetStats(LineStats* stats) { stats_.store(stats); }
    // Any thread: waits (at most `maxWait`) until no answer of a transmission this link made
    // is still due (within the station's learned answer time, or, for a station that has
    // not answered, the stale window), so that closing the port leaves no answer of this
    // run to the next one.
    void WaitForDueAnswers(std::chrono::milliseconds maxWait) const;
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
    std::chrono::microseconds AwaitWait();
    std::chrono::milliseconds GuardTime() const;
    // Before the next request after an answered resend: drops what arrives until the
    // line has been silent for the guard time.
    void Settle();
    // Before the next request: what arrived since the last one was passed on.
    void HearIdleLine();
    void TellBadStation();
    // A reply to current_ arrived: whose is it? False: an earlier transmission's (counted
    // and dropped).
    bool TakeAsCurrent(const CommFrame& reply, Clock::time_point now);
    // The reply held during its settle time is passed on; or, bytes came during it, the
    // exchange is repeated.
    void FinishSettle(Clock::time_point now, bool disturbed, bool secondAnswer);
    // While a read reply is held: sends the next request now when the header's rule allows
    // it, the held reply going behind it. False: not (yet); serveAt_ says when to look again.
    bool ServeNextDuringSettle(Clock::time_point now);
    // What the request being served received, judged for the reply behind it. Answers
    // whether the received reply fits both requests (then it is taken for neither).
    bool JudgeForBehind(LinkBackend::Received r, const CommFrame& reply, bool early);
    // The reply behind, its settle time over and quiet: counted and passed on.
    void PassBehind();
    // The request being served has ended: the request behind becomes the one served again,
    // holding its reply, or, disturbed, to be repeated once the line is quiet.
    void TakeBackBehind(Clock::time_point now);
    void PassOn(CommFrame reply);
    // The last transmissions of a request that ended stay expected for the stale window.
    void KeepExpected(size_t answeredAttempt);
    void DropExpiredExpected(Clock::time_point now);
    void LearnAnswerTime(uint32_t station, Clock::duration d);
    // The station's learned answer time (zero: none yet).
    Clock::duration AnswerTimeOf(uint32_t station) const;
    // How long an answer of `station` is waited for after a transmission.
    Clock::duration ReplyWindowOf(uint32_t station) const;
    Clock::duration SettleTimeOf(uint32_t station) const;
    void CountLate(uint32_t station);
    void CountDuplicate(uint32_t station);
    void Tell(LinkWarningNotice notice);
    // Something was heard from the station: it is not silent.
    void Heard(uint32_t station) { timing_[station & 0xFF].silent = 0; }
    // The channel is gone: every request ends as not sent, the user is told once.
    void HandleLoss(const std::string& reason);
    // Hands no-answer frames to the services (past the reply queue when attached).
    void Answer(const std::vector<CommFrame>& answers);
    // What a failed send or wait says: the channel's loss is noted for the loop.
    void CheckLost();

    FrameQueue* replyQueue_;  // not owned
    std::unique_ptr<LinkBackend> backend_;
    std::atomic<NoticePoster*> notices_;  // not owned; set from any thread
    CommFrame current_ = ZeroFrame();     // the request being served
    // Set from the UI thread while the link runs; read on the next timeout check.
    std::atomic<int32_t> resendCount_{kDefaultResendCount};
    std::atomic<int32_t> replyTimeoutMs_{kDefaultReplyTimeoutMs};
    std::atomic<bool> exited_{false};
    std::atomic<bool> searchTiming_{false};
    std::atomic<int> cardType_{0};
    std::string deviceName_;  // set before the thread starts, read by it
    std::mutex lostMutex_;    // protects goneReason_, and orders lost_ against Notify's queueing
    std::string goneReason_;  // told by ChannelGone
    std::atomic<bool> gone_{false};  // ChannelGone was called
    std::atomic<bool> lost_{false};  // the loop has taken the channel for lost
    std::string lostReason_;         // link thread only: what the backend said
    int linkState_ = kLinkIdle;      // link thread only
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

    // Link thread only, from here on.
    std::vector<Clock::time_point> attempts_;  // the current request's transmissions
    struct Expected {
        CommFrame request;
        Clock::time_point sentAt;
    };
    std::vector<Expected> expected_;  // earlier transmissions whose answer may still come
    // When the last of those answers is due (steady clock, ns), for WaitForDueAnswers.
    std::atomic<int64_t> answersDueUntilNs_{0};
    void NoteDueAnswers();
    Clock::duration guardSilence_{};  // the silence the guard waits for
    bool holding_ = false;            // a reply waits for its settle time
    bool suspect_ = false;            // bytes came while a reply settled: take nothing
    bool lastTaken_ = false;          // the request served last was answered at its first try
    size_t answeredAttempt_ = 0;      // which of attempts_ the held reply answers
    size_t extraAnswers_ = 0;         // further attempts of the request answered meanwhile
    CommFrame held_ = ZeroFrame();
    std::vector<CommFrame> heldCompanions_;
    // A read reply whose settle time runs on while the next request is served.
    struct Behind {
        CommFrame request = ZeroFrame();
        CommFrame reply = ZeroFrame();
        std::vector<CommFrame> companions;
        Clock::time_point sentAt, heldAt, until;  // until: the end of its settle time
        std::vector<Clock::time_point> attempts;
        int32_t resendCounter = 0;
        bool disturbed = false;  // something else was heard in its settle time
    };
    std::optional<Behind> behind_;
    Clock::time_point serveAt_;  // while holding: when the next request may go out
    Clock::time_point heldAt_;
    Clock::time_point settleUntil_;  // the end of Settle's wait, beside the silence
    Clock::duration settleQuiet_{};  // the silence Settle waits for
    struct StationTiming {
        static constexpr uint32_t kSamples = 8;
        Clock::duration samples[kSamples] = {};
        uint32_t count = 0;
        uint32_t late = 0, duplicates = 0;
        uint32_t silent = 0;  // requests in a row that ended unanswered and unheard
        bool lateTold = false, duplicateTold = false;
    };
    std::vector<StationTiming> timing_ = std::vector<StationTiming>(256);
};

}  // namespace zmt
