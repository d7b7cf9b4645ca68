#pragma once
// The USB card control: a thin UI shell over the UI-free UsbLink. The shell is what the UI
// library knows ("USBCard"); opening, closing and the device are the link's, and the
// settings live in the settings record.

#include <cstdint>
#include <string>
#include <string_view>

#include "comm/UsbLink.h"
#include "ui/ContainerUI.h"

namespace zmt {

class ZMT_USBCard : public ui::ContainerUI {
  public:
    // `link` outlives the card.
    explicit ZMT_USBCard(UsbLink& link) : link_(link) {}

    // The class text the UI library knows the card by.
    std::string_view GetClass() const override { return "USBCard"; }

    UsbLink& Link() { return link_; }
    bool Open() { return link_.Open(); }
    bool Close() { return link_.Close(); }
    bool IsOpen() const { return link_.IsOpen(); }
    USBThread* GetLinkThread() const { return link_.GetLinkThread(); }
    bool LinkBusy() const { return link_.LinkBusy(); }
    UsbDevice* GetDeviceHandle() const { return link_.GetDeviceHandle(); }

    void SetReplyTimeout(int32_t ms) { link_.SetReplyTimeout(ms); }
    void SetResendCount(int32_t n) { link_.SetResendCount(n); }
    // The device for the next Open ("" the real device, "sim:PATH" the simulator).
    void SetDevice(std::string target) { link_.SetDevice(std::move(target)); }

    const std::string& LastError() const { return link_.LastError(); }

  private:
    UsbLink& link_;
};

}  // namespace zmt
