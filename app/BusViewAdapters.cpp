/*
 * Adapts the bus view's device cards to the online scan and the device manager, and writes line
 * statistics and alarm reads onto those cards. BusViewScanCards passes each index to
 * NetBus::CardAt and returns a neutral value when no card is there. The two statistics formatters
 * build English or Chinese text from a StationStats, and ShowCardStatistics puts the long form on
 * the card tooltips. ShowStationAlarm and CardManagedDevice::SetStationAddress walk the project's
 * device list under its recursive lock and match devices to cards by station address.
 */
#include "app/BusViewAdapters.h"

#include <cstdio>
#include <mutex>

#include "app/AppContext.h"

#include "data/DeviceDatabase.h"
#include "data/ProjectDevice.h"
#include "data/ProjectState.h"
#include "netview/NetBus.h"

namespace zmt {

int BusViewScanCards::Count() const {
    return view_.CardCount();
}

// Any card that is not a servo counts as an inverter; a missing card counts as neither.
bool BusViewScanCards::IsInverter(int index) const {
    const ZMT_Inventer* card = view_.CardAt(index);
    return card && !card->IsServo();
}

// Station 0 is returned for a missing card.
uint32_t BusViewScanCards::Station(int index) const {
    const ZMT_Inventer* card = view_.CardAt(index);
    return card ? static_cast<uint32_t>(card->MacAddress()) : 0;
}

uint16_t BusViewScanCards::ProbeRegister(int index) const {
    const ZMT_Inventer* card = view_.CardAt(index);
    return card ? static_cast<uint16_t>(card->ProbeRegister()) : 0;
}

int BusViewScanCards::OnlineFlag(int index) const {
    const ZMT_Inventer* card = view_.CardAt(index);
    return card ? card->GetOnlineFlag() : 0;
}

void BusViewScanCards::SetOnlineFlag(int index, int flag) {
    if (ZMT_Inventer* card = view_.CardAt(index)) card->SetOnlineFlag(flag);
}

void BusViewScanCards::ShowOnline(int index, bool online) {
    if (ZMT_Inventer* card = view_.CardAt(index)) card->ShowOnlineBar(online);
}

int BusViewScanCards::AlarmRegister(int index) const {
    const ZMT_Inventer* card = view_.CardAt(index);
    // -1 for a missing card.
    return card ? card->AlarmRegister() : -1;
}

// The median reads "-" until at least one answer exists; a medianReplyUs of 12345 reads "12.3 ms".
// The remaining counters are appended only when they are not 0, so a station with no errors ends
// at the median.
std::string StationStatsShortText(uint32_t station, const StationStats& s, int language) {
    char median[32] = "-";
    if (s.answers > 0) std::snprintf(median, sizeof median, "%.1f ms", s.medianReplyUs / 1000.0);
    const auto n = [](uint64_t v) { return std::to_string(v); };
    const bool cn = language == kLanguageChinese;
    std::string text =
        cn ? "站 " + std::to_string(station) + "：请求 " + n(s.requests) + "，应答 " +
                 n(s.answers) + "，超时 " + n(s.timeouts) + "，应答时间 " + median
           : "Station " + std::to_string(station) + ": requests " + n(s.requests) + ", answers " +
                 n(s.answers) + ", timeouts " + n(s.timeouts) + ", median reply " + median;
    // Each extra counter with its English and Chinese label, in the order they are appended.
    const struct {
        uint64_t count;
        const char* en;
        const char* zh;
    } others[] = {{s.exceptions, "exceptions", "异常"},
                  {s.crcErrors, "CRC errors", "校验错误"},
                  {s.wrongStation, "wrong station", "错站应答"},
                  {s.duplicates, "duplicate answers", "重复应答"},
                  {s.lateAnswers, "late answers", "迟到应答"}};
    for (const auto& o : others) {
        if (o.count == 0) continue;
        text += cn ? std::string("，") + o.zh + " " + n(o.count)
                   : std::string(", ") + o.en + " " + n(o.count);
    }
    return text;
}

void ShowStationAlarm(NetBus& view, ProjectState& project, const StationHeardNotice& heard) {
    // A read of no words can hold no alarm code.
    if (heard.count == 0) return;
    for (int i = 0; i < view.CardCount(); ++i) {
        ZMT_Inventer* card = view.CardAt(i);
        // Every card at the heard station is updated, not only the first.
        if (!card || card->MacAddress() != static_cast<int>(heard.station)) continue;
        // Position of the alarm register within the read. With registerAddress 100, count 10 and
        // alarm register 105, the offset is 5. An alarm register of 110 gives an offset of 10 and
        // the card is skipped, as is a card whose alarm register is below 0.
        const int offset = card->AlarmRegister() - heard.registerAddress;
        if (card->AlarmRegister() < 0 || offset < 0 || offset >= heard.count) continue;
        const int code = heard.words[offset];
        // The alarm's text from the device's own table, in the program's language.
        std::string text;
        // Code 0 leaves the text empty, and SetFault(0, "") shows the fault's end.
        if (code != 0) {
            std::lock_guard<std::recursive_mutex> lock(project.DeviceListLock());
            // Only the first device at this station that has a database is searched. The outer
            // break stops there whether or not a record matched.
            for (const auto& d : project.Devices()) {
                if (d->stationAddress != heard.station || !d->database) continue;
                for (const AlarmWordRecord& a : d->database->alarmWords) {
                    if (a.registerAddress == card->AlarmRegister() && a.number == code) {
                        text = a.name;
                        break;
                    }
                }
                break;
            }
        }
        card->SetFault(code, text);
    }
}

// Unlike the short form, this lists every counter even when it is 0, with the median placed
// between the wrong-station and duplicate counts.
std::string StationStatsText(uint32_t station, const StationStats& s, int language) {
    char median[32] = "-";
    if (s.answers > 0) std::snprintf(median, sizeof median, "%.1f ms", s.medianReplyUs / 1000.0);
    const auto n = [](uint64_t v) { return std::to_string(v); };
    if (language == kLanguageChinese) {
        return "站 " + std::to_string(station) + "：请求 " + n(s.requests) + "，应答 " +
               n(s.answers) + "，超时 " + n(s.timeouts) + "，异常 " + n(s.exceptions) +
               "，校验错误 " + n(s.crcErrors) + "，错站应答 " + n(s.wrongStation) +
               "，应答时间中位数 " + median + "，重复应答 " + n(s.duplicates) + "，迟到应答 " +
               n(s.lateAnswers);
    }
    return "Station " + std::to_string(station) + ": requests " + n(s.requests) + ", answers " +
           n(s.answers) + ", timeouts " + n(s.timeouts) + ", exceptions " + n(s.exceptions) +
           ", CRC errors " + n(s.crcErrors) + ", wrong station " + n(s.wrongStation) +
           ", median reply " + median + ", duplicate answers " + n(s.duplicates) +
           ", late answers " + n(s.lateAnswers);
}

void ShowCardStatistics(NetBus& view, const LineStats& stats, int language) {
    for (int i = 0; i < view.CardCount(); ++i) {
        ZMT_Inventer* card = view.CardAt(i);
        // A negative address would wrap when cast to uint32_t, so such cards are skipped.
        if (!card || card->MacAddress() < 0) continue;
        const auto station = static_cast<uint32_t>(card->MacAddress());
        if (!stats.Asked(station)) continue;
        const std::string text = StationStatsText(station, stats.Snapshot(station), language);
        // A card whose text has not changed is left alone, so repeating the same statistics sets
        // nothing.
        if (card->GetToolTip() == text) continue;
        // The card's own area and its children (the picture covers most of it).
        card->SetToolTip(text);
        for (int c = 0; c < card->GetCount(); ++c) card->GetItemAt(c)->SetToolTip(text);
    }
}

int CardManagedDevice::StationAddress() const {
    return card_.MacAddress();
}

bool CardManagedDevice::SetStationAddress(int address) {
    const int old = card_.MacAddress();
    // An unchanged address succeeds at once. The taken check below would otherwise find this same
    // device and refuse.
    if (address == old) return true;
    // A drive's station lies within 1-247, as the wizard takes it, and within the card's range.
    if (address < 1 || address > 247) return false;
    if (address < card_.LowestAddress() || address > card_.HighestAddress()) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
        ProjectDevice* mine = nullptr;
        for (auto& d : project_.Devices()) {
            // Any device already at the new address refuses the move; `mine` is the first device
            // found at the old address.
            if (static_cast<int>(d->stationAddress) == address) return false;  // taken
            if (static_cast<int>(d->stationAddress) == old && !mine) mine = d.get();
        }
        // The card moves first; if it refuses, the project is left unchanged.
        if (!card_.SetStationAddress(address)) return false;
        if (mine) {
            mine->stationAddress = static_cast<uint32_t>(address);
            // The device's database keeps its own copy of the station, so both copies move
            // together.
            if (mine->database) mine->database->stationAddress = static_cast<uint32_t>(address);
        }
        // Keeps the current device selected under its new address.
        if (project_.CurrentDeviceAddress() == old) project_.SelectCurrentDevice(address);
    }
    // The parameter page and the monitor group follow (outside the lock: they may pause
    // the parameter service, which takes it).
    if (moved_) moved_(old, address);
    return true;
}

int CardManagedDevice::ProbeTimeoutMs() const {
    return card_.ProbeTimeoutMs();
}

void CardManagedDevice::SetProbeTimeoutMs(int ms) {
    card_.SetProbeTimeoutMs(ms);
}

int CardManagedDevice::TimeoutCount() const {
    return card_.TimeoutCount();
}

void CardManagedDevice::SetTimeoutCount(int n) {
    card_.SetTimeoutCount(n);
}

bool CardManagedDevice::IsInverter() const {
    return !card_.IsServo();
}

bool CardManagedDevice::IsOnline() const {
    // Any non-zero online flag counts as online.
    return card_.GetOnlineFlag() != 0;
}

}  // namespace zmt
