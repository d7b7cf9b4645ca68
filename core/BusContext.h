#pragma once
// The bus part of the application context: the three shared queues, the exchange thread,
// the work mode and the line statistics. The services are handed this part by their owner;
// nothing in it knows devices, databases, cards or windows.

#include <memory>
#include <string>

#include "core/ExChangeThread.h"
#include "core/FrameQueue.h"
#include "core/LineStats.h"
#include "core/WorkMode.h"

namespace zmt {

class BusContext {
  public:
    BusContext();
    ~BusContext();  // stops the exchange thread before the queues go
    BusContext(const BusContext&) = delete;
    BusContext& operator=(const BusContext&) = delete;

    // Creates RequestQueue (1000), ReplyQueue (100) and PriorityRequestQueue (100).
    void CreateSharedQueues();
    FrameQueue* ReplyQueue() const { return replyQueue_.get(); }
    FrameQueue* RequestQueue() const { return requestQueue_.get(); }
    FrameQueue* PriorityRequestQueue() const { return priorityRequestQueue_.get(); }
    // Creates and starts the exchange thread over the shared queues (created first when
    // missing).
    ExChangeThread* StartExchangeThread();
    ExChangeThread* Exchange() const { return exchange_.get(); }
    // Stops the exchange thread.
    void StopWorkers();

    WorkModeOwner& WorkMode() { return workMode_; }
    // The line statistics per station the links count into.
    LineStats& Stats() { return *stats_; }

  private:
    WorkModeOwner workMode_;
    std::unique_ptr<FrameQueue> replyQueue_;
    std::unique_ptr<FrameQueue> requestQueue_;
    std::unique_ptr<FrameQueue> priorityRequestQueue_;
    std::unique_ptr<ExChangeThread> exchange_;
    std::unique_ptr<LineStats> stats_ = std::make_unique<LineStats>();
};

}  // namespace zmt
