/*
 * Builds and tears down the shared context. The constructor fills the tables, named events and
 * communication defaults. The destructor releases members in an explicit order, not declaration
 * order: the exchange thread is stopped, then the RS-485 card and its link thread go, all before
 * the queues. Creating the queues and the exchange twice creates nothing more. The device helpers
 * keep currentDevice_ pointing into devices_ or null.
 */
#include "core/AppContext.h"

namespace zmt {

AppContext::AppContext() {
    // Construction order: the device list lock and work mode (members above), then the
    // documents and tables, the named events, the timeouts and the settings record.
    workMode_.Set(ModeNormal);
    namedEvents_ = std::make_unique<NamedEventTable>();
    deviceCatalog_ = std::make_unique<DeviceCatalog>();
    wizardSelection_ = std::make_unique<CatalogEntry>();
    // All three events are manual-reset and start unsignalled; the result of CreateNamedEvent is
    // not checked.
    namedEvents_->CreateNamedEvent("OscilloscopeEvent", true, false);
    namedEvents_->CreateNamedEvent("ParameterEvent", true, false);
    namedEvents_->CreateNamedEvent("MonitorEvent", true, false);
    // These repeat the member initialisers: 100 ms and one resend.
    commTimeoutMs_ = 100;
    resendCount_ = 1;
    commSettings_ = std::make_unique<CommSettings>();
}

AppContext::~AppContext() {
    // Stopped first, while the queues it uses still exist.
    StopWorkers();
    namedEvents_.reset();
    currentDevice_ = nullptr;
    devices_.clear();
    deviceCatalog_.reset();
    wizardSelection_.reset();
    rs485Card_.reset();  // ends a link thread still running, before the queues go
    exchange_.reset();
    replyQueue_.reset();
    requestQueue_.reset();
    priorityRequestQueue_.reset();
    messageTexts_.clear();
    commSettings_.reset();
}

void AppContext::CreateSharedQueues() {
    if (!requestQueue_) requestQueue_ = std::make_unique<FrameQueue>(kRequestQueueCapacity);
    if (!replyQueue_) replyQueue_ = std::make_unique<FrameQueue>(kReplyQueueCapacity);
    if (!priorityRequestQueue_)
        priorityRequestQueue_ = std::make_unique<FrameQueue>(kPriorityRequestQueueCapacity);
}

ExChangeThread* AppContext::StartExchangeThread() {
    // A second call returns the running thread and creates nothing.
    if (exchange_) return exchange_.get();
    CreateSharedQueues();
    exchange_ = std::make_unique<ExChangeThread>(replyQueue_.get(), requestQueue_.get(),
                                                 priorityRequestQueue_.get());
    exchange_->Start();
    return exchange_.get();
}

void AppContext::StopWorkers() {
    if (exchange_) exchange_->Stop();
}

std::string AppContext::MessageText(int number) const {
    // With five texts, both 5 and -1 give an empty text.
    if (number < 0 || static_cast<std::size_t>(number) >= messageTexts_.size()) return {};
    return messageTexts_[number];
}

void AppContext::SelectCurrentDevice(int address) {
    currentDeviceAddress_ = address;
    // The address is stored even without a match, so GetCurrentDeviceDatabase can then return null
    // while CurrentDevice still points at the old device.
    for (auto& d : devices_) {
        if (static_cast<int>(d->stationAddress) == address) {
            currentDevice_ = d.get();
            return;
        }
    }
}

void AppContext::ClearDevices() {
    currentDevice_ = nullptr;
    devices_.clear();
}

bool AppContext::RemoveDeviceAt(int address) {
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (static_cast<int>((*it)->stationAddress) != address) continue;
        // Cleared before the erase, so the pointer never refers to a deleted device.
        if (currentDevice_ == it->get()) currentDevice_ = nullptr;
        devices_.erase(it);
        return true;
    }
    return false;
}

DeviceDatabase* AppContext::GetCurrentDeviceDatabase() const {
    for (const auto& d : devices_) {
        if (static_cast<int>(d->stationAddress) == currentDeviceAddress_) return d->database.get();
    }
    return nullptr;
}

AppContext& App() {
    static AppContext context;
    return context;
}

}  // namespace zmt
