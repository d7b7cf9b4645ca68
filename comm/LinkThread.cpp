#include "comm/LinkThread.h"

#include <algorithm>
#include <thread>

#include "comm/ModbusRtu.h"
#include "core/ExChangeThread.h"

namespace zmt {

namespace {
// Two replies that carry the same answer: the same function, registers and data.
bool SameAnswer(const CommFrame& a, const CommFrame& b) {
    return a.functionCode == b.functionCode && a.registerCount == b.registerCount &&
           a.dataLength == b.dataLength &&
           std::equal(a.data, a.data + std::min<size_t>(a.dataLength, sizeof a.data), b.data);
}
// One "ERR_MACADDR" per burst: further ones within this time are not told again.
constexpr auto kBadStationBurst = std::chrono::seconds(2);
// A line that never falls silent is given up on after this many guard times.
constexpr int kGuardGiveUpFactor = 5;
// A slow station is waited for a quarter longer than its answer time, and this.
constexpr auto kSlowMargin = std::chrono::milliseconds(20);
// Earlier transmissions kept expected at most.
constexpr size_t kMaxExpected = 64;
// A wait for a deadline ends this much after it, so that the deadline has passed.
constexpr auto kPastDeadline = std::chrono::microseconds(50);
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
    const auto start = Clock::now();
    // A refused request waits for its timeout like any unanswered one, unless the channel
    // is gone.
    if (!backend_->Send(current_)) CheckLost();
    linkState_ = kLinkAwaitingReply;
    sentAt_ = Clock::now();
    attempts_.push_back(start);
    ++transmissions_;
}

void LinkThread::PushTimeoutFrame() {
    // Names the station and register of the request that went unanswered, and how many
    // requests in a row to that station have now gone unheard.
    StationTiming& t = timing_[current_.macAddress & 0xFF];
    if (t.silent < 255) ++t.silent;
    const CommFrame f =
        MakeNoAnswerFrame(current_, kNoAnswerTimeout, static_cast<uint8_t>(t.silent));
    if (LineStats* stats = stats_.load(std::memory_order_relaxed)) {
        stats->Timeout(current_.macAddress);
        if (lastNoise_ == LinkBackend::Received::Corrupt) stats->CrcError(current_.macAddress);
        if (lastNoise_ == LinkBackend::Received::OtherStation)
            stats->WrongStation(current_.macAddress);
    }
    // Every attempt's answer may still come.
    lastTaken_ = false;
    KeepExpected(attempts_.size());
    if (replyQueue_) replyQueue_->Push(f);  // a full queue drops it
}

void LinkThread::Answer(const std::vector<CommFrame>& answers) {
    if (answers.empty()) return;
    if (ExChangeThread* exchange = AttachedTo()) {
        exchange->DeliverReplies(answers);
        return;
    }
    for (const CommFrame& f : answers)
        if (replyQueue_) replyQueue_->Push(f);  // a full queue drops it
}

size_t LinkThread::CancelQueued(uint8_t reason,
                                const std::function<bool(const CommFrame&)>& which) {
    std::vector<CommFrame> taken;
    Queue().TakeOut(which, &taken);
    for (CommFrame& f : taken) f = MakeNoAnswerFrame(f, reason);
    Answer(taken);
    return taken.size();
}

void LinkThread::ChannelGone(std::string reason) {
    {
        std::lock_guard<std::mutex> lock(lostMutex_);
        if (goneReason_.empty())
            goneReason_ = reason.empty() ? std::string("the link's device went away") : reason;
    }
    gone_ = true;
    Wake();
}

void LinkThread::CheckLost() {
    if (!lostReason_.empty()) return;
    lostReason_ = backend_->Lost();
}

void LinkThread::Notify(uint32_t senderThreadId, const ThreadMessage& message) {
    if (const CommFrame* request = message.AsFrame()) {
        std::lock_guard<std::mutex> lock(lostMutex_);
        if (lost_.load()) {
            // Called by the exchange thread in its delivery pass: the answer goes by the
            // reply queue.
            if (replyQueue_) replyQueue_->Push(MakeNoAnswerFrame(*request, kNoAnswerLinkLost));
            return;
        }
        BusParticipant::Notify(senderThreadId, message);
        return;
    }
    BusParticipant::Notify(senderThreadId, message);
}

void LinkThread::HandleLoss(const std::string& reason) {
    std::vector<CommFrame> answers;
    // 1. A reply held for its settle time was complete: it is passed on. The request being
    //    served otherwise can get no answer any more. The same for a reply behind it.
    if (behind_) {
        if (!behind_->disturbed)
            PassBehind();
        else
            answers.push_back(MakeNoAnswerFrame(behind_->request, kNoAnswerLinkLost));
        behind_.reset();
    }
    if (holding_) {
        holding_ = false;
        PassOn(held_);
        for (const CommFrame& c : heldCompanions_) PassOn(c);
    } else if (linkState_ != kLinkIdle) {
        answers.push_back(MakeNoAnswerFrame(current_, kNoAnswerLinkLost));
    }
    linkState_ = kLinkIdle;
    // 2. Every request queued, and (Notify) every one delivered from now on: not sent.
    std::vector<CommFrame> queued;
    {
        std::lock_guard<std::mutex> lock(lostMutex_);
        lost_ = true;
        Queue().TakeOut({}, &queued);
    }
    for (const CommFrame& f : queued) answers.push_back(MakeNoAnswerFrame(f, kNoAnswerLinkLost));
    Answer(answers);
    // 3. Told once.
    if (NoticePoster* notices = notices_.load())
        notices->Post(LinkLostNotice{cardType_, reason, deviceName_});
}

std::chrono::milliseconds LinkThread::GuardTime() const {
    if (searchTiming_.load()) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::max<int32_t>(replyTimeoutMs_.load(), kLateGuardFloorMs));
}

