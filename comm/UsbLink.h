#pragma once
// The USB link without any UI: opening the device, the link thread that lives while it is
// open, and closing it. One of the Link interface's media (comm/Link.h). The USB card
// control of the UI (ZMT_USBCard) is a thin shell over it; the command-line tool uses it
// directly.
//
// A device that goes away while open (unplugged, or the simulator ended) ends the link
// thread's loop at once: every request it holds or is still handed is answered as not
// sent, and the user is told once (a LinkLostNotice to the notice poster), until the owner
// closes the link. Close never waits for a pending read: it cancels it first.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "comm/Link.h"
#include "comm/UsbThread.h"
#include "core/BusContext.h"
#include "core/ChangeNotice.h"
#include "data/CommSettings.h"
#include "drivers/usb/UsbDevice.h"

namespace zmt {

class UsbLink : public Link {
  public:
    // The link works with `bus`'s queues and exchange thread and reads `settings`; both
    // outlive it. `notices` (may be null) receives what the link has for the user.
    UsbLink(BusContext& bus, UsbSettings& settings, NoticePoster* notices = nullptr);
    ~UsbLink() override;
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    const LinkMedium& Medium() const override { return MediumOf(kCardUsb); }

    // Opens the device the settings name and starts the link thread. On failure nothing
    // stays open and LastError() says why (LastFailure() what kind of failure).
    bool Open() override;
    // Ends the pending read, the link thread and the device; false when not open.
    bool Close() override;
    bool IsOpen() const override { return open_; }
    USBThread* GetLinkThread() const override;
    // The open device (null when closed).
    UsbDevice* GetDeviceHandle() const { return device_.get(); }
    // True while the link has requests waiting, when its channel went away, or when there
    // is no link. Any thread.
    bool LinkBusy() const override;
    // Whether the open device has gone away. Any thread.
    bool DeviceGone() const { return gone_.load(); }

    // To the running link, and into the settings for the next one.
    void SetReplyTimeout(int32_t ms) override;
    void SetResendCount(int32_t n) override;
    int32_t ReplyTimeout() const override { return settings_.commTimeoutMs; }
    int32_t ResendCount() const override { return settings_.resendCount; }
    // The device for the next Open (see UsbSettings::device).
    void SetDevice(std::string target) { settings_.device = std::move(target); }

    UsbSettings& Settings() { return settings_; }
    // Any thread; also where the news of a device gone away goes.
    void SetNoticePoster(NoticePoster* notices) override;
    // Handed to every link thread this link starts (before it starts).
    void SetTrace(FrameTrace trace) override { trace_ = std::move(trace); }
    const std::string& LastError() const override { return lastError_; }
    UsbOpenFailure LastFailure() const { return lastFailure_; }

  private:
    // The device as the user knows it: "USB" and the device setting.
    std::string DeviceName() const {
        return settings_.device.empty() ? std::string("USB 0804:0201") : "USB " + settings_.device;
    }
    // On the device's reader thread.
    void DeviceWentAway(const std::string& what);

    BusContext& bus_;
    UsbSettings& settings_;
    std::atomic<NoticePoster*> notices_;  // not owned
    mutable std::mutex linkMutex_;        // protects link_ against LinkBusy from another thread
    ParticipantPtr<USBThread> link_;
    std::unique_ptr<UsbDevice> device_;  // outlives link_, which uses it
    bool open_ = false;
    std::atomic<bool> gone_{false};
    FrameTrace trace_;
    std::string lastError_;
    UsbOpenFailure lastFailure_ = UsbOpenFailure::None;
};

}  // namespace zmt
