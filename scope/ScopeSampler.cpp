#include "scope/ScopeSampler.h"

#include <algorithm>
#include <memory>

namespace zmt {
namespace {

constexpr int kWaitOffset = 13;  // sending state s waits in s + 13

// Two channel numbers of one byte each, the first channel in the byte the exchange puts
// low.
uint16_t ChannelPair(int32_t first, int32_t second) {
    return static_cast<uint16_t>(((first & 0xFF) << 8) | (second & 0xFF));
}

CommFrame SamplingWrite(uint32_t station, uint16_t reg, uint16_t value) {
    return MakeWriteRequest(station, reg, ExchangeBytes(value));
}

}  // namespace

ScopeSampler::ScopeSampler(BusContext& bus) : bus_(bus) {}

CommFrame ScopeSampler::RequestOf(int state, int block, const ScopeSettings& s, int sample) {
    switch (state) {
        case 2:
            return SamplingWrite(s.station, kRegSampleRate,
                                 static_cast<uint16_t>(s.sampleBaudRate));
        case 3:
            return SamplingWrite(s.station, kRegSampleCount, static_cast<uint16_t>(s.sampleCounts));
        case 4:
            return SamplingWrite(s.station, kRegChannels12,
                                 ChannelPair(s.channels[0], s.channels[1]));
        case 5:
            return SamplingWrite(s.station, kRegChannels34,
                                 ChannelPair(s.channels[2], s.channels[3]));
        case 6:
            return SamplingWrite(s.station, kRegSampleCommand, kSampleClear);
        case 7:
            return SamplingWrite(s.station, kRegSampleCommand, kSampleStart);
        case 8:
            return SamplingWrite(s.station, kRegBlockWanted, static_cast<uint16_t>(block));
        case 9:
            return MakeReadRequest(s.station, kRegBlockReady, 1);
        case 10:
        case 11:
        case 12:
        case 13:
            if (sample >= 0 && sample < static_cast<int>(kScopeBlockSamples))
                return MakeReadRequest(
                    s.station, static_cast<uint16_t>(kRegChannelBlock[state - 10] + sample), 1);
            return MakeReadRequest(s.station, kRegChannelBlock[state - 10], kScopeBlockSamples);
        case 14:
            return SamplingWrite(s.station, kRegSampleCommand, kSampleEnd);
        default:
            return ZeroFrame();
    }
}

bool ScopeSampler::StartSampling(const ScopeSettings& settings) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (bus_.WorkMode().Get() == ModeSampling) return false;
        settings_ = settings;
        state_ = kFirstState;
        blockNumber_ = 0;
        requestsSent_ = 0;
        finished_ = false;
        blockReads_ = !mediumReadsBlocks_ || mediumReadsBlocks_();
        sample_ = 0;
        failures_ = 0;
    }
    // Only now may the monitor service step the run.
    bus_.WorkMode().Set(ModeSampling);
    return true;
}

void ScopeSampler::CancelSampling() {
    bus_.WorkMode().Set(ModeSamplingEnded);
}

void ScopeSampler::ReleaseBus() {
    // Only the UI thread sets "sampling", so a run cannot start between the two calls.
    if (bus_.WorkMode().Get() == ModeSamplingEnded) bus_.WorkMode().Set(ModeNormal);
}

bool ScopeSampler::Running() const {
    return bus_.WorkMode().Get() == ModeSampling;
}

void ScopeSampler::SetResendAfter(std::chrono::milliseconds after) {
    std::lock_guard<std::mutex> lock(mutex_);
    resendAfter_ = std::max(after, std::chrono::milliseconds(1));
}

void ScopeSampler::SetMediumReadsBlocks(std::function<bool()> probe) {
    std::lock_guard<std::mutex> lock(mutex_);
    mediumReadsBlocks_ = std::move(probe);
}

void ScopeSampler::SetClock(std::function<Clock::time_point()> clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
}

int ScopeSampler::State() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}
int ScopeSampler::BlockNumber() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blockNumber_;
}
ScopeSettings ScopeSampler::Settings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}
ScopeSamples ScopeSampler::Samples() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_;
}
int ScopeSampler::RequestsSent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requestsSent_;
}

int ScopeSampler::MsUntilDue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ >= 1 && state_ <= 14) return 0;
    if (state_ == kLastState) return finished_ ? kWaitForever : 0;
    if (state_ < 15 || state_ > 26) return kWaitForever;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(sentAt_ + resendAfter_ - clock_());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

bool ScopeSampler::StepSampling(bool popped, const CommFrame& frame, NoticePoster* notices) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Step(popped, frame, notices);
}

void ScopeSampler::Send(int waitState) {
    const bool channel = state_ >= 10 && state_ <= 13;
    pending_ = RequestOf(state_, blockNumber_, settings_, channel && !blockReads_ ? sample_ : -1);
    pending_.origin = kOriginMonitor;  // the monitor service steps the run
    // A refused push counts as sent: the wait ends by the resend time.
    if (FrameQueue* q = bus_.PriorityRequestQueue()) q->Push(pending_);
    sentAt_ = clock_();
    ++requestsSent_;
    state_ = waitState;
}

bool ScopeSampler::Answers(const CommFrame& f) const {
    if (f.macAddress != pending_.macAddress || f.RegisterAddress() != pending_.RegisterAddress())
        return false;
    return f.functionCode == pending_.functionCode ||
           f.functionCode == pending_.functionCode + 0x80 || f.functionCode == kFuncNoAnswer;
}

