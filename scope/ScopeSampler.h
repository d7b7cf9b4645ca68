#pragma once
// The oscilloscope's exchange with a drive: the sampling settings written to registers
// 0x0180-0x0183, the commands of 0x0186, and 25 blocks of ten samples per channel read
// back, 4 x 250 samples in all. The run is a machine of 27 states stepped by the monitor
// service while the work mode is sampling; its requests go onto the priority queue.
//
// Media without block reads (CAN, USB: one register a request) read a channel's ten
// samples as ten reads of one register each (0x0187, 0x0188, ... 0x0190 for channel 1):
// states 10-13 then send a single read and their waiting states 23-26 take one sample,
// going back to the sending state for the next one until the ten are in. A run is then
// 6 + 25 x (2 + 40) + 1 = 1057 requests. Whether the medium reads blocks is asked at the
// start of each run (SetMediumReadsBlocks).
//
// States 2-14 send a request and move to the waiting state that belongs to it (15-27):
//
//   1  block := 0                 -> 2
//   2  write 0x0180 = rate        -> 15     9  read 0x0185, 1 register     -> 22
//   3  write 0x0181 = count       -> 16    10  read 0x0187, 10 (channel 1) -> 23
//   4  write 0x0182 = ch 1 and 2  -> 17    11  read 0x0191, 10 (channel 2) -> 24
//   5  write 0x0183 = ch 3 and 4  -> 18    12  read 0x019B, 10 (channel 3) -> 25
//   6  write 0x0186 = 0x00        -> 19    13  read 0x01A5, 10 (channel 4) -> 26
//   7  write 0x0186 = 0x37        -> 20    14  write 0x0186 = 0x38         -> 27
//   8  block += 1, write 0x0184 = block -> 21
//
// A waiting state goes on when the answer to its request arrives and is right (the echo
// of the value written, the block number ready, ten samples), and back to its sending
// state when the answer is wrong or the link reports no answer; 26 goes to 8 for the next
// block or, after block 25, to 14. State 27 ends the run (work mode "sampling ended") and
// hands the samples to the UI. 6 + 25 x 6 + 1 = 157 requests when every answer is right.
//
// Pace: the machine moves as soon as an answer arrives (the monitor service steps it for
// every reply and again while it has a request to send), so a run takes the line's time.
// A request is sent again only when its answer came and was wrong, when the link reported
// that it got none (a timeout frame), or when nothing at all came back within the link's
// own time to give up (SetResendAfter): never while its answer may still be on the way.
// Answers to other requests (stale copies, other stations) are ignored.
//
// Byte order: every value of these registers travels with its two bytes exchanged (a
// value x goes out as register value (x & 0xFF) << 8 | x >> 8, and echoes and the block
// register are compared in that form); the samples are stored as the drive sends them.
// The channel registers carry two channel numbers of one byte each, the first channel of
// the pair in the register's low byte: the value written is first << 8 | second, which the
// exchange turns into that layout.
//
// A drive that refuses a request (an exception reply) ends the run and says so: sending
// the same refused request for ever would tell the user nothing. So does a request that
// goes unanswered, or is answered wrongly, kAttemptsPerRequest times in a row (a Failed
// notice). Only a block register still reading 0 (the block is not recorded yet, the
// drive's documented answer) is asked again without counting: that drive is answering.
//
// Station: every request of a run goes to the station of its settings (the one chosen in
// the sampling panel), and only that station's answers are taken.
//
// Threads: StartSampling and CancelSampling run on the UI thread, StepSampling on the
// monitor service thread. One mutex guards the settings, the state and the samples; the
// settings and state are stored before the work mode becomes sampling, so the service
// never steps a half-set run.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/BusContext.h"
#include "core/SamplingStepper.h"
#include "scope/ScopeRun.h"

