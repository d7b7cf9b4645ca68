#pragma once
// Named events: our own small event objects, kept by name in a table of the context.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zmt {

class NamedEvent {
public:
    NamedEvent(bool manualReset, bool initiallySignalled)
        : manualReset_(manualReset), signalled_(initiallySignalled) {}

    void Set();
    void Reset();
    bool IsSignalled() const;
    // Waits until signalled or `ms` passed; an auto-reset event is reset by the wait
    // that sees it. True when signalled.
    bool Wait(int ms);

private:
    mutable std::mutex mutex_;  // protects signalled_
    std::condition_variable cv_;
    const bool manualReset_;
    bool signalled_;
};

class NamedEventTable {
public:
    static constexpr std::size_t kBuckets = 83;

    NamedEventTable();
    ~NamedEventTable();

    // 1 on success, 0 when the name is empty or taken (nothing is stored then).
    int CreateNamedEvent(const std::string& name, bool manualReset, bool initiallySignalled);
    // 1 when found; `out` then points at the event (owned by the table).
    int FindNamedEvent(const std::string& name, NamedEvent** out) const;
    void CloseAllNamedEvents();

private:
    mutable std::mutex mutex_;  // protects events_
    std::unordered_map<std::string, std::unique_ptr<NamedEvent>> events_;
};

}  // namespace zmt
