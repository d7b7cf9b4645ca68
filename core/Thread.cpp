#include "core/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zmt {

namespace {
// Nice value for a priority level; levels above normal need privileges and fall back to
// normal when refused.
int NiceForLevel(uint32_t level) {
    switch (level) {
        case 0: return -2;
        case 1: return -1;
        case 3: return 1;
        case 4: return 15;
        default: return 0;
    }
}
}  // namespace

Thread::Thread() : control_(std::make_shared<ThreadControl>()) {}

Thread::~Thread() {
    StopIfRunning();
    if (thread_.joinable()) thread_.join();
}

void Thread::StopIfRunning() {
    if (!thread_.joinable()) return;
    // Stop waits for the end (or gives up and detaches); a thread that already ended is
    // joined at once.
    StopImpl();
}

int Thread::Start() {
    if (control_->started.exchange(true)) return -1;
    // Marked running before the thread exists, so that a Stop right after Start waits.
    control_->running = true;
    try {
        // The control block goes to the thread by shared pointer: it outlives a thread
        // that Stop had to detach.
        thread_ = std::thread(&Thread::Entry, this, control_);
    } catch (...) {
        control_->running = false;
        return -1;
    }
    control_->created = true;
    return 0;
}

void Thread::Entry(Thread* self, std::shared_ptr<ThreadControl> control) {
    control->threadId = static_cast<uint32_t>(::syscall(SYS_gettid));
    int nice = NiceForLevel(control->priorityLevel);
    if (nice != 0) ::setpriority(PRIO_PROCESS, control->threadId.load(), nice);
    try {
        self->Run();
    } catch (...) {
        // An exception ends only this thread.
    }
    control->running = false;
    control->stopRequested = false;
    {
        std::lock_guard<std::mutex> lock(control->endMutex);
        control->ended = true;
    }
    control->endCv.notify_all();
}

int Thread::Stop() { return StopImpl(); }

int Thread::StopImpl() {
    if (!thread_.joinable()) return 0;
    if (thread_.get_id() == std::this_thread::get_id()) return -1;  // a thread cannot wait for itself
    control_->stopRequested = true;
    waker_.Wake();
    bool ended;
    {
        std::unique_lock<std::mutex> lock(control_->endMutex);
        ended = control_->endCv.wait_for(lock, std::chrono::milliseconds(control_->stopWaitMs),
                                         [this] { return control_->ended; });
    }
    if (ended) {
        thread_.join();
        return 0;
    }
    // No safe way to kill a thread here: let it go and report the failure.
    thread_.detach();
    control_->running = false;
    return -1;
}

}  // namespace zmt
