#include "core/BusParticipant.h"

#include "core/ExChangeThread.h"

namespace zmt {

BusParticipant::BusParticipant(std::string name, uint32_t queueCapacity)
    : name_(std::move(name)), queue_(queueCapacity) {
    queue_.SetConsumerWaker(&WakeSignal());
}

BusParticipant::~BusParticipant() {
    Shutdown();
    queue_.SetConsumerWaker(nullptr);
}

void BusParticipant::Notify(uint32_t senderThreadId, const ThreadMessage& message) {
    switch (message.type) {
        case kMsgFrame:
            if (message.length == kFrameSize && message.data) {
                queue_.Push(*static_cast<const CommFrame*>(message.data));
            }
            break;
        case kMsgQuit:
            RequestQuit();
            break;
        default:
            HandleCommand(senderThreadId, message);
            break;
    }
}

void BusParticipant::RequestQuit() {
    quit_ = true;
    Wake();
}

void BusParticipant::Shutdown() {
    RequestQuit();
    StopIfRunning();
    if (exchange_) {
        exchange_->Detach(this);
        exchange_ = nullptr;
    }
}

}  // namespace zmt
