#pragma once
// The RS-485 link without any UI: opening and closing the serial port with the line
// settings of the settings record, and the link thread that lives while the port is open.
// One of the Link interface's media (comm/Link.h). The card control of the UI
// (ZMT_485NetCard) is a thin shell over it; the command-line tool uses it directly.
//
// The line settings live in the settings record (one home); changing them while the port
// is open applies them on the next open, and the open port stays the one that Close
// closes.

#include <cstdint>
#include <mutex>
#include <string>

#include "comm/Link.h"
#include "comm/SerialPortThread.h"
#include "core/BusContext.h"
#include "core/ChangeNotice.h"
#include "data/CommSettings.h"

namespace zmt {

class SerialLink : public Link {
  public:
    // The link works with `bus`'s queues and exchange thread and reads `settings`; both
    // outlive it. `notices` (may be null) receives what the link has for the user.
    SerialLink(BusContext& bus, SerialSettings& settings, NoticePoster* notices = nullptr);
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    const LinkMedium& Medium() const override { return MediumOf(kCardRs485); }

    // Opens the port with the settings' line and starts the link thread. Port numbers
    // outside 1..10 are refused before anything is opened. On failure LastError() says why.
    bool Open() override;
    // Closes the port, then ends the link thread; false (and the link keeps running) when
    // the port could not be closed.
    bool Close() override;
    bool IsOpen() const override { return open_; }
    SerialPortThread* GetLinkThread() const override;
    // True while the link has requests waiting, when its channel went away, or when there
    // is no link. Any thread.
    bool LinkBusy() const override;
    // The number the open port is known by (0 when closed).
    int32_t OpenPortNumber() const { return openPort_; }

    // To the running link, and into the settings for the next one.
    void SetReplyTimeout(int32_t ms) override;
    void SetResendCount(int32_t n) override;
    int32_t ReplyTimeout() const override { return settings_.commTimeoutMs; }
    int32_t ResendCount() const override { return settings_.resendCount; }
    // The silence that ends a reply: into the settings, and at once to the open port.
    void SetByteTimeout(int32_t ms);
    // A device to open instead of the one the port number stands for (empty: none). The
    // port is known by the settings' number while it is open.
    void SetDevicePath(std::string path) { devicePath_ = std::move(path); }
    const std::string& DevicePath() const { return devicePath_; }

    SerialSettings& Settings() { return settings_; }
    const SerialSettings& Settings() const { return settings_; }
    // For the running link thread too; its owner removes it before the poster goes.
    void SetNoticePoster(NoticePoster* notices) override;
    // Handed to every link thread this link starts (before it starts).
    void SetTrace(FrameTrace trace) override { trace_ = std::move(trace); }
    const std::string& LastError() const override { return lastError_; }

  private:
    BusContext& bus_;
    SerialSettings& settings_;
    NoticePoster* notices_;  // not owned
    std::string devicePath_;
    int32_t openPort_ = 0;          // the port number opened; 0 when closed
    mutable std::mutex linkMutex_;  // protects link_ against LinkBusy from another thread
    ParticipantPtr<SerialPortThread> link_;
    bool open_ = false;
    FrameTrace trace_;
    std::string lastError_;
};

}  // namespace zmt
