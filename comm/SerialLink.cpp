/*
 * Opens and closes a serial port through the serial-driver calls and keeps one SerialPortThread
 * running while the port is open. Open checks in turn that no port is open yet, that the port
 * number is in range, and that the bus has an exchange thread and a reply queue. Only then does it
 * open the device with the settings record's line values, build the link thread, attach it to the
 * exchange and start it. Close and the destructor swap the thread out of link_ under linkMutex_
 * and release it outside the lock. The setters write both to the running thread and to the
 * settings record.
 */
#include "comm/SerialLink.h"

#include "drivers/serial/SerialDriver.h"

namespace zmt {

SerialLink::SerialLink(BusContext& bus, SerialSettings& settings, NoticePoster* notices)
    : bus_(bus), settings_(settings), notices_(notices) {}

// Unlike Close, the result of closing the port is not checked here, so the thread is released
// either way.
SerialLink::~SerialLink() {
    // The link thread must not outlive the queues it uses; the port goes with it.
    ParticipantPtr<SerialPortThread> link;
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        link.swap(link_);
    }
    if (open_) QRW_CloseDevice(openPort_);
    link.reset();
}

SerialPortThread* SerialLink::GetLinkThread() const {
    std::lock_guard<std::mutex> lock(linkMutex_);
    return link_.get();
}

// open_ is checked first, so a second Open never opens another port over the first one; the
// message names the port that is open.
bool SerialLink::Open() {
    lastError_.clear();
    const int32_t port = settings_.comPort;
    if (open_) {
        lastError_ = "COM" + std::to_string(openPort_) + " is already open";
        return false;
    }
    if (port < kSerialPortMin || port > kSerialPortMax) {
        lastError_ = "COM" + std::to_string(port) + ": port numbers go from 1 to 10";
        return false;
    }
    ExChangeThread* exchange = bus_.Exchange();
    if (!exchange || !bus_.ReplyQueue()) {
        lastError_ = "the frame exchange is not running";
        return false;
    }
    // 1. Open the port.
    if (QRW_OpenDevicePath(port, devicePath_, settings_.baudRate, settings_.parity,
                           settings_.dataBits, settings_.stopBits) != 1) {
        lastError_ = QRW_LastErrorText();
        return false;
    }
    // The silence that ends a reply comes from frameTimeoutMs; SetByteTimeout changes it later
    // while the port is open.
    QRW_SetPortByteTimeout(port, settings_.frameTimeoutMs);
    // 2. The link thread with the settings' timeout and resend count.
    auto link = MakeParticipant<SerialPortThread>(bus_.ReplyQueue(), nullptr, notices_);
    link->SetReplyTimeout(settings_.commTimeoutMs);
    link->SetCardType(kCardRs485);
    // For port 3 the name is "COM3 (" followed by the driver's device path and ")".
    link->SetDeviceName("COM" + std::to_string(port) + " (" + QRW_DevicePath(port) + ")");
    link->SetResendCount(settings_.resendCount);
    // The port was range-checked above, so SetPort always takes it here.
    link->SetPort(port);
    link->SetStats(&bus_.Stats());
    if (trace_) link->SetTrace(trace_);
    // 3. Onto the bus, and go.
    exchange->Attach(link.get());
    // The thread starts before it is stored in link_, so LinkBusy keeps answering true until Open
    // has finished.
    link->Start();
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        link_ = std::move(link);
    }
    // open_ is set only after link_ is assigned, so while open_ is true link_ holds a thread.
    openPort_ = port;
    open_ = true;
    return true;
}

bool SerialLink::Close() {
    if (!open_) return false;
    if (QRW_CloseDevice(openPort_) != 1) return false;
    ParticipantPtr<SerialPortThread> link;
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        link.swap(link_);
    }
    // link cannot be null here, because open_ was true.
    link->Notify(0, ThreadMessage::Quit());
    link.reset();  // stops the thread, detaches it, releases its queue
    open_ = false;
    openPort_ = 0;
    return true;
}

bool SerialLink::LinkBusy() const {
    std::lock_guard<std::mutex> lock(linkMutex_);
    // With no link it counts as busy, so a caller that waits for an idle link sends nothing while
    // the port is closed.
    if (!link_) return true;
    // A link whose channel went away takes nothing more.
    return link_->ChannelLost() || link_->TransmitQueue().HasFrames();
}

void SerialLink::SetNoticePoster(NoticePoster* notices) {
    // Kept so the next thread that Open creates gets it too.
    notices_ = notices;
    std::lock_guard<std::mutex> lock(linkMutex_);
    if (link_) link_->SetNoticePoster(notices);
}

void SerialLink::SetReplyTimeout(int32_t ms) {
    if (SerialPortThread* link = GetLinkThread()) link->SetReplyTimeout(ms);
    // When no link runs, only the settings change, and the next Open starts from that value.
    settings_.commTimeoutMs = ms;
}

void SerialLink::SetResendCount(int32_t n) {
    if (SerialPortThread* link = GetLinkThread()) link->SetResendCount(n);
    settings_.resendCount = n;
}

void SerialLink::SetByteTimeout(int32_t ms) {
    settings_.frameTimeoutMs = ms;
    // The byte timeout goes to the port through the driver, not to the link thread.
    if (open_) QRW_SetPortByteTimeout(openPort_, ms);
}

}  // namespace zmt