std::chrono::milliseconds LinkThread::LongestExchange() const {
    const auto timeout = std::chrono::milliseconds(replyTimeoutMs_.load());
    const auto window = kStaleWindowFactor * timeout;  // the longest ReplyWindowOf
    const auto guard = GuardTime();
    const auto settle =
        window + kGuardGiveUpFactor * std::max(guard, std::chrono::milliseconds(kLateGuardFloorMs));
    const int attempts = 1 + std::max<int32_t>(0, resendCount_.load());
    // A read whose reply was disturbed while the next one went out is repeated after that
    // one's exchange.
    return settle + 2 * attempts * (window + kGuardGiveUpFactor * guard);
}

void LinkThread::KeepExpected(size_t answeredAttempt) {
    // The attempts answered besides `answeredAttempt` are taken to be the oldest others.
    size_t extra = extraAnswers_;
    for (size_t i = 0; i < attempts_.size(); ++i) {
        if (i == answeredAttempt) continue;
        if (extra > 0) {
            --extra;
            continue;
        }
        expected_.push_back({current_, attempts_[i]});
    }
    attempts_.clear();
    extraAnswers_ = 0;
    if (expected_.size() > kMaxExpected)
        expected_.erase(expected_.begin(),
                        expected_.begin() + static_cast<long>(expected_.size() - kMaxExpected));
    NoteDueAnswers();
}

void LinkThread::NoteDueAnswers() {
    // A station whose answer time is known answers within its window; of one that never
    // answered, the answer may come until the transmission's stale window ends.
    const auto stale = kStaleWindowFactor * std::chrono::milliseconds(replyTimeoutMs_.load());
    Clock::time_point until{};
    for (const Expected& e : expected_) {
        const uint32_t station = e.request.macAddress & 0xFF;
        until = std::max(until, e.sentAt + (AnswerTimeOf(station) > Clock::duration::zero()
                                                ? ReplyWindowOf(station)
                                                : stale));
    }
    answersDueUntilNs_.store(until.time_since_epoch().count());
}

void LinkThread::WaitForDueAnswers(std::chrono::milliseconds maxWait) const {
    const auto end = Clock::now() + maxWait;
    for (;;) {
        const auto until = Clock::time_point(Clock::duration(answersDueUntilNs_.load()));
        const auto now = Clock::now();
        if (now >= until || now >= end) return;
        std::this_thread::sleep_for(std::min<Clock::duration>(
            std::min(until, end) - now, std::chrono::milliseconds(kWorkerCycleMs)));
    }
}

void LinkThread::DropExpiredExpected(Clock::time_point now) {
    const auto window = kStaleWindowFactor * std::chrono::milliseconds(replyTimeoutMs_.load());
    std::erase_if(expected_, [&](const Expected& e) { return now - e.sentAt > window; });
}

