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

// One message to a participant. Build it with the typed makers; read it with the typed
// accessors, which check the payload's size, so no receiver reads a payload of the wrong
// kind.
struct ThreadMessage {
    const void* data = nullptr;
    int32_t length = 0;
    int32_t type = 0;

    static ThreadMessage Frame(const CommFrame& frame) { return {&frame, kFrameSize, kMsgFrame}; }
    static ThreadMessage Quit() { return {nullptr, 0, kMsgQuit}; }
    // A command without payload (pause, resume, read selected, ...).
    static ThreadMessage Command(int32_t type) { return {nullptr, 0, type}; }

    // The frame of a MsgFrame of the frame's size, else null.
    const CommFrame* AsFrame() const {
        return type == kMsgFrame && length == kFrameSize && data
                   ? static_cast<const CommFrame*>(data)
                   : nullptr;
    }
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

  private:
    friend class ExChangeThread;
    ParticipantRole role_ = ParticipantRole::None;  // written under the observer list lock
    ExChangeThread* exchange_ = nullptr;            // not owned; outlives the attachment
};

}  // namespace zmt
