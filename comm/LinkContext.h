#pragma once
// The links part of the application context: which medium connects (the card type), the
// settings record (the one home of line settings, timeouts and resend counts), and the
// UI-free link of every medium. The active link is the chosen medium's; the rest of the
// program works with it through the Link interface and the medium's description. The cards
// of the UI are shells over these links.

#include <atomic>
#include <memory>

#include "comm/CanLink.h"
#include "comm/Link.h"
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

    // The link of the chosen card type (RS-485's for an unknown one), and its medium. Any
    // thread: the links live as long as the context.
    Link& Active() const { return LinkOf(GetCommCardType()); }
    const LinkMedium& ActiveMedium() const { return Active().Medium(); }
    // The link of `cardType`'s medium (RS-485's for an unknown one).
    Link& LinkOf(int cardType) const;
    // The link of every medium by index, in the order of MediumAt.
    Link& LinkAt(int index) const { return LinkOf(MediumAt(index).cardType); }
    // The link thread of the active link; null while that link is closed. For the UI
    // thread, which opens and closes the links.
    LinkThread* ActiveLinkThread() const { return Active().GetLinkThread(); }

    // The reply timeout and resend count the active link starts with.
    int GetCommTimeout() const { return Active().ReplyTimeout(); }
    void SetCommTimeout(int ms) { Active().SetReplyTimeout(ms); }
    int GetCommResendCount() const { return Active().ResendCount(); }
    void SetCommResendCount(int n) { Active().SetResendCount(n); }

  private:
    CommSettings settings_;
    std::atomic<int> cardType_{kCardRs485};
    std::unique_ptr<SerialLink> serial_;  // reads settings_.serial
    std::unique_ptr<CanLink> can_;        // reads settings_.can
    std::unique_ptr<UsbLink> usb_;        // reads settings_.usb
};

inline Link& LinkContext::LinkOf(int cardType) const {
    // The one place that maps a card type to its link.
    Link* const links[] = {serial_.get(), can_.get(), usb_.get()};
    for (Link* link : links)
        if (link->Medium().cardType == cardType) return *link;
    return *serial_;
}

}  // namespace zmt
