#include "comm/NetLayerThread.h"

#include <algorithm>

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
    // Only normal work mode listens; a timeout frame is silence, not an answer (a request
    // taken back or a link gone tells nothing of the station).
    if (bus_.WorkMode().Get() != ModeNormal || !notices_) return true;
    if (reply.functionCode == kFuncNoAnswer) {
        if (reply.dataLength > 0 && reply.data[0] == kNoAnswerTimeout)
            notices_->Post(StationSilentNotice{reply.macAddress});
        return true;
    }
    StationHeardNotice heard;
    heard.station = reply.macAddress;
    if (reply.functionCode == kFuncRead) {
        heard.registerAddress = reply.RegisterAddress();
        const size_t words = std::min<size_t>(reply.dataLength / 2, kFrameMaxRegisters);
        heard.count = static_cast<uint8_t>(words);
        for (size_t i = 0; i < words; ++i)
            heard.words[i] =
                static_cast<uint16_t>(reply.data[2 * i] | (reply.data[2 * i + 1] << 8));
    }
    notices_->Post(heard);
    return true;
}

}  // namespace zmt
