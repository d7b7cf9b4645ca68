#include "comm/LinkThread.h"

#include <algorithm>

namespace zmt {

namespace {
// One "ERR_MACADDR" per burst: further ones within this time are not told again.
constexpr auto kBadStationBurst = std::chrono::seconds(2);
// A line that never falls silent is given up on after this many guard times.
constexpr int kGuardGiveUpFactor = 5;
}  // namespace

LinkThread::LinkThread(FrameQueue* replyQueue, std::unique_ptr<LinkBackend> backend,
                       NoticePoster* notices)
    : BusParticipant(kCommThreadName, kTransmitQueueCapacity),
      replyQueue_(replyQueue),
      backend_(std::move(backend)),
      notices_(notices) {}

LinkThread::~LinkThread() {
    // Stop and detach before the backend goes.
    Shutdown();
}

void LinkThread::SetReplyTimeout(int32_t ms) {
    replyTimeoutMs_ = ms <= kReplyTimeoutFloorMs ? kReplyTimeoutFloorMs : ms;
    searchTiming_ = false;
}

void LinkThread::SetResendCount(int32_t n) {
    resendCount_ = n <= 0 ? 1 : n;
    searchTiming_ = false;
}

void LinkThread::SetSearchTiming(int32_t replyMs) {
    replyTimeoutMs_ = std::max<int32_t>(1, replyMs);
    resendCount_ = 0;
    searchTiming_ = true;
}

void LinkThread::Transmit() {
    linkState_ = kLinkTransmitting;
    backend_->Send(current_);
    // A refused request waits for its timeout like any unanswered one.
    linkState_ = kLinkAwaitingReply;
    sentAt_ = Clock::now();
    ++transmissions_;
}

void LinkThread::PushTimeoutFrame() {
    // Names the station and register of the request that went unanswered.
    CommFrame f = ZeroFrame();
    f.macAddress = current_.macAddress;
    f.functionCode = kFuncNoAnswer;
    f.registerAddrHigh = current_.registerAddrHigh;
    f.registerAddrLow = current_.registerAddrLow;
    f.registerCount = 1;
    f.dataLength = 1;
    f.data[0] = 1;
    f.origin = current_.origin;
    if (LineStats* stats = stats_.load(std::memory_order_relaxed)) {
        stats->Timeout(current_.macAddress);
        if (lastNoise_ == LinkBackend::Received::Corrupt) stats->CrcError(current_.macAddress);
        if (lastNoise_ == LinkBackend::Received::OtherStation)
            stats->WrongStation(current_.macAddress);
    }
    if (replyQueue_) replyQueue_->Push(f);  // a full queue drops it
}

std::chrono::milliseconds LinkThread::GuardTime() const {
    if (searchTiming_.load()) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::max<int32_t>(replyTimeoutMs_.load(), kLateGuardFloorMs));
}

