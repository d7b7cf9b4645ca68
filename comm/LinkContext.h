#pragma once
// The links part of the application context: which card type connects, the settings
// record (the one home of line settings, timeouts and resend counts), and the UI-free link
// objects. The cards of the UI are shells over these links.

#include <atomic>
#include <memory>

#include "comm/CanLink.h"
#include "comm/SerialLink.h"
#include "comm/UsbLink.h"
#include "core/BusContext.h"
#include "data/CommSettings.h"

namespace zmt {

class LinkContext {
  public:
    explicit LinkContext(BusContext& bus)
        : serial_(std::make_unique<SerialLink>(bus, settings_.serial)),
          can_(std::make_unique<CanLink>(bus, settings_.can)),
          usb_(std::make_unique<UsbLink>(bus, settings_.usb)) {}
    LinkContext(const LinkContext&) = delete;
    LinkContext& operator=(const LinkContext&) = delete;

    // Any thread: the monitor service asks on every pass which link to look at, while the
    // UI thread may change the selection.
    int GetCommCardType() const { return cardType_.load(std::memory_order_acquire); }
    void SetCommCardType(int type) { cardType_.store(type, std::memory_order_release); }
    CommSettings& Settings() { return settings_; }
    SerialLink& Serial() { return *serial_; }
    CanLink& Can() { return *can_; }
    UsbLink& Usb() { return *usb_; }
    // The link thread of the selected card type's link; null while that link is closed.
    // For the UI thread, which opens and closes the links.
    LinkThread* ActiveLinkThread() const;

    // The reply timeout and resend count a link of the selected card type starts with.
    int GetCommTimeout() const;
    void SetCommTimeout(int ms);
    int GetCommResendCount() const;
    void SetCommResendCount(int n);

  private:
    CommSettings settings_;
    std::atomic<int> cardType_{kCardRs485};
    std::unique_ptr<SerialLink> serial_;  // reads settings_.serial
    std::unique_ptr<CanLink> can_;        // reads settings_.can
    std::unique_ptr<UsbLink> usb_;        // reads settings_.usb
};

inline LinkThread* LinkContext::ActiveLinkThread() const {
    switch (GetCommCardType()) {
        case kCardCan:
            return can_->GetLinkThread();
        case kCardUsb:
            return usb_->GetLinkThread();
        default:
            return serial_->GetLinkThread();
    }
}

inline int LinkContext::GetCommTimeout() const {
    switch (GetCommCardType()) {
        case kCardCan:
            return settings_.can.commTimeoutMs;
        case kCardUsb:
            return settings_.usb.commTimeoutMs;
        default:
            return settings_.serial.commTimeoutMs;
    }
}

inline void LinkContext::SetCommTimeout(int ms) {
    switch (GetCommCardType()) {
        case kCardCan:
            can_->SetReplyTimeout(ms);
            break;
        case kCardUsb:
            usb_->SetReplyTimeout(ms);
            break;
        default:
            serial_->SetReplyTimeout(ms);
            break;
    }
}

inline int LinkContext::GetCommResendCount() const {
    switch (GetCommCardType()) {
        case kCardCan:
            return settings_.can.resendCount;
        case kCardUsb:
            return settings_.usb.resendCount;
        default:
            return settings_.serial.resendCount;
    }
}

inline void LinkContext::SetCommResendCount(int n) {
    switch (GetCommCardType()) {
        case kCardCan:
            can_->SetResendCount(n);
            break;
        case kCardUsb:
            usb_->SetResendCount(n);
            break;
        default:
            serial_->SetResendCount(n);
            break;
    }
}

}  // namespace zmt
