#include "monitor/MonitorModel.h"

#include <algorithm>
#include <cstdio>

#include "core/BlockPlanner.h"
#include "data/CellFormat.h"
#include "data/DeviceDatabase.h"
#include "monitor/MonitorTrend.h"

namespace zmt {

namespace {

MonitorRowNotice RowNotice(const MonitorGroupModel& g, MonitorRowNotice::Kind kind, int row) {
    MonitorRowNotice n;
    n.groupId = g.groupId;
    n.station = g.macAddress;
    n.kind = kind;
    n.row = row;
    return n;
}

}  // namespace

std::string FormatMonitorValue(const std::optional<std::string>& typeCode, uint16_t v) {
    if (!typeCode) return {};
    const std::string& code = *typeCode;
    char buf[260];
    const unsigned u = v;
    const float f = static_cast<float>(v);
    if (code == "1") {
        std::snprintf(buf, sizeof buf, "%u", u);
    } else if (code == "2") {
        std::snprintf(buf, sizeof buf, "%02X", u);
    } else if (code == "3") {
        std::snprintf(buf, sizeof buf, "%03X", u);
    } else if (code == "4") {
        std::snprintf(buf, sizeof buf, "%04X", u);
    } else if (code == "5") {
        std::snprintf(buf, sizeof buf, "%05u", u);
    } else if (code == "0.1") {
        std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(f / 10.0f));
    } else if (code == "0.01") {
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(f / 100.0f));
    } else if (code == "0.001") {
        std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(f / 1000.0f));
    } else if (code == "0.0001") {
        std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(f / 10000.0f));
    } else {
        return {};
    }
    return buf;
}

std::string WithUnit(const std::string& text, const std::string& unit) {
    if (text.empty() || unit.empty()) return text;
    return text + " " + unit;
}

std::string FormatSettingValue(const MonitorSettingRow& row, uint16_t v) {
    if (row.typeCode && IsKnownDataTypeCode(*row.typeCode)) {
        if (auto text = FormatRawValue(v, *row.typeCode, row.minimum, row.maximum)) return *text;
    }
    return std::to_string(v);
}

std::string AlarmText(const std::map<int32_t, std::string>& texts, uint16_t v) {
    if (v == 0) return kNoAlarmText;
    auto it = texts.find(v);
    if (it != texts.end()) return it->second;
    return std::to_string(v);
}

std::string FailedReplyReason(const CommFrame& reply) {
    if (reply.functionCode == kFuncNoAnswer) {
        if (reply.data[0] == kNoAnswerCancelled) return kReasonCancelled;
        if (reply.data[0] == kNoAnswerLinkLost) return kReasonNotSent;
        return kReasonNoAnswer;
    }
    if (reply.functionCode >= 0x80) {
        return "exception " + std::to_string(reply.dataLength > 0 ? reply.data[0] : 0);
    }
    return {};
}

int MonitorModel::AddGroup(uint32_t station, const DeviceDatabase& db) {
    MonitorGroupModel g;
    g.macAddress = station;
    // The state-word list is built only when every row shares one register.
    bool oneRegister = !db.stateWords.empty();
    for (const auto& s : db.stateWords)
        if (s.registerAddress != db.stateWords.front().registerAddress) oneRegister = false;
    if (oneRegister) {
        for (const auto& s : db.stateWords)
            g.stateRows.push_back(
                {static_cast<uint16_t>(s.registerAddress), s.reference, s.testKind});
        for (const auto& m : db.monitorParams)
            g.valueRows.push_back(
                {static_cast<uint16_t>(m.registerAddress), m.dataTypeCode, false, false, m.unit});
        if (!db.alarmWords.empty()) {
            g.valueRows.push_back({static_cast<uint16_t>(db.alarmWords.front().registerAddress),
                                   std::nullopt,
                                   true,
                                   true,
                                   {}});
            for (const auto& a : db.alarmWords) g.alarmTexts.emplace(a.number, a.name);
        }
        for (const auto& s : db.selfDef)
            g.settingRows.push_back(
                {static_cast<uint16_t>(s.registerAddress), s.dataTypeCode, s.minimum, s.maximum});
    }
    return AddGroup(std::move(g));
}

int MonitorModel::AddGroup(MonitorGroupModel group) {
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = group.groupId = nextId_++;
        groups_.push_back(std::move(group));
    }
    Changed();
    return id;
}

