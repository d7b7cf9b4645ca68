/*
 * An event flag built on a mutex and a condition variable, plus a table that creates such events
 * by name and hands out pointers to them. A manual-reset event stays set until Reset; any other
 * event is cleared by the Wait that consumes it.
 */
#include "core/NamedEvent.h"

#include <chrono>

namespace zmt {

void NamedEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    // Notified after the lock is released; each waiter rechecks signalled_ under the lock.
    cv_.notify_all();
}

void NamedEvent::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}

bool NamedEvent::IsSignalled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return signalled_;
}

bool NamedEvent::Wait(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    bool ok = cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return signalled_; });
    // notify_all may wake several waiters, but on an auto-reset event only the first to retake the
    // lock sees the flag and clears it; the others keep waiting.
    if (ok && !manualReset_) signalled_ = false;
    return ok;
}

NamedEventTable::NamedEventTable() { events_.reserve(kBuckets); }

NamedEventTable::~NamedEventTable() { CloseAllNamedEvents(); }

int NamedEventTable::CreateNamedEvent(const std::string& name, bool manualReset,
                                      bool initiallySignalled) {
    if (name.empty()) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // A duplicate name answers 0 and keeps the existing event.
    if (events_.count(name)) return 0;
    events_.emplace(name, std::make_unique<NamedEvent>(manualReset, initiallySignalled));
    return 1;
}

int NamedEventTable::FindNamedEvent(const std::string& name, NamedEvent** out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = events_.find(name);
    if (it == events_.end()) return 0;
    // The event stays owned by the table, so this pointer lasts until CloseAllNamedEvents or the
    // table's destruction.
    if (out) *out = it->second.get();
    return 1;
}

void NamedEventTable::CloseAllNamedEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

}  // namespace zmt
