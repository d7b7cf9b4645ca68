#include "monitor/MonitorLayerThread.h"

#include <mutex>

namespace zmt {

MonitorLayerThread::MonitorLayerThread(BusContext& bus, ProjectState& project,
                                       const std::atomic<int>* shownPage, NoticePoster* notices)
    : BusParticipant(kServerThreadName, kReceiveQueueCapacity),
      bus_(bus),
      project_(project),
      shownPage_(shownPage),
      notices_(notices) {
    // A change of the work mode is work for this service (sampling starts or ends).
    bus_.WorkMode().AddListener(&WakeSignal());
}

MonitorLayerThread::~MonitorLayerThread() {
    Shutdown();
    bus_.WorkMode().RemoveListener(&WakeSignal());
}

bool MonitorLayerThread::RunOnce() {
    CommFrame frame;
    if (!Queue().Pop(frame)) return false;
    const int mode = bus_.WorkMode().Get();
    // 1. Sampling: the frame belongs to the sampler; none exists yet.
    if (mode == ModeSampling) return true;
    // 2. Normal mode on the monitor page: apply the reply to the monitor rows, under the
    //    device list lock. The area has no monitor groups yet.
    if (mode == ModeNormal && shownPage_ && shownPage_->load() == kMonitorPage) {
        std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
        return true;
    }
    // 3. Any other case: nobody listens; the frame is dropped.
    return true;
}

}  // namespace zmt
