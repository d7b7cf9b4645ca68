#include "comm/UsbLink.h"

namespace zmt {

UsbLink::UsbLink(BusContext& bus, UsbSettings& settings, NoticePoster* notices)
    : bus_(bus), settings_(settings), notices_(notices) {}

UsbLink::~UsbLink() {
    // The link thread must not outlive the queues it uses, nor the device it reads.
    if (device_) device_->Cancel();
    ParticipantPtr<USBThread> link;
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        link.swap(link_);
    }
    link.reset();
    device_.reset();
}

USBThread* UsbLink::GetLinkThread() const {
    std::lock_guard<std::mutex> lock(linkMutex_);
    return link_.get();
}

void UsbLink::SetNoticePoster(NoticePoster* notices) {
    notices_.store(notices);
    if (USBThread* link = GetLinkThread()) link->SetNoticePoster(notices);
}

void UsbLink::DeviceWentAway(const std::string& what) {
    gone_ = true;
    const std::string reason = "the " + what + " was unplugged";
    {
        // The link thread ends every request and tells the user, once.
        std::lock_guard<std::mutex> lock(linkMutex_);
        if (link_) {
            link_->ChannelGone(reason);
            return;
        }
    }
    if (NoticePoster* notices = notices_.load())
        notices->Post(LinkLostNotice{kCardUsb, reason, DeviceName()});
}

bool UsbLink::Open() {
    lastError_.clear();
    lastFailure_ = UsbOpenFailure::None;
    if (open_) {
        lastError_ = "the USB link is already open";
        lastFailure_ = UsbOpenFailure::Other;
        return false;
    }
    ExChangeThread* exchange = bus_.Exchange();
    if (!exchange || !bus_.ReplyQueue()) {
        lastError_ = "the frame exchange is not running";
        lastFailure_ = UsbOpenFailure::Other;
        return false;
    }
    // 1. The device: found, configured, its interface claimed.
    gone_ = false;
    auto device = OpenUsbDevice(
        settings_.device, [this](const std::string& what) { DeviceWentAway(what); }, lastFailure_,
        lastError_);
    if (!device) return false;
    // 2. The link thread with the settings' timeout and resend count, onto the bus.
    auto link = MakeParticipant<USBThread>(bus_.ReplyQueue(), *device, notices_.load());
    link->SetReplyTimeout(settings_.commTimeoutMs);
    link->SetCardType(kCardUsb);
    link->SetDeviceName(DeviceName());
    link->SetResendCount(settings_.resendCount);
    link->SetStats(&bus_.Stats());
    if (trace_) link->SetTrace(trace_);
    exchange->Attach(link.get());
    link->Start();
    device_ = std::move(device);
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        link_ = std::move(link);
    }
    open_ = true;
    return true;
}

bool UsbLink::Close() {
    if (!open_ || !device_) return false;
    // 1. A pending read ends at once; 2. the link thread ends; 3. the device is released.
    device_->Cancel();
    ParticipantPtr<USBThread> link;
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        link.swap(link_);
    }
    link->Notify(0, ThreadMessage::Quit());
    link.reset();  // stops the thread, detaches it, releases its queue
    device_.reset();
    open_ = false;
    return true;
}

bool UsbLink::LinkBusy() const {
    std::lock_guard<std::mutex> lock(linkMutex_);
    if (!link_) return true;
    // A link whose channel went away takes nothing more.
    return link_->ChannelLost() || link_->TransmitQueue().HasFrames();
}

void UsbLink::SetReplyTimeout(int32_t ms) {
    if (USBThread* link = GetLinkThread()) link->SetReplyTimeout(ms);
    settings_.commTimeoutMs = ms;
}

void UsbLink::SetResendCount(int32_t n) {
    if (USBThread* link = GetLinkThread()) link->SetResendCount(n);
    settings_.resendCount = n;
}

}  // namespace zmt