void LinkThread::LearnAnswerTime(uint32_t station, Clock::duration d) {
    Heard(station);
    StationTiming& t = timing_[station & 0xFF];
    t.samples[t.count % StationTiming::kSamples] = d;
    ++t.count;
}

LinkThread::Clock::duration LinkThread::AnswerTimeOf(uint32_t station) const {
    const StationTiming& t = timing_[station & 0xFF];
    const uint32_t n = std::min(t.count, StationTiming::kSamples);
    if (n == 0) return {};
    Clock::duration v[StationTiming::kSamples];
    std::copy(t.samples, t.samples + n, v);
    std::nth_element(v, v + n / 2, v + n);
    return v[n / 2];
}

LinkThread::Clock::duration LinkThread::ReplyWindowOf(uint32_t station) const {
    const auto timeout = std::chrono::milliseconds(replyTimeoutMs_.load());
    if (searchTiming_.load()) return timeout;
    // A station seen answering later than the timeout is waited for as long as it takes.
    const auto d = AnswerTimeOf(station);
    if (d <= timeout) return timeout;
    return std::min<Clock::duration>(d + d / 4 + kSlowMargin, kStaleWindowFactor * timeout);
}

LinkThread::Clock::duration LinkThread::SettleTimeOf(uint32_t station) const {
    const Clock::duration base =
        backend_->FrameSilence() + std::chrono::microseconds(kSettleGuardUs);
    // A station that has answered twice is listened past for a whole timeout.
    if (timing_[station & 0xFF].duplicates > 0)
        return std::max<Clock::duration>(base, std::chrono::milliseconds(replyTimeoutMs_.load()));
    return base;
}

void LinkThread::CountLate(uint32_t station) {
    Heard(station);
    if (LineStats* stats = stats_.load(std::memory_order_relaxed)) stats->LateAnswer(station);
    StationTiming& t = timing_[station & 0xFF];
    if (++t.late < kLateAnswersToTell || t.lateTold) return;
    const auto slowest =
        *std::max_element(t.samples, t.samples + std::min(t.count, StationTiming::kSamples));
    if (slowest <= std::chrono::milliseconds(replyTimeoutMs_.load())) return;
    t.lateTold = true;
    Tell({LinkWarningNotice::Kind::LateAnswers, station,
          static_cast<uint32_t>(
              std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()),
          replyTimeoutMs_.load()});
}

void LinkThread::CountDuplicate(uint32_t station) {
    Heard(station);
    if (LineStats* stats = stats_.load(std::memory_order_relaxed)) stats->Duplicate(station);
    StationTiming& t = timing_[station & 0xFF];
    if (++t.duplicates < kDuplicatesToTell || t.duplicateTold) return;
    t.duplicateTold = true;
    Tell({LinkWarningNotice::Kind::DuplicateAnswers, station, 0, replyTimeoutMs_.load()});
}

void LinkThread::Tell(LinkWarningNotice notice) {
    if (NoticePoster* notices = notices_.load()) notices->Post(notice);
}

bool LinkThread::TakeAsCurrent(const CommFrame& reply, Clock::time_point now) {
    const uint32_t station = current_.macAddress & 0xFF;
    DropExpiredExpected(now);
    const auto timeout = std::chrono::milliseconds(replyTimeoutMs_.load());
    const auto d = AnswerTimeOf(station);
    const auto off = [&](Clock::time_point at) {
        const auto implied = now - at;
        return implied > d ? implied - d : d - implied;
    };
    // 1. The attempt of the request being served it would answer: the one whose answer time
    //    fits the station's; without one, the first (the slower reading: the other
    //    attempts' answers are then still expected).
    size_t attempt = 0;
    if (d > Clock::duration::zero())
        for (size_t i = 1; i < attempts_.size(); ++i)
            if (off(attempts_[i]) < off(attempts_[attempt])) attempt = i;
    // 2. An earlier transmission it would answer as well, whose answer is still due.
    size_t stale = expected_.size();
    for (size_t i = 0; i < expected_.size(); ++i) {
        if ((expected_[i].request.macAddress & 0xFF) != station ||
            !ReplyAnswersRequest(expected_[i].request, reply))
            continue;
        // Without an answer time of its own the station's oldest such transmission is
        // taken to be answered: a value is never guessed.
        if (d == Clock::duration::zero()) {
            stale = i;
            break;
        }
        if (off(expected_[i].sentAt) < off(attempts_[attempt]) &&
            (stale == expected_.size() || off(expected_[i].sentAt) < off(expected_[stale].sentAt)))
            stale = i;
    }
    if (stale < expected_.size()) {
        LearnAnswerTime(station, now - expected_[stale].sentAt);
        expected_.erase(expected_.begin() + static_cast<long>(stale));
        NoteDueAnswers();
        CountLate(station);
        return false;
    }
    answeredAttempt_ = attempt;
    LearnAnswerTime(station, now - attempts_[attempt]);
    if (now - attempts_[attempt] > timeout) CountLate(station);
    return true;
}

