#include "param/ParameterLayerThread.h"

#include <mutex>

#include "data/DeviceDatabase.h"

namespace zmt {

ParameterLayerThread::ParameterLayerThread(BusContext& bus, ProjectState& project,
                                           NoticePoster* notices)
    : BusParticipant(kServerThreadName, kReceiveQueueCapacity),
      bus_(bus),
      project_(project),
      notices_(notices) {}

ParameterLayerThread::~ParameterLayerThread() {
    Shutdown();
}

void ParameterLayerThread::HandleCommand(uint32_t, const ThreadMessage& message) {
    switch (message.type) {
        case kMsgPause:
            pauseRequested_ = true;
            Wake();
            break;
        case kMsgResume:
            // The list was rebuilt: what was posted for the old one no longer applies.
            ++listGeneration_;
            pauseRequested_ = false;
            pauseAcknowledged_ = false;
            Wake();
            break;
        default:
            // Row requests need the parameter area's rows; without them there is nothing
            // to queue.
            break;
    }
}

void ParameterLayerThread::ApplyToDatabase(const CommFrame& reply) {
    if (reply.functionCode != kFuncRead && reply.functionCode != kFuncWrite) return;
    const int32_t address = reply.RegisterAddress();
    const int32_t value = reply.Word(0);
    {
        std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
        for (auto& device : project_.Devices()) {
            if (!device->database || device->database->stationAddress != reply.macAddress) continue;
            for (auto& group : device->database->groups) {
                for (ParameterRecord* record : group->parameters) {
                    if (record->registerAddress == address) record->value = value;
                }
            }
        }
    }
    if (notices_) {
        notices_->Post(ParameterValueNotice{reply.macAddress, reply.RegisterAddress(),
                                            reply.Word(0), reply.functionCode,
                                            listGeneration_.load()});
    }
}

bool ParameterLayerThread::RunOnce() {
    // A pause is acknowledged in every mode, so that a UI thread waiting for it after a
    // sampling run (which leaves another mode behind) never waits forever.
    if (pauseRequested_) pauseAcknowledged_ = true;
    CommFrame reply;
    if (!Queue().Pop(reply)) return false;
    // Paused, or in a mode in which no parameter batch listens: the reply is dropped.
    if (pauseRequested_) return true;
    const int mode = bus_.WorkMode().Get();
    if (mode == ModeNormal) ApplyToDatabase(reply);
    // ModeParamCopy: the copy window counts these once it exists; until then dropped.
    return true;
}

}  // namespace zmt
