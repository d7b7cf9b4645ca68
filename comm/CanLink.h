#pragma once
// The CAN link without any UI: opening the adapter with the adapter type and bit rate the
// settings chose, the link thread that lives while it is open, and closing it. One of the
// Link interface's media (comm/Link.h). The card control of the UI (ZMT_CanlinkCard) is a
// thin shell over it; the command-line tool uses it directly.
//
// The adapter type and bit rate are unset until SetCanType and SetBaudRate are called (by
// the settings page, a loaded project, or the command line): an Open before that fails
// without touching the adapter.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "comm/CanThread.h"
#include "comm/Link.h"
#include "core/BusContext.h"
#include "core/ChangeNotice.h"
#include "data/CommSettings.h"

namespace zmt {

// Adapter type selections, as the settings name them.
enum CanTypeSelection : int32_t {
    kCanTypeUsbCan1 = 1,    // "USBCAN1"
    kCanTypeUsbCan2 = 2,    // "USBCAN2"
    kCanTypeUsbCan2EU = 3,  // "USBCAN_2E_U"
};
// The adapter device type of a selection (0: none).
uint32_t CanDeviceTypeOf(int32_t selection);
// The selection of an adapter device type (0: none).
int32_t CanTypeSelectionOf(uint32_t deviceType);
// The name the settings show for a selection ("" for none).
const char* CanTypeName(int32_t selection);
// The bit rates the settings offer, in kbit/s.
inline constexpr int32_t kCanOfferedRates[] = {1000, 800, 500, 250, 125, 100, 50, 20};

// The adapter's own round trip for `request`, without the runtime, for benchmarks: `repeat`
// exchanges through the adapter calls on a second device index of the same adapter type
// and target (`adapter` as CanSettings::adapter), each answer waited for directly, at most
// `timeoutMs`. The median in ms; nothing when it cannot be measured.
std::optional<double> CanAdapterRoundTripMs(const std::string& adapter, int32_t typeSelection,
                                            int32_t kbps, const CommFrame& request, long repeat,
                                            int32_t timeoutMs);

class CanLink : public Link {
  public:
    // The link works with `bus`'s queues and exchange thread and reads `settings`; both
    // outlive it. `notices` (may be null) receives what the link has for the user.
    CanLink(BusContext& bus, CanSettings& settings, NoticePoster* notices = nullptr);
    ~CanLink() override;
    CanLink(const CanLink&) = delete;
    CanLink& operator=(const CanLink&) = delete;

    const LinkMedium& Medium() const override { return MediumOf(kCardCan); }

    // Opens and starts the adapter, then starts the link thread. On failure the adapter is
    // closed again and LastError() says why.
    bool Open() override;
    // Closes the adapter, then ends the link thread; false (and the link keeps running)
    // when the adapter could not be closed.
    bool Close() override;
    bool IsOpen() const override { return open_; }
    CanThread* GetLinkThread() const override;
    // True while the link has requests waiting, when its channel went away, or when there
    // is no link. Any thread.
    bool LinkBusy() const override;

    // Stored for the next Open (into the settings record too). A selection outside 1..3 or
    // a bit rate without bit timing leaves the choice unset.
    void SetCanType(int32_t selection);
    void SetBaudRate(int32_t kbps);
    // Both from the settings record (its device type and bit rate), as the settings page
    // and a loaded project choose them.
    void ApplySettings() override {
        SetCanType(CanTypeSelectionOf(static_cast<uint32_t>(settings_.deviceType)));
        SetBaudRate(settings_.baudKbps);
    }
    int32_t GetCanType() const { return typeSelection_; }
    int32_t GetBaudRate() const { return baudKbps_; }
    // The adapter (an interface name such as "can0", or "sim:PATH"; empty: the default),
    // into the settings for the next Open.
    void SetAdapter(std::string target) { settings_.adapter = std::move(target); }
    // To the running link, and into the settings for the next one.
    void SetReplyTimeout(int32_t ms) override;
    void SetResendCount(int32_t n) override;
    int32_t ReplyTimeout() const override { return settings_.commTimeoutMs; }
    int32_t ResendCount() const override { return settings_.resendCount; }

    CanSettings& Settings() { return settings_; }
    void SetNoticePoster(NoticePoster* notices) override { notices_ = notices; }
    // Every frame of the links opened from now on goes to `trace` (on the link thread).
    void SetTrace(FrameTrace trace) override { trace_ = std::move(trace); }
    const std::string& LastError() const override { return lastError_; }

  private:
    BusContext& bus_;
    CanSettings& settings_;
    NoticePoster* notices_;      // not owned
    int32_t typeSelection_ = 0;  // 0: unset
    int32_t baudKbps_ = 0;       // 0: unset
    uint32_t openDeviceType_ = 0;
    mutable std::mutex linkMutex_;  // protects link_ against LinkBusy from another thread
    ParticipantPtr<CanThread> link_;
    bool open_ = false;
    std::string lastError_;
    FrameTrace trace_;
};

}  // namespace zmt