void LinkThread::PassOn(CommFrame reply) {
    reply.origin = current_.origin;
    if (replyQueue_) replyQueue_->Push(reply);  // a full queue drops it
}

void LinkThread::FinishSettle(Clock::time_point now, bool disturbed, bool secondAnswer) {
    holding_ = false;
    const uint32_t station = current_.macAddress & 0xFF;
    if (!disturbed) {
        if (LineStats* stats = stats_.load(std::memory_order_relaxed)) {
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(heldAt_ - sentAt_);
            stats->Answer(station, static_cast<uint32_t>(std::max<long long>(0, us.count())),
                          (held_.functionCode & 0x80) != 0);
        }
        // Attempts whose answers did not come yet may still answer. They are noted as due
        // before the reply is passed on: a requester that closes the port on the reply
        // (zmt-cli) waits for them first.
        const bool stillDue = attempts_.size() > 1 + extraAnswers_;
        lastTaken_ = attempts_.size() == 1;
        KeepExpected(answeredAttempt_);
        PassOn(held_);
        for (const CommFrame& c : heldCompanions_) PassOn(c);
        linkState_ = kLinkIdle;
        if (stillDue) {
            // Another attempt's answer may still be on its way.
            settling_ = true;
            quietFrom_ = guardStart_ = now;
            settleUntil_ = sentAt_ + ReplyWindowOf(station) + GuardTime();
            settleQuiet_ = GuardTime();
        }
        return;
    }
    // 1. Bytes came while the reply settled: it is never taken. A second answer from the
    //    station within the settle time is a duplicate.
    if (secondAnswer) CountDuplicate(station);
    // 2. The request is repeated (as a resend) once the line is quiet, or given up.
    guarding_ = true;
    suspect_ = true;
    guardStart_ = quietFrom_ = now;
    guardSilence_ = SettleTimeOf(station);
}

bool LinkThread::ServeNextDuringSettle(Clock::time_point now) {
    const uint32_t station = current_.macAddress & 0xFF;
    if (now < serveAt_) return false;
    // Not while this hold lasts: bytes on their way (sending would drop them; they make the
    // reply suspect anyway), or a reply that is not one to overlap.
    if (behind_ || searchTiming_.load() || current_.functionCode != kFuncRead ||
        attempts_.size() != 1 || extraAnswers_ != 0 || timing_[station].duplicates != 0 ||
        backend_->BytesWaiting()) {
        serveAt_ = Clock::time_point::max();
        return false;
    }
    const auto until = heldAt_ + SettleTimeOf(station);
    Clock::time_point later = Clock::time_point::max();
    const auto fits = [&](const CommFrame& next) {
        if (next.functionCode != kFuncRead) return false;
        if ((next.macAddress & 0xFF) != station || next.registerCount != current_.registerCount)
            return true;
        // Its answer would look like a second answer: it must not come before `until`.
        const auto earliest = backend_->EarliestReply(next);
        if (earliest <= std::chrono::nanoseconds::zero()) return false;
        if (now + earliest >= until) return true;
        later = until - earliest;
        return false;
    };
    // The oldest request only, and only when it fits.
    bool first = true;
    std::vector<CommFrame> taken;
    Queue().TakeOut(
        [&](const CommFrame& f) {
            const bool take = first && fits(f);
            first = false;
            return take;
        },
        &taken);
    if (taken.empty()) {
        serveAt_ = later;
        return false;
    }
    const CommFrame next = taken.front();
    Behind b;
    b.request = current_;
    b.reply = held_;
    b.companions = std::move(heldCompanions_);
    b.sentAt = sentAt_;
    b.heldAt = heldAt_;
    b.until = until;
    b.attempts = std::move(attempts_);
    b.resendCounter = resendCounter_;
    behind_ = std::move(b);
    heldCompanions_.clear();
    attempts_.clear();
    holding_ = false;
    lastTaken_ = true;
    current_ = next;
    lastNoise_ = LinkBackend::Received::Nothing;
    if (LineStats* stats = stats_.load(std::memory_order_relaxed))
        stats->Request(current_.macAddress);
    Transmit();
    resendCounter_ = 0;
    return true;
}

