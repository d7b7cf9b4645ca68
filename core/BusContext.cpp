/*
 * Owns the three shared frame queues and the exchange thread over them. Creating either again
 * creates nothing. The destructor stops the exchange thread and releases it before the queues it
 * was given.
 */
#include "core/BusContext.h"

namespace zmt {

BusContext::BusContext() = default;

// Stop, then release the thread, then the queues: the reverse of creation.
BusContext::~BusContext() {
    StopWorkers();
    exchange_.reset();
    replyQueue_.reset();
    requestQueue_.reset();
    priorityRequestQueue_.reset();
}

void BusContext::CreateSharedQueues() {
    if (!requestQueue_) requestQueue_ = std::make_unique<FrameQueue>(kRequestQueueCapacity);
    if (!replyQueue_) replyQueue_ = std::make_unique<FrameQueue>(kReplyQueueCapacity);
    if (!priorityRequestQueue_)
        priorityRequestQueue_ = std::make_unique<FrameQueue>(kPriorityRequestQueueCapacity);
}

ExChangeThread* BusContext::StartExchangeThread() {
    if (exchange_) return exchange_.get();
    CreateSharedQueues();
    exchange_ = std::make_unique<ExChangeThread>(replyQueue_.get(), requestQueue_.get(),
                                                 priorityRequestQueue_.get());
    exchange_->Start();
    return exchange_.get();
}

void BusContext::StopWorkers() {
    if (exchange_) exchange_->Stop();
}

}  // namespace zmt
