#pragma once
// The CAN card control: a thin UI shell over the UI-free CanLink. The shell is what the UI
// library knows ("CanlinkCard"); opening, closing, the adapter type and the bit rate are
// the link's, and the settings live in the settings record.

#include <cstdint>
#include <string>
#include <string_view>

#include "comm/CanLink.h"
#include "ui/ContainerUI.h"

namespace zmt {

class ZMT_CanlinkCard : public ui::ContainerUI {
  public:
    // `link` outlives the card.
    explicit ZMT_CanlinkCard(CanLink& link) : link_(link) {}

    // The class text the UI library knows the card by.
    std::string_view GetClass() const override { return "CanlinkCard"; }

    CanLink& Link() { return link_; }
    bool Open() { return link_.Open(); }
    bool Close() { return link_.Close(); }
    bool IsOpen() const { return link_.IsOpen(); }
    CanThread* GetLinkThread() const { return link_.GetLinkThread(); }
    bool LinkBusy() const { return link_.LinkBusy(); }

    void SetReplyTimeout(int32_t ms) { link_.SetReplyTimeout(ms); }
    void SetResendCount(int32_t n) { link_.SetResendCount(n); }
    // Stored for the next Open.
    void SetCanType(int32_t selection) { link_.SetCanType(selection); }
    int32_t GetCanType() const { return link_.GetCanType(); }
    void SetBaudRate(int32_t kbps) { link_.SetBaudRate(kbps); }
    int32_t GetBaudRate() const { return link_.GetBaudRate(); }
    void SetAdapter(std::string target) { link_.SetAdapter(std::move(target)); }
    // The adapter type and bit rate of the settings record, chosen for the next Open.
    void ApplySettings() { link_.ApplySettings(); }

    const std::string& LastError() const { return link_.LastError(); }

  private:
    CanLink& link_;
};

}  // namespace zmt