bool LinkThread::JudgeForBehind(LinkBackend::Received r, const CommFrame& reply, bool early) {
    if (!behind_ || behind_->disturbed || r == LinkBackend::Received::Nothing) return false;
    const bool reply0 = r == LinkBackend::Received::Reply;
    const bool fitsBehind = reply0 && ReplyAnswersRequest(behind_->request, reply);
    const bool alone = !reply0 || backend_->ReplyCameAlone();
    // The answer of the request being served, and nothing else, may come meanwhile.
    if (reply0 && alone && !fitsBehind && !early && !holding_ && !suspect_) return false;
    behind_->disturbed = true;
    // One that can only be the request behind's: its station answered twice.
    if ((fitsBehind && early) || ((!reply0 || !alone) && backend_->HeardAnswerTo(behind_->request)))
        CountDuplicate(behind_->request.macAddress & 0xFF);
    return fitsBehind && !early;
}

void LinkThread::PassBehind() {
    const Behind& b = *behind_;
    const uint32_t station = b.request.macAddress & 0xFF;
    if (LineStats* stats = stats_.load(std::memory_order_relaxed)) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(b.heldAt - b.sentAt);
        stats->Answer(station, static_cast<uint32_t>(std::max<long long>(0, us.count())),
                      (b.reply.functionCode & 0x80) != 0);
    }
    if (replyQueue_) {
        CommFrame f = b.reply;
        f.origin = b.request.origin;
        replyQueue_->Push(f);  // a full queue drops it
        for (CommFrame c : b.companions) {
            c.origin = b.request.origin;
            replyQueue_->Push(c);
        }
    }
    behind_.reset();
}

void LinkThread::TakeBackBehind(Clock::time_point now) {
    Behind b = std::move(*behind_);
    behind_.reset();
    current_ = b.request;
    attempts_ = std::move(b.attempts);
    resendCounter_ = b.resendCounter;
    sentAt_ = b.sentAt;
    answeredAttempt_ = 0;
    extraAnswers_ = 0;
    lastNoise_ = LinkBackend::Received::Nothing;
    linkState_ = kLinkAwaitingReply;
    held_ = b.reply;
    heldCompanions_ = std::move(b.companions);
    heldAt_ = b.heldAt;
    if (!b.disturbed) {
        // Its settle time is not over yet: listened past as before.
        holding_ = true;
        serveAt_ = Clock::time_point::max();
        return;
    }
    // As for a reply disturbed in its settle time: repeated once the line is quiet.
    guarding_ = true;
    suspect_ = true;
    guardStart_ = quietFrom_ = now;
    guardSilence_ = SettleTimeOf(current_.macAddress & 0xFF);
}

