#include "monitor/MonitorLayerThread.h"

#include <mutex>

#include "core/AppContext.h"

namespace zmt {

MonitorLayerThread::MonitorLayerThread(ui::PaintManager* manager, const std::atomic<int>* shownPage,
                                       AppContext* context)
    : BusParticipant(kServerThreadName, kReceiveQueueCapacity),
      manager_(manager),
      shownPage_(shownPage),
      context_(context) {}

MonitorLayerThread::~MonitorLayerThread() {
    Shutdown();
}

AppContext& MonitorLayerThread::Context() const {
    return context_ ? *context_ : App();
}

bool MonitorLayerThread::RunOnce() {
    AppContext& ctx = Context();
    CommFrame frame;
    const int mode = ctx.GetWorkMode();
    // 1. Sampling: one frame per pass belongs to the sampler; none exists yet.
    if (mode == ModeSampling) return Queue().Pop(frame);
    // 2. Normal mode on the monitor page: poll the area and apply one reply, under the
    //    device list lock. The area has no monitor groups yet, so nothing is queued.
    if (mode == ModeNormal && ctx.MainWindow() && shownPage_ &&
        shownPage_->load() == kMonitorPage) {
        std::lock_guard<std::recursive_mutex> lock(ctx.DeviceListLock());
        return Queue().Pop(frame);
    }
    // 3. Any other case: the frames wait in the queue.
    return false;
}

void MonitorLayerThread::Run() {
    while (!QuitRequested()) {
        RunOnce();
        WaitForWork();
    }
}

}  // namespace zmt
