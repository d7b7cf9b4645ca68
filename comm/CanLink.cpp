/*
 * Maps the settings' adapter type selections to device types and names, runs the CanLink life
 * cycle, and offers a standalone round-trip benchmark. Open checks the stored type and bit rate,
 * then opens, configures and starts the adapter before it creates the CanThread and attaches it to
 * the bus's exchange thread. Close and the destructor take the link out under linkMutex_, so
 * LinkBusy on another thread never uses a thread being destroyed. Timeout and resend settings go
 * both to a running thread and into the settings record for the next Open.
 */
#include "comm/CanLink.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "comm/CanCodec.h"
#include "drivers/can/CanAdapter.h"

namespace zmt {

namespace {
constexpr uint32_t kDeviceIndex = 0;
constexpr uint32_t kChannel = 0;
constexpr uint32_t kReferenceBitRate = 0;
}  // namespace

// Selections outside 1..3 map to 0, which SetCanType and Open read as unset.
uint32_t CanDeviceTypeOf(int32_t selection) {
    switch (selection) {
        case kCanTypeUsbCan1:
            return VCI_USBCAN1;
        case kCanTypeUsbCan2:
            return VCI_USBCAN2;
        case kCanTypeUsbCan2EU:
            return VCI_USBCAN_2E_U;
        default:
            return 0;
    }
}

int32_t CanTypeSelectionOf(uint32_t deviceType) {
    for (int32_t s = kCanTypeUsbCan1; s <= kCanTypeUsbCan2EU; ++s)
        if (CanDeviceTypeOf(s) == deviceType) return s;
    return 0;
}

const char* CanTypeName(int32_t selection) {
    switch (selection) {
        case kCanTypeUsbCan1:
            return "USBCAN1";
        case kCanTypeUsbCan2:
            return "USBCAN2";
        case kCanTypeUsbCan2EU:
            return "USBCAN_2E_U";
        default:
            return "";
    }
}

CanLink::CanLink(BusContext& bus, CanSettings& settings, NoticePoster* notices)
    : bus_(bus), settings_(settings), notices_(notices) {}

CanLink::~CanLink() {
    // The link thread must not outlive the queues it uses; the adapter goes with it.
    ParticipantPtr<CanThread> link;
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        // The swap under the lock leaves link_ null before the thread is destroyed, so a
        // concurrent LinkBusy reports busy; the reset itself runs outside the lock.
        link.swap(link_);
    }
    link.reset();
    if (open_) VCI_CloseDevice(openDeviceType_, kDeviceIndex);
}

CanThread* CanLink::GetLinkThread() const {
    std::lock_guard<std::mutex> lock(linkMutex_);
    return link_.get();
}

void CanLink::SetCanType(int32_t selection) {
    // Only a selection that has a device type is kept; a rejected one leaves the settings record's
    // device type as it was.
    typeSelection_ = CanDeviceTypeOf(selection) ? selection : 0;
    if (typeSelection_) settings_.deviceType = static_cast<int32_t>(CanDeviceTypeOf(selection));
}

void CanLink::SetBaudRate(int32_t kbps) {
    uint8_t t0, t1;
    // Only the success of the bit-timing lookup matters here; Open computes the timing bytes
    // again.
    baudKbps_ = CanTimingOfBitRate(kbps, t0, t1) ? kbps : 0;
    if (baudKbps_) settings_.baudKbps = kbps;
}

bool CanLink::Open() {
    lastError_.clear();
    if (open_) {
        lastError_ = "the CAN adapter is already open";
        return false;
    }
    // Nothing is touched before the choice is complete and possible.
    if (!typeSelection_ || !baudKbps_) {
        lastError_ = "choose the CAN adapter type and bit rate in the communication settings";
        return false;
    }
    // 1. The adapter device type.
    const uint32_t deviceType = CanDeviceTypeOf(typeSelection_);
    uint32_t reference = 0;
    // Only this adapter type needs a reference value; a rate without one is refused before the
    // adapter is opened, and the message names the offered rates.
    if (deviceType == VCI_USBCAN_2E_U && !CanReferenceOfBitRate(baudKbps_, reference)) {
        lastError_ = std::string(CanTypeName(typeSelection_)) + " cannot run at " +
                     std::to_string(baudKbps_) +
                     " kbit/s; choose 1000, 800, 500, 250, 125, 100, "
                     "50 or 20 kbit/s";
        return false;
    }
    ExChangeThread* exchange = bus_.Exchange();
    // Checked before the adapter is opened, so a missing exchange thread leaves nothing open.
    if (!exchange || !bus_.ReplyQueue()) {
        lastError_ = "the frame exchange is not running";
        return false;
    }
    SetCanAdapterTarget(deviceType, kDeviceIndex, settings_.adapter);
    // 2. Open the adapter.
    if (VCI_OpenDevice(deviceType, kDeviceIndex, 0) != 1) {
        lastError_ = VCI_LastErrorText();
        return false;
    }
    // Every failure after a successful open closes the adapter again.
    auto fail = [&] {
        lastError_ = VCI_LastErrorText();
        VCI_CloseDevice(deviceType, kDeviceIndex);
        return false;
    };
    // 3. The initialisation record: accept everything, the bit timing of the rate.
    VCI_INIT_CONFIG config{};
    config.AccCode = 0;
    config.AccMask = 0xFFFFFFFFu;
    config.Filter = 0;
    CanTimingOfBitRate(baudKbps_, config.Timing0, config.Timing1);
    config.Mode = 0;
    // 4. The reference value (device type 21 only).
    if (deviceType == VCI_USBCAN_2E_U &&
        VCI_SetReference(deviceType, kDeviceIndex, kChannel, kReferenceBitRate, &reference) != 1)
        return fail();
    // 5. Initialise; 6. start.
    if (VCI_InitCAN(deviceType, kDeviceIndex, kChannel, &config) != 1) return fail();
    if (VCI_StartCAN(deviceType, kDeviceIndex, kChannel) != 1) return fail();
    // 7. The link thread with the settings' timeout and resend count, onto the bus.
    auto link = MakeParticipant<CanThread>(bus_.ReplyQueue(), deviceType, notices_);
    link->SetReplyTimeout(settings_.commTimeoutMs);
    link->SetCardType(kCardCan);
    link->SetDeviceName("CAN " +
                        (settings_.adapter.empty() ? std::string("can0") : settings_.adapter));
    link->SetResendCount(settings_.resendCount);
    link->SetStats(&bus_.Stats());
    if (trace_) link->SetTrace(trace_);
    exchange->Attach(link.get());
    link->Start();
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        link_ = std::move(link);
    }
    openDeviceType_ = deviceType;
    open_ = true;
    return true;
}

