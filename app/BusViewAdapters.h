#pragma once
// The bus view's device cards as the online scan and the device manager see them.

#include <functional>
#include <memory>
#include <string>

#include "core/ChangeNotice.h"
#include "core/LineStats.h"

#include "comm/OnlineScan.h"
#include "netview/DeviceManagerController.h"

namespace zmt {

class NetBus;
class ProjectState;
class ZMT_Inventer;

// Every device card of the bus view, in bus order. The view outlives the adapter.
class BusViewScanCards : public ScanCards {
  public:
    explicit BusViewScanCards(NetBus& view) : view_(view) {}
    int Count() const override;
    bool IsInverter(int index) const override;
    uint32_t Station(int index) const override;
    uint16_t ProbeRegister(int index) const override;
    int OnlineFlag(int index) const override;
    void SetOnlineFlag(int index, int flag) override;
    void ShowOnline(int index, bool online) override;
    int AlarmRegister(int index) const override;

  private:
    NetBus& view_;
};

// A station's line statistics as the card tooltip and the status bar show them, in the
// UI language (kLanguageEnglish or kLanguageChinese).
std::string StationStatsText(uint32_t station, const StationStats& s, int language);

// The same in brief, for the status bar: requests, answers, timeouts and the median
// reply time, and only those of the other counts that are not 0.
std::string StationStatsShortText(uint32_t station, const StationStats& s, int language);

// Every card's tooltip from `stats`; a card whose station was never asked keeps its own.
void ShowCardStatistics(NetBus& view, const LineStats& stats, int language);

// A read answered by `heard.station` that covers its device's alarm code: the cards of the
// station show the fault (with the alarm's text from the device's table) or its end.
void ShowStationAlarm(NetBus& view, ProjectState& project, const StationHeardNotice& heard);

// One device card for the device manager. A new station address is taken only within the
// card's range and when no other device of the project has it; the card's device moves
// with it, so the parameter and monitor areas ask the station the card shows.
class CardManagedDevice : public ManagedDevice {
  public:
    // Told after the device moved (from, to), so the pages that show it follow it.
    using Moved = std::function<void(int from, int to)>;
    // `card` and `project` outlive the adapter (the device manager is modal).
    CardManagedDevice(ZMT_Inventer& card, ProjectState& project, Moved moved = {})
        : card_(card), project_(project), moved_(std::move(moved)) {}
    int StationAddress() const override;
    bool SetStationAddress(int address) override;
    int ProbeTimeoutMs() const override;
    void SetProbeTimeoutMs(int ms) override;
    int TimeoutCount() const override;
    void SetTimeoutCount(int n) override;
    bool IsInverter() const override;
    bool IsOnline() const override;

  private:
    ZMT_Inventer& card_;
    ProjectState& project_;
    Moved moved_;
};

}  // namespace zmt
