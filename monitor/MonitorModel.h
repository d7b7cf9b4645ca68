#pragma once
// What the monitor service needs to know of the monitor area, kept by the UI thread: one
// entry per monitor group with its station, its state-word rows, its value rows and
// whether each value row is ticked for polling. The service never touches a control: it
// reads this model to build its sweeps and to turn a reply into row updates, which it
// posts to the UI thread as MonitorRowNotices.
//
// The UI thread changes the model (a group added or removed, a check box ticked or
// cleared); the service reads it. Both go through the model's own lock, so a group that
// is removed while the service sweeps is simply not in the next sweep.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ChangeNotice.h"
#include "core/CommFrame.h"
#include "core/Waker.h"

namespace zmt {

struct DeviceDatabase;

// One bit (or value) of a state word.
struct MonitorStateRow {
    static constexpr int kMatchEquals = 0;  // on when the value equals the reference
    static constexpr int kMatchMask = 1;    // on when value AND reference is non-zero
    uint16_t registerAddress = 0;
    int32_t referenceValue = 0;
    int32_t matchKind = kMatchEquals;
};

// One polled value; the alarm row has no type code and shows the alarm's text instead.
// The alarm row is polled from the start (a trip is seen without asking for it).
struct MonitorValueRow {
    uint16_t registerAddress = 0;
    std::optional<std::string> typeCode;
    bool isAlarm = false;
    bool polled = false;  // the row's check box is ticked
    std::string unit;     // shown after the value ("Hz"); empty for none
};

// One of the drive's own settings (a setting row). Its field starts with what the drive
// holds: the value is read when the group is built and each time the monitor page is shown
// again, one read per row, and only a reply to that read fills the field.
struct MonitorSettingRow {
    // Wanted: to be read in the next sweep; Asked: its read is on its way; Done: answered.
    enum class Read { Wanted, Asked, Done };
    uint16_t registerAddress = 0;
    std::optional<std::string> typeCode;
    int32_t minimum = 0;
    int32_t maximum = 0;
    Read read = Read::Wanted;
};

struct MonitorGroupModel {
    int groupId = 0;  // stable for the group's life; notices name groups by it
    uint32_t macAddress = 0;
    std::vector<MonitorStateRow> stateRows;
    std::vector<MonitorValueRow> valueRows;
    std::vector<MonitorSettingRow> settingRows;
    std::map<int32_t, std::string> alarmTexts;  // alarm code → text
};

// The text a value row shows for raw value `v` under `typeCode` (empty for an unknown
// code or none). Unlike a parameter cell: no range check, unsigned, nothing for "6".
std::string FormatMonitorValue(const std::optional<std::string>& typeCode, uint16_t v);

// A value's text with its unit after it ("50.00 Hz"); the text alone when either is empty.
std::string WithUnit(const std::string& text, const std::string& unit);

// The text of a setting field for the drive's raw value `v`: as a parameter cell of the
// row's type code and limits shows it (so that writing it back sends `v` again), the
// number itself for a row without a known code.
std::string FormatSettingValue(const MonitorSettingRow& row, uint16_t v);

// What the alarm row shows while the drive has no alarm: an em dash.
inline constexpr const char* kNoAlarmText = "\xE2\x80\x94";

// The text of the alarm row for alarm code `v`: "—" for 0, the table's text for a known
// code, otherwise the code itself.
std::string AlarmText(const std::map<int32_t, std::string>& texts, uint16_t v);

// The exception a drive answers a command with while a fault is active (Modbus 4, "server
// device failure").
inline constexpr int kExceptionFaultActive = 4;

// Why a reply carries no value ("" when it carries one): a link timeout or an exception.
// In English, for the logs; the UI tells its own text for each.
inline constexpr const char* kReasonNoAnswer = "no answer";
inline constexpr const char* kReasonCancelled = "cancelled";
inline constexpr const char* kReasonNotSent = "not sent";
std::string FailedReplyReason(const CommFrame& reply);

class MonitorModel {
  public:
    // Woken after every change (the service's loop); set before the model is shared.
    void SetWaker(Waker* waker) { waker_ = waker; }
    // Builds the model entry of a group for `station` from `db` (the same rows, in the same
    // order, as the group's lists): every value row starts unticked. Returns the group id.
    int AddGroup(uint32_t station, const DeviceDatabase& db);
    // Adds a prepared entry (its groupId is assigned here). Returns the group id.
    int AddGroup(MonitorGroupModel group);
    void RemoveGroup(int groupId);
    // The group's drive moved to another station: its sweeps ask that station from now on.
    void SetStation(int groupId, uint32_t station);
    void Clear();
    // Ticks or clears value row `row` of a group; false when there is no such row.
    bool SetPolled(int groupId, int row, bool polled);
    // Every setting row of every group is read again in the next sweep (the monitor page
    // is shown again).
    void ReadSettingsAgain();
    // The drive of `station` refused a command for an active fault: its alarm word is read
    // in every sweep (ticked or not) until it reads no alarm, which is told once as a
    // FaultCleared notice.
    void WatchFault(uint32_t station);
    bool WatchesFault(uint32_t station) const;
    bool Empty() const;
    std::vector<MonitorGroupModel> Snapshot() const;

    // The read requests of one sweep: per group in order, the setting rows still to be
    // read (one read each, marked as asked), then the state word (first state row), every
    // ticked value row and the alarm word of a station whose fault is watched, planned
    // into blocks of consecutive registers of at most `blockLimit` registers (1: one read
    // per register). A station whose drive refused a block read is read one register at a
    // time from then on.
    std::vector<CommFrame> SweepRequests(size_t blockLimit = 1);
    // A request of the last sweep never went out (the request queue was full): a setting
    // read among them is asked again in the next sweep.
    void NotSent(const CommFrame& request);
    // The row updates a reply makes, in group and row order; a block read's reply updates
    // every row of its registers. A failed reply updates the ticked value rows of the
    // registers it was asked for as failed (their last text stays) and leaves state rows
    // alone. An exception to a block read is taken as the drive's refusal of block reads:
    // it updates nothing, and the next sweep reads that station one register at a time.
    // A setting row takes only the answer to its own read: the value, or, when the drive
    // did not answer or refused, a failed update; a read that was cancelled or never sent
    // is asked again.
    std::vector<MonitorRowNotice> UpdatesFor(const CommFrame& reply);

  private:
    void Changed() {
        if (waker_) waker_->Wake();
    }

    Waker* waker_ = nullptr;  // not owned
    // protects groups_, nextId_, blocksAsked_, singleReads_, faultWatch_
    mutable std::mutex mutex_;
    std::vector<MonitorGroupModel> groups_;
    int nextId_ = 1;
    // The registers each block read of the sweeps asked for: (station, first) → count.
    std::map<std::pair<uint32_t, uint16_t>, uint8_t> blocksAsked_;
    // Stations whose drives refused a block read.
    std::set<uint32_t> singleReads_;
    // Stations whose alarm word is read until the fault is gone.
    std::set<uint32_t> faultWatch_;
};

}  // namespace zmt