bool ScopeSampler::Right(const CommFrame& f) const {
    if (f.functionCode != pending_.functionCode) return false;
    if (f.functionCode == kFuncWrite) return f.dataLength >= 2 && f.Word(0) == pending_.Word(0);
    if (pending_.RegisterAddress() == kRegBlockReady)
        return f.dataLength >= 2 && f.Word(0) == ExchangeBytes(static_cast<uint16_t>(blockNumber_));
    // A channel block: exactly ten samples; or the one sample asked for.
    return f.dataLength == (blockReads_ ? 2 * kScopeBlockSamples : 2);
}

void ScopeSampler::EndRun(SamplingNotice n, NoticePoster* notices) {
    bus_.WorkMode().Set(ModeSamplingEnded);
    state_ = 0;
    if (!notices) return;
    n.block = std::max(0, blockNumber_ - 1);
    notices->Post(std::move(n));
}

bool ScopeSampler::Again(int sender, bool noAnswer, bool counted, NoticePoster* notices) {
    if (counted && ++failures_ >= kAttemptsPerRequest) {
        // The same request failed at every attempt: the run ends here and says why.
        SamplingNotice n;
        n.kind = SamplingNotice::Kind::Failed;
        n.registerAddress = pending_.RegisterAddress();
        n.attempts = failures_;
        n.noAnswer = noAnswer;
        EndRun(std::move(n), notices);
        failures_ = 0;
        return true;
    }
    if (state_ == 21) --blockNumber_;  // state 8 asks for the same block again
    state_ = sender;
    return true;
}

void ScopeSampler::Finish(NoticePoster* notices) {
    finished_ = true;
    bus_.WorkMode().Set(ModeSamplingEnded);
    if (!notices) return;
    auto run = std::make_shared<ScopeRun>();
    run->settings = settings_;
    run->station = settings_.station;
    run->samples = samples_;
    run->recordedAt = std::chrono::system_clock::now();
    SamplingNotice n;
    n.kind = SamplingNotice::Kind::Finished;
    n.block = kScopeBlocks;
    n.run = std::move(run);
    notices->Post(std::move(n));
}

bool ScopeSampler::Step(bool popped, const CommFrame& frame, NoticePoster* notices) {
    // 1. Start and the sending states.
    if (state_ == kFirstState) {
        blockNumber_ = 0;
        state_ = 2;
        if (notices) notices->Post(SamplingNotice{SamplingNotice::Kind::Progress, 0, 0, 0, {}});
        return true;
    }
    if (state_ == 8) {
        ++blockNumber_;
        Send(state_ + kWaitOffset);
        return true;
    }
    if (state_ >= 2 && state_ <= 14) {
        Send(state_ + kWaitOffset);
        return true;
    }
    // 2. The end: the answer to the final command is not awaited.
    if (state_ == kLastState) {
        if (finished_) return false;
        Finish(notices);
        return true;
    }
    if (state_ < 15 || state_ > 26) return false;

    // 3. A waiting state. Its request goes out again when the answer is wrong, when the
    //    link reports none, or when nothing came back in the link's own time.
    const int sender = state_ - kWaitOffset;
    if (!popped || !Answers(frame)) {
        if (clock_() - sentAt_ >= resendAfter_) return Again(sender, true, true, notices);
        return false;
    }
    if (frame.functionCode == kFuncNoAnswer) return Again(sender, true, true, notices);
    if (frame.functionCode == kFuncReadException || frame.functionCode == kFuncWriteException) {
        // Refused by the drive: the run ends here.
        SamplingNotice n;
        n.kind = SamplingNotice::Kind::Refused;
        n.registerAddress = frame.RegisterAddress();
        n.exceptionCode = frame.dataLength > 0 ? frame.data[0] : 0;
        EndRun(std::move(n), notices);
        return true;
    }
    if (!Right(frame)) {
        // The block register reading 0: not recorded yet, asked again without counting.
        const bool notYet = pending_.RegisterAddress() == kRegBlockReady &&
                            frame.functionCode == kFuncRead && frame.dataLength >= 2 &&
                            frame.Word(0) == 0;
        return Again(sender, false, !notYet, notices);
    }
    failures_ = 0;
    if (state_ >= 23) {
        // A channel block: its ten samples, stored as the drive sends them; or, read one
        // register at a time, the sample asked for, and the next one asked for.
        const size_t channel = static_cast<size_t>(state_ - 23);
        const size_t first = static_cast<size_t>(blockNumber_ - 1) * kScopeBlockSamples;
        const bool inRange = blockNumber_ >= 1 && blockNumber_ <= kScopeBlocks;
        if (blockReads_) {
            if (inRange)
                for (size_t i = 0; i < kScopeBlockSamples; ++i)
                    samples_[channel][first + i] = frame.Word(i);
        } else {
            if (inRange) samples_[channel][first + static_cast<size_t>(sample_)] = frame.Word(0);
            if (++sample_ < static_cast<int>(kScopeBlockSamples)) {
                state_ = sender;
                return true;
            }
            sample_ = 0;
        }
        if (state_ == 26) {
            if (notices)
                notices->Post(
                    SamplingNotice{SamplingNotice::Kind::Progress, blockNumber_, 0, 0, {}});
            state_ = blockNumber_ >= kScopeBlocks ? 14 : 8;
            return true;
        }
    }
    state_ = sender + 1;
    return true;
}

}  // namespace zmt
