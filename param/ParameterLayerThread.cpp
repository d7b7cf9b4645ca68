#include "param/ParameterLayerThread.h"

#include <mutex>

#include "core/AppContext.h"
#include "data/DeviceDatabase.h"

namespace zmt {

ParameterLayerThread::ParameterLayerThread(ui::PaintManager* manager, AppContext* context)
    : BusParticipant(kServerThreadName, kReceiveQueueCapacity),
      manager_(manager),
      context_(context) {}

ParameterLayerThread::~ParameterLayerThread() {
    Shutdown();
}

AppContext& ParameterLayerThread::Context() const {
    return context_ ? *context_ : App();
}

void ParameterLayerThread::HandleCommand(uint32_t, const ThreadMessage& message) {
    switch (message.type) {
        case kMsgPause:
            pauseRequested_ = true;
            Wake();
            break;
        case kMsgResume:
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
    AppContext& ctx = Context();
    std::lock_guard<std::recursive_mutex> lock(ctx.DeviceListLock());
    for (auto& device : ctx.Devices()) {
        if (!device->database || device->database->stationAddress != reply.macAddress) continue;
        for (auto& group : device->database->groups) {
            for (ParameterRecord* record : group->parameters) {
                if (record->registerAddress == address) record->value = value;
            }
        }
    }
}

bool ParameterLayerThread::RunOnce() {
    const int mode = Context().GetWorkMode();
    CommFrame reply;
    if (mode == ModeNormal || pauseRequested_) {
        // A pause is acknowledged in every mode, so that a UI thread waiting for it after
        // a sampling run (which leaves another mode behind) never waits forever.
        if (pauseRequested_) {
            pauseAcknowledged_ = true;
            return false;
        }
        if (!Queue().Pop(reply)) return false;
        ApplyToDatabase(reply);
        return true;
    }
    if (mode == ModeParamCopy) return Queue().Pop(reply);  // the copy window counts these
    return false;
}

void ParameterLayerThread::Run() {
    while (!QuitRequested()) {
        RunOnce();
        WaitForWork();
    }
}

}  // namespace zmt
