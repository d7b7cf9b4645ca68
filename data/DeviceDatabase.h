#pragma once
// The in-memory model of one device type's database, owned by its ProjectDevice. The
// loader (DeviceDatabaseLoader.h) fills it once; afterwards only the parameter values
// change.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zmt {

struct ParameterGroup;

// One row of the Parameter table.
struct ParameterRecord {
    int32_t spare0 = 0;
    std::string code;  // function code such as "F00.01"; decides group membership
    int32_t registerAddress = 0;
    std::string name;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t defaultValue = 0;
    std::string dataTypeCode;
    std::string minimumText;
    std::string maximumText;
    std::string defaultText;
    int32_t spare11 = 0;
    std::string noteText;
    // The last raw value read from the device or taken from a parameter file.
    int32_t value = 0;
    // Whether `value` came from the device (a read or write reply).
    bool valueRead = false;
    // The last group that took the record; null for a record listed in no group.
    ParameterGroup* group = nullptr;
};

// One row of the OverView table: a parameter group and the records it lists (not owned).
struct ParameterGroup {
    static constexpr size_t kCodeBytes = 7;  // a longer code keeps its first 7 bytes

    int32_t number = 0;
    std::string code;
    std::string title;
    int32_t extra = 0;
    std::vector<ParameterRecord*> parameters;
};

// One choice of a parameter picked from a list; its value is its position among the
// choices of the same register.
struct SelectListRecord {
    int32_t number = 0;
    int32_t registerAddress = 0;
    std::string extraText;
    int32_t choiceNumber = 0;
    std::string text;
};

struct OperateWordRecord {
    int32_t registerAddress = 0;
    std::string caption;  // run-control button text
    int32_t commandValue = 0;
};

struct MonitorParamRecord {
    std::string name;
    int32_t registerAddress = 0;
    std::string dataTypeCode;
    std::string unit;  // what the value is measured in ("Hz", "A", ...); may be empty
};

struct AlarmWordRecord {
    int32_t registerAddress = 0;
    std::string name;
    int32_t number = 0;
};

struct StateWordRecord {
    static constexpr int kTestEquals = 0;  // on when the value equals the reference
    static constexpr int kTestMask = 1;    // on when value AND reference is non-zero

    int32_t registerAddress = 0;
    std::string name;
    int32_t reference = 0;
    int32_t testKind = kTestEquals;
};

struct SelfDefRecord {
    int32_t number = 0;
    std::string name;
    int32_t registerAddress = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t spare = 0;
    std::string dataTypeCode;
};

// The register a drive of the type answers with the type's code: a bus search reads it to
// tell the types of the stations it finds apart.
struct DeviceIdentity {
    int32_t registerAddress = 0;
    int32_t value = 0;
};

struct DeviceDatabase {
    std::vector<AlarmWordRecord> alarmWords;
    std::vector<MonitorParamRecord> monitorParams;
    std::vector<OperateWordRecord> operateWords;
    std::vector<std::unique_ptr<ParameterGroup>> groups;
    std::vector<StateWordRecord> stateWords;
    std::vector<SelectListRecord> selectList;
    std::vector<SelfDefRecord> selfDef;
    // Every ParameterRecord, each exactly once, in table order; groups point into it.
    std::vector<std::unique_ptr<ParameterRecord>> parameters;
    uint32_t stationAddress = 0;  // bus address of the device this copy belongs to
    // Nothing for a database without an Identification table.
    std::optional<DeviceIdentity> identity;

    // The first record with this register address, or null.
    ParameterRecord* FindParameter(int32_t registerAddress) const;
    // The choices of the parameter at this register, in SelectList order (the choice at
    // position k has value k).
    std::vector<const SelectListRecord*> ChoicesFor(int32_t registerAddress) const;
};

// A copy of `from` with records and groups of its own (the groups point into the copy's
// records), so that several devices of one type need the file read only once.
std::unique_ptr<DeviceDatabase> CloneDeviceDatabase(const DeviceDatabase& from);

}  // namespace zmt
