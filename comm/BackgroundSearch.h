#pragma once
// The bus search while the program runs: the search of BusSearch on a thread of its own,
// over the link that is open. Its requests go onto the bus's request queue like any
// service's; its own participant picks the answers of the stations it asks out of the
// replies. While it runs the link answers every request with the search's short timing
// (one attempt, no guard); the link's own timing comes back when it ends.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "comm/BusSearch.h"
#include "comm/LinkThread.h"
#include "core/BusContext.h"

namespace zmt {

class BackgroundSearch {
  public:
    struct Options {
        uint32_t first = kSearchFirstStation;
        uint32_t last = kSearchLastStation;
        uint16_t reg = 0x2000;
        int32_t timeoutMs = 30;
        // Read from each station that answers (one register each), so that its type can be
        // told (SearchAnswer::identity).
        std::vector<uint16_t> identify;
    };
    // Called on the search's thread after each station (`answer` set when it answered),
    // and once at the end with the result.
    using Progress =
        std::function<void(uint32_t asked, uint32_t total, std::optional<SearchAnswer> answer)>;
    using Finished = std::function<void(const SearchResult& result)>;

    // `bus` and `link` (the open link's loop) outlive the search.
    BackgroundSearch(BusContext& bus, LinkThread* link);
    ~BackgroundSearch();  // cancels and waits for the thread
    BackgroundSearch(const BackgroundSearch&) = delete;
    BackgroundSearch& operator=(const BackgroundSearch&) = delete;

    // False when no link is open, the bus has no exchange thread, or a search runs.
    bool Start(const Options& options, Progress progress, Finished finished);
    // Ends the search after the station being asked. Any thread.
    void Cancel() { cancel_ = true; }
    bool Running() const { return running_.load(); }
    // Waits for the thread (after the end or a cancel).
    void Join();

  private:
    class Listener;
    std::optional<CommFrame> Exchange(const CommFrame& request, int32_t timeoutMs);
    // Reads `options.identify` from the station of `answer` into its identity.
    void Identify(SearchAnswer& answer, const Options& options);

    BusContext& bus_;
    LinkThread* link_;  // not owned
    std::unique_ptr<Listener> listener_;
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};
};

}  // namespace zmt
