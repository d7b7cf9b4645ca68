#pragma once
// Bus participants and the messages the bus hands them.

#include <cstdint>
#include <string>

namespace zmt {

inline constexpr int32_t kMsgFrame = 4;  // MsgFrame: data is a CommFrame, length its size
inline constexpr int32_t kMsgQuit = 9;   // MsgQuit: end the receiver's loop

inline constexpr const char* kCommThreadName = "CommThread";      // link threads
inline constexpr const char* kServerThreadName = "ServerThread";  // service threads

struct ThreadMessage {
    const void* data = nullptr;
    int32_t length = 0;
    int32_t type = 0;
};

// A participant of the frame bus. The exchange thread calls GetName and Notify; Notify
// for MsgFrame only copies the frame into the participant's own queue, for MsgQuit only
// sets a flag: all processing happens on the participant's own thread.
class ThreadObserver {
public:
    virtual ~ThreadObserver() = default;
    virtual std::string GetName() const { return "ThreadObserver"; }
    virtual void Notify(uint32_t senderThreadId, const ThreadMessage& message) {
        (void)senderThreadId;
        (void)message;
    }
};

}  // namespace zmt