void LinkThread::AwaitReply() {
    CommFrame reply = ZeroFrame();
    const LinkBackend::Received r = backend_->Receive(current_, reply);
    if (r == LinkBackend::Received::BadStation) TellBadStation();
    if (r == LinkBackend::Received::Corrupt || r == LinkBackend::Received::OtherStation)
        lastNoise_ = r;
    if (r == LinkBackend::Received::Reply) {
        // The answer to the request being served, in time or during the guard.
        if (LineStats* stats = stats_.load(std::memory_order_relaxed)) {
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sentAt_);
            stats->Answer(current_.macAddress, static_cast<uint32_t>(us.count()),
                          (reply.functionCode & 0x80) != 0);
        }
        reply.origin = current_.origin;
        if (replyQueue_) replyQueue_->Push(reply);  // a full queue drops it
        while (backend_->TakeCompanion(reply)) {
            reply.origin = current_.origin;
            if (replyQueue_) replyQueue_->Push(reply);
        }
        linkState_ = kLinkIdle;
        guarding_ = false;
        if (resendCounter_ > 0) {
            // Another attempt's answer may still be on its way.
            settling_ = true;
            quietFrom_ = guardStart_ = Clock::now();
        }
        return;
    }
    const auto now = Clock::now();
    if (!guarding_) {
        if (now - sentAt_ <= std::chrono::milliseconds(replyTimeoutMs_.load())) return;
        // 1. The reply timed out: nothing goes out until the line has been silent.
        guarding_ = true;
        guardStart_ = quietFrom_ = now;
        return;
    }
    // 2. Guarding: what arrives and answers nothing restarts the silence (a line that never
    //    falls silent is given up on after a few guard times).
    if (r != LinkBackend::Received::Nothing) quietFrom_ = now;
    const bool silent = now - quietFrom_ >= GuardTime();
    const bool givenUp = now - guardStart_ >= kGuardGiveUpFactor * GuardTime();
    if (!silent && !givenUp) return;
    // 3. Silent: the resend, or the timeout frame after the last attempt.
    guarding_ = false;
    if (resendCounter_ < resendCount_.load()) {
        Transmit();
        ++resendCounter_;
    } else {
        PushTimeoutFrame();
        linkState_ = kLinkIdle;
    }
}

void LinkThread::Settle() {
    CommFrame dropped = ZeroFrame();
    const auto now = Clock::now();
    if (backend_->Receive(current_, dropped) != LinkBackend::Received::Nothing) quietFrom_ = now;
    // The last attempt's own answer may come up to the reply timeout plus the guard time
    // after it went out.
    const auto lastAnswerDue =
        sentAt_ + std::chrono::milliseconds(replyTimeoutMs_.load()) + GuardTime();
    if ((now - quietFrom_ >= GuardTime() && now >= lastAnswerDue) ||
        now - guardStart_ >= kGuardGiveUpFactor * GuardTime())
        settling_ = false;
}

int32_t LinkThread::AwaitWaitMs() const {
    const auto deadline = (guarding_ || settling_)
                              ? quietFrom_ + GuardTime()
                              : sentAt_ + std::chrono::milliseconds(replyTimeoutMs_.load());
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline + std::chrono::microseconds(200) - Clock::now());  // just past it
    return static_cast<int32_t>(std::clamp<long long>(left.count() + 1, 0, kWorkerCycleMs));
}

void LinkThread::TellBadStation() {
    const auto now = Clock::now();
    if (now - lastBadStationNotice_ < kBadStationBurst &&
        lastBadStationNotice_ != Clock::time_point{})
        return;
    lastBadStationNotice_ = now;
    if (NoticePoster* notices = notices_.load())
        notices->Post(LinkTextNotice{"ERR_MACADDR", "Err"});
}

void LinkThread::Run() {
    while (!QuitRequested()) {
        // 1. Awaiting a reply: take it, or guard, or resend, or give up.
        if (linkState_ == kLinkAwaitingReply) AwaitReply();
        // 2. Idle: serve the next request, once the line is settled.
        if (linkState_ == kLinkIdle && Queue().HasFrames()) {
            if (settling_) Settle();
            if (!settling_ && Queue().Pop(current_)) {
                lastNoise_ = LinkBackend::Received::Nothing;
                if (LineStats* stats = stats_.load(std::memory_order_relaxed))
                    stats->Request(current_.macAddress);
                Transmit();
                resendCounter_ = 0;
            }
        }
        // 3. Wait: on the channel while a reply is awaited (never longer than one cycle, so
        //    a quit is seen within a cycle), else until a request or a quit wakes it.
        if (QuitRequested()) break;
        if (linkState_ == kLinkAwaitingReply || (settling_ && Queue().HasFrames())) {
            const int32_t waitMs = AwaitWaitMs();
            if (backend_->WaitReceive(waitMs) < 0) WaitForWork(waitMs);
        } else if (!Queue().HasFrames()) {
            WaitForWork(kWaitForever);
        }
    }
    exited_ = true;
}

}  // namespace zmt
