/*
 * Opens and closes the serial port for the RS-485 card and keeps one SerialPortThread running in
 * between, attached to the context's exchange thread and answering on its reply queue. Open fully
 * builds and starts the thread before publishing it in link_ under linkMutex_; Close closes the
 * port first, then ends the thread. Timeout and resend changes reach both a running link and the
 * context.
 */
#include "comm/ZMT_485NetCard.h"

#include "core/AppContext.h"
#include "core/ThreadObserver.h"
#include "drivers/serial/SerialDriver.h"

namespace zmt {

ZMT_485NetCard::ZMT_485NetCard(AppContext* context) : context_(context) {}

// The link is taken out under the lock first, so a LinkBusy on another thread sees no link, and so
// reports busy, from then on; the port is closed only if a link existed.
ZMT_485NetCard::~ZMT_485NetCard() {
    // The link thread must not outlive the queues it uses; the port goes with it.
    std::unique_ptr<SerialPortThread> link;
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        link.swap(link_);
    }
    if (link) {
        QRW_CloseDevice(port_);
        link.reset();
    }
}

AppContext& ZMT_485NetCard::Context() const {
    return context_ ? *context_ : App();
}

bool ZMT_485NetCard::Open() {
    lastError_.clear();
    if (open_) {
        lastError_ = "COM" + std::to_string(port_) + " is already open";
        return false;
    }
    // The range is checked before the exchange, so port 0 or 11 is refused even when no exchange
    // thread runs.
    if (port_ < kSerialPortMin || port_ > kSerialPortMax) {
        lastError_ = "COM" + std::to_string(port_) + ": port numbers go from 1 to 10";
        return false;
    }
    AppContext& ctx = Context();
    ExChangeThread* exchange = ctx.Exchange();
    if (!exchange || !ctx.ReplyQueue()) {
        lastError_ = "the frame exchange is not running";
        return false;
    }
    // 1. Open the port.
    if (QRW_OpenDevice(port_, baudRate_, parity_, dataBits_, stopBits_) != 1) {
        lastError_ = QRW_LastErrorText();
        return false;
    }
    // 2. The link thread with the context's timeout and resend count.
    auto link = std::make_unique<SerialPortThread>(ctx.ReplyQueue());
    link->SetReplyTimeout(ctx.GetCommTimeout());
    link->SetResendCount(ctx.GetCommResendCount());
    link->SetPort(port_);
    if (trace_) link->SetTrace(trace_);
    // 3. Onto the bus, and go.
    exchange->Attach(link.get());
    link->SetExchange(exchange);
    link->Start();
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        link_ = std::move(link);
    }
    open_ = true;
    return true;
}

bool ZMT_485NetCard::Close() {
    if (!open_) return false;
    if (QRW_CloseDevice(port_) != 1) return false;
    std::unique_ptr<SerialPortThread> link;
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        link.swap(link_);
    }
    ThreadMessage quit{nullptr, 0, kMsgQuit};
    link->Notify(0, quit);
    link.reset();  // stops the thread, detaches it, releases its queue
    open_ = false;
    return true;
}

bool ZMT_485NetCard::LinkBusy() const {
    std::lock_guard<std::mutex> lock(linkMutex_);
    if (!link_) return true;
    return link_->TransmitQueue().HasFrames();
}

void ZMT_485NetCard::SetReplyTimeout(int32_t ms) {
    if (link_) link_->SetReplyTimeout(ms);
    Context().SetCommTimeout(ms);
}

void ZMT_485NetCard::SetResendCount(int32_t n) {
    if (link_) link_->SetResendCount(n);
    Context().SetCommResendCount(n);
}

void ZMT_485NetCard::SetByteTimeout(int32_t ms) {
    QRW_SetByteTimeout(ms);
}

void InstallCards(AppContext& context) {
    // Passes this context's address, so the card uses it rather than falling back to App().
    context.SetRs485Card(Own(std::make_unique<ZMT_485NetCard>(&context)));
}

}  // namespace zmt
