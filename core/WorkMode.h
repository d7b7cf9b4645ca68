#pragma once
// The work mode and its owner: which service acts on the replies (5 normal, 7 parameter
// copy, 8 sampling, 4 sampling ended). Every read and write takes the mode's own lock; a
// change is announced to the wake-up signals of the services that listen, so a service
// whose work depends on the mode never has to poll for it.

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/Thread.h"
#include "core/Waker.h"

namespace zmt {

enum WorkMode : int {
    ModeSamplingEnded = 4,
    ModeNormal = 5,
    ModeParamCopy = 7,
    ModeSampling = 8,
};

class WorkModeOwner {
  public:
    WorkModeOwner() { mode_.Set(ModeNormal); }

    int Get() const { return mode_.Get(); }
    // Stores the mode and, when it changed, wakes every listener.
    void Set(int mode) {
        if (mode_.Get() == mode) return;
        mode_.Set(mode);
        std::lock_guard<std::mutex> lock(listenersMutex_);
        for (Waker* w : listeners_) w->Wake();
    }

    // A listener stays registered until removed; remove it before it goes away.
    void AddListener(Waker* waker) {
        std::lock_guard<std::mutex> lock(listenersMutex_);
        listeners_.push_back(waker);
    }
    void RemoveListener(Waker* waker) {
        std::lock_guard<std::mutex> lock(listenersMutex_);
        listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), waker),
                         listeners_.end());
    }

  private:
    GuardedInt mode_;
    mutable std::mutex listenersMutex_;  // protects listeners_
    std::vector<Waker*> listeners_;      // not owned
};

}  // namespace zmt
