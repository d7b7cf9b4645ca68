#include "comm/NetLayerThread.h"

#include "core/AppContext.h"

namespace zmt {

NetLayerThread::NetLayerThread(ui::PaintManager* manager, AppContext* context)
    : BusParticipant(kServerThreadName, kReceiveQueueCapacity),
      manager_(manager),
      context_(context) {}

NetLayerThread::~NetLayerThread() {
    Shutdown();
}

AppContext& NetLayerThread::Context() const {
    return context_ ? *context_ : App();
}

void NetLayerThread::SetStationSink(StationSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex_);
    sink_ = std::move(sink);
}

bool NetLayerThread::RunOnce() {
    // In other work modes the replies wait in the queue (it fills and drops the rest).
    if (Context().GetWorkMode() != ModeNormal) return false;
    CommFrame reply;
    if (!Queue().Pop(reply)) return false;
    std::lock_guard<std::mutex> lock(sinkMutex_);
    if (sink_) sink_(reply.macAddress);
    return true;
}

void NetLayerThread::Run() {
    while (!QuitRequested()) {
        RunOnce();
        WaitForWork();
    }
}

}  // namespace zmt