namespace zmt {

// Registers of the oscilloscope.
inline constexpr uint16_t kRegSampleRate = 0x0180;
inline constexpr uint16_t kRegSampleCount = 0x0181;
inline constexpr uint16_t kRegChannels12 = 0x0182;
inline constexpr uint16_t kRegChannels34 = 0x0183;
inline constexpr uint16_t kRegBlockWanted = 0x0184;
inline constexpr uint16_t kRegBlockReady = 0x0185;
inline constexpr uint16_t kRegSampleCommand = 0x0186;
inline constexpr uint16_t kRegChannelBlock[kScopeChannels] = {0x0187, 0x0191, 0x019B, 0x01A5};
// Commands of 0x0186.
inline constexpr uint16_t kSampleClear = 0x00;
inline constexpr uint16_t kSampleStart = 0x37;  // '7'
inline constexpr uint16_t kSampleEnd = 0x38;    // '8'

// A value as it travels in the sampling registers.
constexpr uint16_t ExchangeBytes(uint16_t v) {
    return static_cast<uint16_t>(((v & 0xFF) << 8) | (v >> 8));
}

class ScopeSampler : public SamplingStepper {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFirstState = 1;
    static constexpr int kLastState = 27;
    // Without SetResendAfter: the link's default time to give up (100 ms reply timeout,
    // one resend after the guard) and some room.
    static constexpr std::chrono::milliseconds kDefaultResendAfter{600};
    // Attempts of one request (each with the link's own resends) before the run gives up.
    static constexpr int kAttemptsPerRequest = 5;

    explicit ScopeSampler(BusContext& bus);

    // UI thread. Stores the settings and state 1, then sets the work mode to sampling.
    // Not while a run is going (answers false).
    bool StartSampling(const ScopeSettings& settings);
    // UI thread. Stops the run where it stands: work mode "sampling ended". The state and
    // samples stay; the next start begins again at state 1.
    void CancelSampling();
    bool Running() const;
    // UI thread, once the page has shown how a run ended (finished, refused or cancelled):
    // the bus goes back to normal work, so the network, monitor and parameter services
    // listen to their answers again (left in "sampling ended", every probed card would
    // show offline and the monitor would stand still). A run started since is left alone.
    void ReleaseBus();

    // How long a waiting state waits for any answer before it sends its request again.
    // Any thread; taken by the next request sent.
    void SetResendAfter(std::chrono::milliseconds after);
    // Whether the medium in use reads ten registers in one request (RS-485), asked at each
    // start; without a probe it does. Set before the first run.
    void SetMediumReadsBlocks(std::function<bool()> probe);
    void SetClock(std::function<Clock::time_point()> clock);

    // --- SamplingStepper (monitor service thread) ---
    bool StepSampling(bool popped, const CommFrame& frame, NoticePoster* notices) override;
    int MsUntilDue() const override;

    // --- what tests and the UI look at (any thread) ---
    int State() const;
    int BlockNumber() const;
    ScopeSettings Settings() const;
    ScopeSamples Samples() const;
    // Requests sent in the current run (re-sent ones included).
    int RequestsSent() const;

    // The request a sending state (2-14) sends for `block` and `settings`; in the channel
    // states (10-13) a `sample` of 0-9 asks for that one sample's register instead of the
    // block of ten.
    static CommFrame RequestOf(int state, int block, const ScopeSettings& settings,
                               int sample = -1);

  private:
    // The action of the current state; answers whether something happened.
    bool Step(bool popped, const CommFrame& frame, NoticePoster* notices);
    void Send(int waitState);
    // True when `frame` answers the request of the waiting state (right or wrong).
    bool Answers(const CommFrame& frame) const;
    bool Right(const CommFrame& frame) const;
    void Finish(NoticePoster* notices);
    // The request of the waiting state `sender` + 13 failed once more: sent again, or, at
    // the last attempt, the run ends and says so. `counted` false: an answer that only
    // says "not yet", sent again without counting.
    bool Again(int sender, bool noAnswer, bool counted, NoticePoster* notices);
    // Ends the run (the work mode says so) and tells `n`, with the block it stopped at.
    void EndRun(SamplingNotice n, NoticePoster* notices);

    BusContext& bus_;
    mutable std::mutex mutex_;  // protects everything below
    ScopeSettings settings_;
    int state_ = 0;
    int blockNumber_ = 0;
    ScopeSamples samples_{};
    CommFrame pending_{};  // the request the waiting state waits for
    Clock::time_point sentAt_{};
    int requestsSent_ = 0;
    bool finished_ = false;   // state 27 has done its work for this run
    bool blockReads_ = true;  // this run reads a channel's ten samples in one request
    int sample_ = 0;          // without block reads: the sample of the channel being read
    int failures_ = 0;        // failed attempts of the request being sent, in a row
    std::function<bool()> mediumReadsBlocks_;
    std::chrono::milliseconds resendAfter_ = kDefaultResendAfter;
    std::function<Clock::time_point()> clock_ = [] { return Clock::now(); };
};

}  // namespace zmt