void LinkThread::AwaitReply() {
    const uint32_t station = current_.macAddress & 0xFF;
    CommFrame reply = ZeroFrame();
    const LinkBackend::Received r = backend_->Receive(current_, reply);
    const auto now = Clock::now();
    if (r == LinkBackend::Received::BadStation) TellBadStation();
    if (r == LinkBackend::Received::Corrupt || r == LinkBackend::Received::OtherStation)
        lastNoise_ = r;
    if (r == LinkBackend::Received::StationHeard) Heard(station);
    // 0. A reply complete before it could have crossed the line is an earlier exchange's.
    bool early = false;
    if (r == LinkBackend::Received::Reply) {
        const auto earliest = backend_->EarliestReply(current_);
        early = earliest > std::chrono::nanoseconds::zero() && !attempts_.empty() &&
                now < attempts_.front() + earliest;
    }
    // A read reply behind this request, in its settle time: what arrives that is not this
    // request's answer disturbs it; once its time is over quiet it is passed on.
    const bool ambiguous = JudgeForBehind(r, reply, early);
    if (behind_ && !behind_->disturbed && now >= behind_->until && !backend_->BytesWaiting())
        PassBehind();
    // 1. A reply listened past for its settle time: anything arriving makes it suspect.
    if (holding_) {
        if (r == LinkBackend::Received::Reply && 1 + extraAnswers_ < attempts_.size() &&
            timing_[station].duplicates == 0 && SameAnswer(reply, held_)) {
            // Another attempt of this request answered too (not a station that answers
            // twice): the same request's answer, late; listened past like the first. Two
            // answers that disagree are never both this request's: one of them is another
            // request's (a second copy of an earlier answer), so the exchange is suspect.
            ++extraAnswers_;
            CountLate(station);
            heldAt_ = now;
        } else if (r != LinkBackend::Received::Nothing) {
            FinishSettle(now, true, r == LinkBackend::Received::Reply);
        } else if (now - heldAt_ >= SettleTimeOf(station)) {
            FinishSettle(now, backend_->BytesWaiting(), false);
        } else {
            ServeNextDuringSettle(now);
        }
        return;
    }
    if (r == LinkBackend::Received::Reply) {
        // 2. Early (above), or one that fits an earlier transmission better: that one's.
        if (early) CountLate(station);
        // A suspect exchange takes nothing until it is repeated; nor does one whose answer
        // fits the request behind as well (both are repeated).
        if (ambiguous && !suspect_) {
            guarding_ = true;
            suspect_ = true;
            guardStart_ = now;
            guardSilence_ = SettleTimeOf(station);
        }
        if (early || suspect_ || !TakeAsCurrent(reply, now)) {
            if (guarding_) quietFrom_ = now;
            return;
        }
        // 3. The answer to the request being served, in time or during the guard.
        guarding_ = false;
        reply.origin = current_.origin;
        if (backend_->SharedLine()) {
            holding_ = true;
            held_ = reply;
            heldAt_ = now;
            serveAt_ = now + backend_->FrameSilence();
            heldCompanions_.clear();
            while (backend_->TakeCompanion(reply)) heldCompanions_.push_back(reply);
            return;
        }
        heldAt_ = now;
        held_ = reply;
        heldCompanions_.clear();
        while (backend_->TakeCompanion(reply)) heldCompanions_.push_back(reply);
        FinishSettle(now, false, false);
        return;
    }
    if (!guarding_) {
        if (now - sentAt_ <= ReplyWindowOf(station)) return;
        // 4. The reply timed out: nothing goes out until the line has been silent.
        guarding_ = true;
        guardStart_ = quietFrom_ = now;
        guardSilence_ = GuardTime();
        return;
    }
    // 5. Guarding: what arrives and answers nothing restarts the silence (a line that never
    //    falls silent is given up on after a few guard times).
    if (r != LinkBackend::Received::Nothing) quietFrom_ = now;
    const bool silent = now - quietFrom_ >= guardSilence_;
    const bool givenUp = now - guardStart_ >= kGuardGiveUpFactor * GuardTime();
    if (!silent && !givenUp) return;
    // 6. Silent: the resend, or the timeout frame after the last attempt.
    guarding_ = false;
    suspect_ = false;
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
    const LinkBackend::Received r = backend_->Receive(current_, dropped);
    if (r == LinkBackend::Received::StationHeard) Heard(current_.macAddress);
    if (r != LinkBackend::Received::Nothing || backend_->BytesWaiting()) {
        quietFrom_ = now;
        // Another attempt's answer to the request just served: late, and its time learned.
        if (r == LinkBackend::Received::Reply) {
            const uint32_t station = current_.macAddress & 0xFF;
            for (size_t i = 0; i < expected_.size(); ++i) {
                if ((expected_[i].request.macAddress & 0xFF) != station ||
                    !ReplyAnswersRequest(expected_[i].request, dropped))
                    continue;
                LearnAnswerTime(station, now - expected_[i].sentAt);
                expected_.erase(expected_.begin() + static_cast<long>(i));
                NoteDueAnswers();
                break;
            }
            CountLate(station);
        }
    }
    // Until the last answer is due, and then the silence (a line that never falls silent is
    // given up on after a few silences).
    if (now >= settleUntil_ && (now - quietFrom_ >= settleQuiet_ ||
                                now - guardStart_ >= kGuardGiveUpFactor * settleQuiet_))
        settling_ = false;
}