bool CanLink::Close() {
    if (!open_) return false;
    // The adapter is closed first; when that fails, link_ and open_ are left as they were and the
    // link keeps running.
    if (VCI_CloseDevice(openDeviceType_, kDeviceIndex) != 1) return false;
    ParticipantPtr<CanThread> link;
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        link.swap(link_);
    }
    // link_ is set here, because Open sets it before open_ becomes true.
    link->Notify(0, ThreadMessage::Quit());
    link.reset();  // stops the thread, detaches it, releases its queue
    open_ = false;
    openDeviceType_ = 0;
    return true;
}

bool CanLink::LinkBusy() const {
    std::lock_guard<std::mutex> lock(linkMutex_);
    if (!link_) return true;
    // A link whose channel went away takes nothing more.
    return link_->ChannelLost() || link_->TransmitQueue().HasFrames();
}

void CanLink::SetReplyTimeout(int32_t ms) {
    if (CanThread* link = GetLinkThread()) link->SetReplyTimeout(ms);
    // Stored even when no link is open, so the next Open's thread starts with it.
    settings_.commTimeoutMs = ms;
}

void CanLink::SetResendCount(int32_t n) {
    if (CanThread* link = GetLinkThread()) link->SetResendCount(n);
    settings_.resendCount = n;
}

std::optional<double> CanAdapterRoundTripMs(const std::string& adapter, int32_t typeSelection,
                                            int32_t kbps, const CommFrame& request, long repeat,
                                            int32_t timeoutMs) {
    // Index 1 keeps the benchmark apart from the link's device index 0 on the same adapter type.
    constexpr uint32_t kBenchIndex = 1;
    const uint32_t type = CanDeviceTypeOf(typeSelection);
    if (type == 0) return std::nullopt;
    SetCanAdapterTarget(type, kBenchIndex, adapter);
    if (VCI_OpenDevice(type, kBenchIndex, 0) != 1) return std::nullopt;
    VCI_INIT_CONFIG config{};
    config.AccMask = 0xFFFFFFFFu;
    CanTimingOfBitRate(kbps, config.Timing0, config.Timing1);
    uint32_t reference = 0;
    std::vector<double> ms;
    // The setup steps run in order and stop at the first failure; the device is closed afterwards
    // either way.
    if ((type != VCI_USBCAN_2E_U || !CanReferenceOfBitRate(kbps, reference) ||
         VCI_SetReference(type, kBenchIndex, kChannel, kReferenceBitRate, &reference) == 1) &&
        VCI_InitCAN(type, kBenchIndex, kChannel, &config) == 1 &&
        VCI_StartCAN(type, kBenchIndex, kChannel) == 1) {
        VCI_CAN_OBJ frame;
        EncodeCanRequest(request, frame);
        for (long i = 0; i < repeat; ++i) {
            const auto t = std::chrono::steady_clock::now();
            if (VCI_Transmit(type, kBenchIndex, kChannel, &frame, 1) != 1) break;
            VCI_CAN_OBJ answers[kCanReceiveFrames];
            const uint32_t n =
                VCI_Receive(type, kBenchIndex, kChannel, answers, kCanReceiveFrames, timeoutMs);
            // A receive that got nothing, or reported more frames than the buffer holds, is not
            // timed, so the median covers answered exchanges only.
            if (n == 0 || n > kCanReceiveFrames) continue;
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
                    .count());
        }
    }
    VCI_CloseDevice(type, kBenchIndex);
    SetCanAdapterTarget(type, kBenchIndex, "");
    if (ms.empty()) return std::nullopt;
    std::sort(ms.begin(), ms.end());
    // Upper median: with the samples 3.1, 3.2, 3.5 and 4.0 it returns 3.5, at index 2.
    return ms[ms.size() / 2];
}

}  // namespace zmt