void MonitorModel::RemoveGroup(int groupId) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(groups_, [&](const MonitorGroupModel& g) { return g.groupId == groupId; });
    }
    Changed();
}

void MonitorModel::SetStation(int groupId, uint32_t station) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (MonitorGroupModel& g : groups_)
            if (g.groupId == groupId) g.macAddress = station;
    }
    Changed();
}

void MonitorModel::Clear() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        groups_.clear();
    }
    Changed();
}

bool MonitorModel::SetPolled(int groupId, int row, bool polled) {
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& g : groups_) {
            if (g.groupId != groupId) continue;
            if (row < 0 || row >= static_cast<int>(g.valueRows.size())) return false;
            g.valueRows[row].polled = polled;
            found = true;
            break;
        }
    }
    if (found) Changed();
    return found;
}

void MonitorModel::ReadSettingsAgain() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& g : groups_)
            for (auto& r : g.settingRows) r.read = MonitorSettingRow::Read::Wanted;
    }
    Changed();
}

void MonitorModel::WatchFault(uint32_t station) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        faultWatch_.insert(station);
    }
    Changed();
}

bool MonitorModel::WatchesFault(uint32_t station) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return faultWatch_.count(station) > 0;
}

void MonitorModel::NotSent(const CommFrame& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& g : groups_) {
        if (g.macAddress != request.macAddress) continue;
        for (auto& r : g.settingRows)
            if (r.registerAddress == request.RegisterAddress() &&
                r.read == MonitorSettingRow::Read::Asked)
                r.read = MonitorSettingRow::Read::Wanted;
    }
}

bool MonitorModel::Empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return groups_.empty();
}

std::vector<MonitorGroupModel> MonitorModel::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return groups_;
}

std::vector<CommFrame> MonitorModel::SweepRequests(size_t blockLimit) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<CommFrame> out;
    for (auto& g : groups_) {
        // 1. The settings not read yet, one read each (they lie apart, and only its own
        //    read answers a setting row).
        for (auto& s : g.settingRows) {
            if (s.read != MonitorSettingRow::Read::Wanted) continue;
            s.read = MonitorSettingRow::Read::Asked;
            out.push_back(MakeReadRequest(g.macAddress, s.registerAddress, 1));
            blocksAsked_.erase({g.macAddress, s.registerAddress});
        }
        // 2. The state word (all its rows share one register, so the first row's is read),
        //    every ticked value row, and the alarm word while a fault is watched.
        std::vector<uint16_t> registers;
        if (!g.stateRows.empty()) registers.push_back(g.stateRows.front().registerAddress);
        const bool watched = faultWatch_.count(g.macAddress) > 0;
        for (const auto& v : g.valueRows)
            if (v.polled || (watched && v.isAlarm)) registers.push_back(v.registerAddress);
        const size_t limit = singleReads_.count(g.macAddress) ? 1 : blockLimit;
        for (const RegisterBlock& b : PlanBlocks(registers, limit)) {
            out.push_back(MakeReadRequest(g.macAddress, b.first, b.count));
            if (b.count > 1)
                blocksAsked_[{g.macAddress, b.first}] = b.count;
            else
                blocksAsked_.erase({g.macAddress, b.first});
        }
    }
    return out;
}

