#pragma once
// Bus participants and the messages the bus hands them.

#include <cstdint>
#include <string>

#include "core/CommFrame.h"
#include "core/MessageNumbers.h"

namespace zmt {

inline constexpr const char* kCommThreadName = "CommThread";      // link threads
inline constexpr const char* kServerThreadName = "ServerThread";  // service threads

// What a participant is to the bus, decided once when it is attached, from its GetName.
enum class ParticipantRole {
    None,     // neither name: receives nothing
    Link,     // "CommThread": receives requests
    Service,  // "ServerThread": receives replies
};

ParticipantRole RoleForName(const std::string& name);

// One message to a participant: a frame, a quit, or a command number without payload. A
// service's commands with a payload are typed values of the service's own (the parameter
// service's ParameterCommand), never a payload behind this message.
struct ThreadMessage {
    int32_t type = 0;
    const CommFrame* frame = nullptr;  // MsgFrame: the frame, valid during the call

    static ThreadMessage Frame(const CommFrame& frame) { return {kMsgFrame, &frame}; }
    static ThreadMessage Quit() { return {kMsgQuit, nullptr}; }
    // A command without payload (pause, resume).
    static ThreadMessage Command(int32_t type) { return {type, nullptr}; }

    // The frame of a MsgFrame, else null.
    const CommFrame* AsFrame() const { return type == kMsgFrame ? frame : nullptr; }
};

class ExChangeThread;

// A participant of the frame bus. The exchange thread calls GetName once (at Attach) and
// Notify; Notify for MsgFrame only copies the frame into the participant's own queue, for
// MsgQuit only sets a flag: all processing happens on the participant's own thread.
class ThreadObserver {
  public:
    virtual ~ThreadObserver() = default;
    virtual std::string GetName() const { return "ThreadObserver"; }
    virtual void Notify(uint32_t senderThreadId, const ThreadMessage& message) {
        (void)senderThreadId;
        (void)message;
    }

    // Set by ExChangeThread::Attach and cleared by Detach.
    ParticipantRole Role() const { return role_; }
    ExChangeThread* AttachedTo() const { return exchange_; }

    // Which replies a service receives: those whose mark (CommFrame::origin) lies in one of
    // its claimed ranges, those marked kOriginNone, and, when it watches the line, every
    // reply. Set before Attach; never changed while attached.
    void ClaimOrigins(uint16_t first, uint16_t last) {
        if (claimCount_ < kMaxClaims) claims_[claimCount_++] = {first, last};
    }
    void WatchLine(bool on) { watchesLine_ = on; }
    bool WatchesLine() const { return watchesLine_; }
    // Whether a reply marked `origin` is this participant's to receive.
    bool ReceivesReplyOf(uint16_t origin) const {
        if (watchesLine_ || origin == kOriginNone) return true;
        for (int i = 0; i < claimCount_; ++i)
            if (origin >= claims_[i].first && origin <= claims_[i].last) return true;
        return false;
    }

  private:
    friend class ExChangeThread;
    static constexpr int kMaxClaims = 4;
    struct Claim {
        uint16_t first, last;
    };
    ParticipantRole role_ = ParticipantRole::None;  // written under the observer list lock
    ExChangeThread* exchange_ = nullptr;            // not owned; outlives the attachment
    Claim claims_[kMaxClaims] = {};
    int claimCount_ = 0;
    bool watchesLine_ = false;
};

}  // namespace zmt
