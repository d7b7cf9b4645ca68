#pragma once
// The RS-485 card: the line settings of the serial connection, opening and closing the
// port, and the link thread that lives while the port is open.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "comm/ModbusRtu.h"
#include "comm/SerialPortThread.h"
#include "ui/ContainerUI.h"

namespace zmt {

class AppContext;

class ZMT_485NetCard : public ui::ContainerUI {
  public:
    // The card works with `context`'s queues, exchange thread and retry settings; the
    // context outlives the card (it owns it). Null: the process's context.
    explicit ZMT_485NetCard(AppContext* context = nullptr);
    ~ZMT_485NetCard() override;

    // The class text the UI library knows the card by.
    std::string_view GetClass() const override { return "485NetCard"; }

    // Opens the port with the card's line settings and starts the link thread. Port
    // numbers outside 1..10 are refused before anything is opened. On failure
    // LastError() says why.
    bool Open();
    // Closes the port, then ends the link thread; false (and the link keeps running) when
    // the port could not be closed.
    bool Close();
    bool IsOpen() const { return open_; }
    SerialPortThread* GetLinkThread() const { return link_.get(); }
    // True while the link has requests waiting, or when there is no link. Also called from
    // the monitor service's thread.
    bool LinkBusy() const;

    // To the running link, and into the context for the next one.
    void SetReplyTimeout(int32_t ms);
    void SetResendCount(int32_t n);

    void SetPort(int32_t port) { port_ = port; }
    int32_t GetPort() const { return port_; }
    void SetBaudRate(int32_t baud) { baudRate_ = baud; }
    int32_t GetBaudRate() const { return baudRate_; }
    void SetDataBits(int32_t bits) { dataBits_ = bits; }
    int32_t GetDataBits() const { return dataBits_; }
    void SetParity(char parity) { parity_ = parity; }
    char GetParity() const { return parity_; }
    void SetStopBits(int32_t bits) { stopBits_ = bits; }
    int32_t GetStopBits() const { return stopBits_; }
    // A setting of the serial driver, applied at once whether or not the port is open.
    void SetByteTimeout(int32_t ms);

    // Handed to every link thread this card starts (before it starts).
    void SetTrace(FrameTrace trace) { trace_ = std::move(trace); }
    const std::string& LastError() const { return lastError_; }

  private:
    AppContext& Context() const;

    AppContext* context_;  // not owned
    int32_t port_ = 1;
    int32_t baudRate_ = 9600;
    int32_t dataBits_ = 8;
    char parity_ = 'N';
    int32_t stopBits_ = 1;
    mutable std::mutex linkMutex_;  // protects link_ against LinkBusy from another thread
    std::unique_ptr<SerialPortThread> link_;
    bool open_ = false;
    FrameTrace trace_;
    std::string lastError_;
};

// Creates the communication cards and hands them to the context.
void InstallCards(AppContext& context);

}  // namespace zmt