std::vector<MonitorRowNotice> MonitorModel::UpdatesFor(const CommFrame& reply) {
    const uint16_t addr = reply.RegisterAddress();
    const std::string reason = FailedReplyReason(reply);
    const bool failed = !reason.empty();
    // A row of a failed reply: why, and the drive's exception code when it refused.
    const auto markFailed = [&](MonitorRowNotice& n) {
        n.failed = true;
        n.reason = reason;
        if (reply.functionCode >= 0x80 && reply.dataLength > 0) n.exceptionCode = reply.data[0];
    };
    std::lock_guard<std::mutex> lock(mutex_);
    // The registers the request asked for: one, or a block's.
    uint32_t asked = 1;
    const bool write =
        reply.functionCode == kFuncWrite || reply.functionCode == kFuncWriteException;
    if (auto it = blocksAsked_.find({reply.macAddress, addr}); !write && it != blocksAsked_.end())
        asked = it->second;
    if (asked > 1 && reply.functionCode == kFuncReadException) {
        // The drive does not read blocks: nothing is known of the rows; from the next sweep
        // on they are read one by one.
        singleReads_.insert(reply.macAddress);
        return {};
    }
    // The registers the reply carries a value of: a read one word each (the link passes on
    // only a read reply of as many words as were asked), at least its first; a write its one.
    uint32_t carried = 0;
    if (!failed)
        carried = reply.functionCode == kFuncRead
                      ? std::clamp<uint32_t>(reply.dataLength / 2, 1, kFrameMaxRegisters)
                      : 1;
    // A failed reply is failed for every register asked.
    const uint32_t span = failed ? asked : carried;
    // Where register `r` lies in the reply: its word, or nothing outside the span.
    const auto offsetOf = [&](uint16_t r) -> std::optional<uint32_t> {
        const uint32_t offset = static_cast<uint16_t>(r - addr);
        if (offset >= span) return std::nullopt;
        return offset;
    };
    std::vector<MonitorRowNotice> out;
    // A watched fault is gone once the alarm word reads no alarm (told once per station).
    bool faultCleared = false;
    for (auto& g : groups_) {
        if (g.macAddress != reply.macAddress) continue;
        // 0. Setting rows whose read this is: the drive's value, or why there is none. A read
        //    that never reached the drive (cancelled by a command, the link gone) is asked
        //    again.
        for (int i = 0; i < static_cast<int>(g.settingRows.size()); ++i) {
            MonitorSettingRow& s = g.settingRows[i];
            const auto offset = offsetOf(s.registerAddress);
            if (!offset || write || s.read != MonitorSettingRow::Read::Asked) continue;
            if (reply.functionCode == kFuncNoAnswer && reply.data[0] != kNoAnswerTimeout) {
                s.read = MonitorSettingRow::Read::Wanted;
                continue;
            }
            s.read = MonitorSettingRow::Read::Done;
            MonitorRowNotice n = RowNotice(g, MonitorRowNotice::Kind::Setting, i);
            if (failed) {
                markFailed(n);
            } else {
                n.text = FormatSettingValue(s, reply.Word(*offset));
            }
            out.push_back(std::move(n));
        }
        // 1. State rows: a failed poll says nothing about the bits; they stay as they are.
        for (int i = 0; i < static_cast<int>(g.stateRows.size()); ++i) {
            const MonitorStateRow& s = g.stateRows[i];
            const auto offset = offsetOf(s.registerAddress);
            if (!offset || failed) continue;
            const uint16_t v = reply.Word(*offset);
            MonitorRowNotice n = RowNotice(g, MonitorRowNotice::Kind::State, i);
            if (s.matchKind == MonitorStateRow::kMatchMask)
                n.checked = (v & static_cast<uint32_t>(s.referenceValue)) != 0;
            else if (s.matchKind == MonitorStateRow::kMatchEquals)
                n.checked = v == static_cast<uint32_t>(s.referenceValue);
            else
                continue;  // an unknown kind leaves the box unchanged
            out.push_back(std::move(n));
        }
        // 2. Ticked value rows: the value by the row's type code, the alarm by its text; a
        //    row the reply carries no value of is failed.
        for (int i = 0; i < static_cast<int>(g.valueRows.size()); ++i) {
            const MonitorValueRow& r = g.valueRows[i];
            const auto offset = offsetOf(r.registerAddress);
            if (!offset) continue;
            if (r.isAlarm && !failed && reply.Word(*offset) == 0 && faultWatch_.count(g.macAddress))
                faultCleared = true;
            if (!r.polled) continue;  // read only for a watched fault
            MonitorRowNotice n = RowNotice(g, MonitorRowNotice::Kind::Value, i);
            if (failed) {
                markFailed(n);
            } else {
                const uint16_t v = reply.Word(*offset);
                n.text = r.isAlarm ? AlarmText(g.alarmTexts, v)
                                   : WithUnit(FormatMonitorValue(r.typeCode, v), r.unit);
                if (!r.isAlarm) n.number = MonitorNumber(r.typeCode, v);
            }
            out.push_back(std::move(n));
        }
    }
    if (faultCleared) {
        faultWatch_.erase(reply.macAddress);
        MonitorRowNotice n;
        n.kind = MonitorRowNotice::Kind::FaultCleared;
        n.station = reply.macAddress;
        out.push_back(std::move(n));
    }
    return out;
}

}  // namespace zmt
