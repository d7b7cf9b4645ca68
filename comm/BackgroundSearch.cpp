/*
 * Runs a bus search on its own thread over the shared request queue, so it can run alongside other
 * services. Each request is stamped with kOriginSearch and pushed to the bus's request queue. The
 * reply is then awaited in a Listener attached to the exchange thread, until a deadline of the
 * reply timeout plus a margin. Start attaches a new Listener, sets search timing on the link and
 * launches the thread. That thread runs BusSearch::Run with Exchange as its transport, reads the
 * identify registers of each station that answered without an exception, restores the link's
 * timing, clears running_ and calls finished. The destructor cancels and then joins.
 */
#include "comm/BackgroundSearch.h"

#include <algorithm>
#include <chrono>

#include "core/BusParticipant.h"

namespace zmt {

namespace {
using Clock = std::chrono::steady_clock;
// Beyond the reply timeout: requests of other services queued ahead of the search's.
constexpr int kQueueMarginMs = 2000;
}  // namespace

// The search's participant: replies arrive in its queue; the search thread waits there.
class BackgroundSearch::Listener : public BusParticipant {
  public:
    // Claims kOriginSearch, the origin that Exchange stamps on every search request.
    Listener() : BusParticipant(kServerThreadName, kReceiveQueueCapacity) {
        ClaimOrigins(kOriginSearch, kOriginSearch);
    }
    ~Listener() override { Shutdown(); }

    // The reply or timeout frame of `station`, or nothing once `deadline` has passed.
    std::optional<CommFrame> WaitStation(uint32_t station, Clock::time_point deadline) {
        CommFrame f;
        for (;;) {
            while (Queue().Pop(f)) {
                // Frames for other stations are drained and dropped, so a late reply from an
                // earlier station cannot be taken for this one.
                if (f.macAddress == station) return f;  // others: replies that name nobody
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            // Waits in slices of at most kWorkerCycleMs, then drains the queue again and rechecks
            // the deadline.
            WaitForWork(static_cast<int>(std::min<long long>(left.count(), kWorkerCycleMs)));
        }
    }
};

BackgroundSearch::BackgroundSearch(BusContext& bus, LinkThread* link) : bus_(bus), link_(link) {}

BackgroundSearch::~BackgroundSearch() {
    Cancel();
    Join();
}

void BackgroundSearch::Join() {
    if (thread_.joinable()) thread_.join();
    if (listener_) {
        // The listener is detached before it is destroyed, so the exchange thread does not keep a
        // pointer to a freed participant.
        if (ExChangeThread* exchange = bus_.Exchange()) exchange->Detach(listener_.get());
        listener_.reset();
    }
}

std::optional<CommFrame> BackgroundSearch::Exchange(const CommFrame& request, int32_t timeoutMs) {
    CommFrame marked = request;
    marked.origin = kOriginSearch;
    // A missing queue or a failed push returns nothing at once, the same as no reply.
    if (!bus_.RequestQueue() || !bus_.RequestQueue()->Push(marked)) return std::nullopt;
    return listener_->WaitStation(
        request.macAddress, Clock::now() + std::chrono::milliseconds(timeoutMs + kQueueMarginMs));
}

void BackgroundSearch::Identify(SearchAnswer& answer, const Options& options) {
    for (uint16_t reg : options.identify) {
        if (cancel_.load()) return;
        const std::optional<CommFrame> reply =
            Exchange(MakeReadRequest(answer.station, reg, 1), options.timeoutMs);
        // Only a read reply of this station for this register tells a value.
        if (reply && reply->macAddress == answer.station && reply->functionCode == kFuncRead &&
            reply->RegisterAddress() == reg && reply->dataLength >= 2)
            answer.identity.emplace_back(reg, reply->Word(0));
    }
}

bool BackgroundSearch::Start(const Options& options, Progress progress, Finished finished) {
    // Refuses while a search runs, or when there is no link or exchange thread. Join reaps the
    // thread and listener of a finished earlier run.
    if (running_.load() || !link_ || !bus_.Exchange()) return false;
    Join();
    listener_ = std::make_unique<Listener>();
    bus_.Exchange()->Attach(listener_.get());
    cancel_ = false;
    running_ = true;
    // The link's reply timeout and resend count are saved before SetSearchTiming changes them, and
    // the thread restores them once the search ends.
    const int32_t timeout = link_->GetReplyTimeout();
    const int32_t resends = link_->GetResendCount();
    link_->SetSearchTiming(options.timeoutMs);
    thread_ = std::thread([this, options, progress = std::move(progress),
                           finished = std::move(finished), timeout, resends] {
        const SearchResult result = BusSearch::Run(
            options.first, options.last, options.reg,
            [&](const CommFrame& request) { return Exchange(request, options.timeoutMs); },
            [&](uint32_t asked, uint32_t total, const SearchAnswer* answer) {
                std::optional<SearchAnswer> told;
                if (answer) {
                    told = *answer;
                    // The identity is read into a copy, so progress receives the answer with its
                    // identity while BusSearch's own answer is left unchanged.
                    if (!answer->exception) Identify(*told, options);
                }
                if (progress) progress(asked, total, told);
                // Returning false makes Run stop once cancel_ is set.
                return !cancel_.load();
            });
        // The link's own timing again.
        link_->SetReplyTimeout(timeout);
        link_->SetResendCount(resends);
        // running_ is cleared before finished is called, so the finished callback can start
        // another search.
        running_ = false;
        if (finished) finished(result);
    });
    return true;
}

}  // namespace zmt
