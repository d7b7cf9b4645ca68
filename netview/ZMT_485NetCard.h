#pragma once
// The RS-485 card control: a thin UI shell over the UI-free SerialLink. The shell is what
// the UI library knows ("485NetCard"); opening, closing and the line settings are the
// link's, and the line settings live in the settings record.

#include <cstdint>
#include <string>
#include <string_view>

#include "comm/SerialLink.h"
#include "ui/ContainerUI.h"

namespace zmt {

class ZMT_485NetCard : public ui::ContainerUI {
  public:
    // `link` outlives the card.
    explicit ZMT_485NetCard(SerialLink& link) : link_(link) {}

    // The class text the UI library knows the card by.
    std::string_view GetClass() const override { return "485NetCard"; }

    SerialLink& Link() { return link_; }
    bool Open() { return link_.Open(); }
    bool Close() { return link_.Close(); }
    bool IsOpen() const { return link_.IsOpen(); }
    SerialPortThread* GetLinkThread() const { return link_.GetLinkThread(); }
    bool LinkBusy() const { return link_.LinkBusy(); }

    void SetReplyTimeout(int32_t ms) { link_.SetReplyTimeout(ms); }
    void SetResendCount(int32_t n) { link_.SetResendCount(n); }
    // Line settings: stored in the settings record; an open port keeps its line until the
    // next open.
    void SetPort(int32_t port) { link_.Settings().comPort = port; }
    int32_t GetPort() const { return link_.Settings().comPort; }
    void SetBaudRate(int32_t baud) { link_.Settings().baudRate = baud; }
    int32_t GetBaudRate() const { return link_.Settings().baudRate; }
    void SetDataBits(int32_t bits) { link_.Settings().dataBits = bits; }
    int32_t GetDataBits() const { return link_.Settings().dataBits; }
    void SetParity(char parity) { link_.Settings().parity = parity; }
    char GetParity() const { return link_.Settings().parity; }
    void SetStopBits(int32_t bits) { link_.Settings().stopBits = bits; }
    int32_t GetStopBits() const { return link_.Settings().stopBits; }
    void SetByteTimeout(int32_t ms) { link_.SetByteTimeout(ms); }

    void SetTrace(FrameTrace trace) { link_.SetTrace(std::move(trace)); }
    const std::string& LastError() const { return link_.LastError(); }

  private:
    SerialLink& link_;
};

}  // namespace zmt