void LinkThread::HearIdleLine() {
    // The request served last was answered and passed on; another answer to it since then
    // is a second answer, one that came after its settle time.
    CommFrame dropped = ZeroFrame();
    const LinkBackend::Received r = backend_->Receive(current_, dropped);
    if (r == LinkBackend::Received::StationHeard) Heard(current_.macAddress);
    if (r != LinkBackend::Received::Reply) return;
    const uint32_t station = current_.macAddress & 0xFF;
    if (lastTaken_)
        CountDuplicate(station);
    else
        CountLate(station);
}

std::chrono::microseconds LinkThread::AwaitWait() {
    const uint32_t station = current_.macAddress & 0xFF;
    Clock::time_point deadline;
    if (holding_) {
        deadline = heldAt_ + SettleTimeOf(station);
        // The next request may go out before.
        if (!behind_ && Queue().HasFrames()) deadline = std::min(deadline, serveAt_);
    } else if (guarding_)
        deadline = quietFrom_ + guardSilence_;
    else if (settling_)
        deadline = std::max(quietFrom_ + settleQuiet_, settleUntil_);
    else
        deadline = sentAt_ + ReplyWindowOf(station);
    if (behind_ && !behind_->disturbed) deadline = std::min(deadline, behind_->until);
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline + kPastDeadline - Clock::now());  // just past it
    return std::clamp<std::chrono::microseconds>(left, std::chrono::microseconds::zero(),
                                                 std::chrono::milliseconds(kWorkerCycleMs));
}

std::string LinkWarningText(const LinkWarningNotice& n, bool chinese) {
    const std::string station = std::to_string(n.station);
    if (n.kind == LinkWarningNotice::Kind::DuplicateAnswers) {
        if (chinese)
            return "站 " + station + " 每次应答两次：可能有两台设备使用同一站号，其应答不予采用";
        return "Two devices may answer at station " + station +
               ": it answers twice, and its answers are not taken";
    }
    // A timeout a quarter above the measured time, rounded up to 10 ms.
    const uint32_t advice = (n.answerMs + n.answerMs / 4 + 9) / 10 * 10;
    if (chinese)
        return "站 " + station + " 在 " + std::to_string(n.answerMs) +
               " ms 后才应答，超过应答超时 " + std::to_string(n.timeoutMs) +
               " ms：请在通讯设置中将超时提高到至少 " + std::to_string(advice) + " ms";
    return "Station " + station + " answers after " + std::to_string(n.answerMs) +
           " ms, later than the reply timeout of " + std::to_string(n.timeoutMs) +
           " ms: raise the timeout in the communication settings (zmt-cli: --timeout) to " +
           std::to_string(advice) + " ms or more";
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
    if (backend_->SharedLine()) {
        // What an earlier run left on its way passes before the first request.
        settling_ = true;
        quietFrom_ = guardStart_ = settleUntil_ = Clock::now();
        settleQuiet_ = std::chrono::milliseconds(kLateGuardFloorMs);
    }
    while (!QuitRequested()) {
        // 0. The channel is gone: the loop ends.
        if (gone_.load() && lostReason_.empty()) {
            std::lock_guard<std::mutex> lock(lostMutex_);
            lostReason_ = goneReason_;
        }
        if (!lostReason_.empty()) {
            HandleLoss(lostReason_);
            break;
        }
        // 1. Awaiting a reply: take it, or guard, or resend, or give up. A request whose
        //    reply went behind the one served meanwhile is served again once that one ends.
        if (linkState_ == kLinkAwaitingReply) AwaitReply();
        if (linkState_ == kLinkIdle && behind_) {
            TakeBackBehind(Clock::now());
            continue;
        }
        // 2. Idle: serve the next request, once the line is settled.
        if (linkState_ == kLinkIdle && Queue().HasFrames()) {
            if (settling_)
                Settle();
            else if (backend_->SharedLine())
                HearIdleLine();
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
            const std::chrono::microseconds wait = AwaitWait();
            if (backend_->WaitReceive(wait) < 0) {
                // A closed channel (the owner is closing it) waits for the quit; a lost one
                // ends the loop.
                CheckLost();
                if (lostReason_.empty())
                    WaitForWork(static_cast<int>(
                        std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
            }
        } else if (!Queue().HasFrames()) {
            WaitForWork(kWaitForever);
        }
    }
    exited_ = true;
}

}  // namespace zmt
