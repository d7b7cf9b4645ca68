#include "comm/NetLayerThread.h"

namespace zmt {

NetLayerThread::NetLayerThread(BusContext& bus, NoticePoster* notices)
    : BusParticipant(kServerThreadName, kReceiveQueueCapacity), bus_(bus), notices_(notices) {
    // Any reply tells that its station is there, whoever asked.
    WatchLine(true);
}

NetLayerThread::~NetLayerThread() {
    Shutdown();
}

bool NetLayerThread::RunOnce() {
    CommFrame reply;
    if (!Queue().Pop(reply)) return false;
    // Only normal work mode listens; a timeout frame is silence, not an answer.
    if (bus_.WorkMode().Get() != ModeNormal) return true;
    if (reply.functionCode == kFuncNoAnswer) return true;
    if (notices_) notices_->Post(StationHeardNotice{reply.macAddress});
    return true;
}

}  // namespace zmt
