#pragma once
// One simulated drive: the register file its device database describes, the motor model
// behind its monitor values, state and alarm words and run commands, and the oscilloscope
// registers (docs/drive-protocol.md). It knows no transport: a serial, CAN or USB front end
// turns requests into Read and Write calls and their results into answers.
//
// Time is the caller's: every call carries the present time in microseconds, and the model
// catches up to it then, so an idle drive costs nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/DeviceDatabase.h"
#include "sim/drive/MotorModel.h"

namespace zmt::sim {

// Modbus exception codes a drive answers with.
enum class Answer : uint8_t {
    Ok = 0,
    IllegalFunction = 1,
    IllegalAddress = 2,
    IllegalValue = 3,
    DeviceFailure = 4,  // the drive cannot do it now (a run command while a fault is active)
};

// The oscilloscope's registers.
struct ScopeRegisters {
    static constexpr uint16_t kRate = 0x0180;   // samples per second per channel
    static constexpr uint16_t kCount = 0x0181;  // samples per channel, up to kSamples
    static constexpr uint16_t kChannels12 = 0x0182;
    static constexpr uint16_t kChannels34 = 0x0183;
    static constexpr uint16_t kBlock = 0x0184;  // block asked for, 1..kBlocks
    static constexpr uint16_t kBlockReady = 0x0185;
    static constexpr uint16_t kCommand = 0x0186;
    static constexpr uint16_t kSamples1 = 0x0187;  // then 0x0191, 0x019B, 0x01A5
    static constexpr uint16_t kLast = 0x01AE;
    static constexpr int kChannels = 4;
    static constexpr int kBlockSamples = 10;
    static constexpr int kBlocks = 25;
    static constexpr int kSamples = kBlockSamples * kBlocks;
    static constexpr uint16_t kCommandClear = 0x00;
    static constexpr uint16_t kCommandStart = 0x37;
    static constexpr uint16_t kCommandEnd = 0x38;
    static constexpr int kDefaultRate = 1000;
    static constexpr int kMaxRate = 10000;
};

// The two bytes of a sampling register travel exchanged.
constexpr uint16_t SwapBytes(uint16_t v) {
    return static_cast<uint16_t>((v << 8) | (v >> 8));
}

class Drive {
  public:
    Drive(int station, std::shared_ptr<const DeviceDatabase> database);

    int Station() const { return station_; }

    // Reads `count` consecutive registers into `values`; every address must be known.
    Answer Read(uint16_t address, int count, uint16_t* values, int64_t nowUs);
    Answer Write(uint16_t address, uint16_t value, int64_t nowUs);

    // Arms a trip: after `seconds` of running since a start the drive trips with the alarm
    // that fits `kind` (FindAlarm) at that moment.
    void ArmTrip(const std::string& kind, double seconds);
    // Trips now; false when no alarm fits `kind`.
    bool TripNow(const std::string& kind, int64_t nowUs);
    // The code of the alarm whose name contains `kind` (letters and digits compared, case
    // ignored; "overtemperature" finds an overheat alarm) or whose code `kind` is; among
    // several, the one naming the present phase (acceleration, deceleration, constant
    // speed) unless `anyPhase`. -1 when none fits.
    int FindAlarm(const std::string& kind, bool anyPhase = false) const;

    // Parameter values (the drive's non-volatile memory).
    std::vector<std::pair<uint16_t, uint16_t>> ParameterValues() const;
    // Sets a parameter from the stored state; false when there is none at that address or
    // the value is outside its limits.
    bool RestoreParameter(uint16_t address, uint16_t value);
    // True once after a parameter changed through a write or a trip.
    bool TakeParametersChanged();
    bool ParametersChanged() const { return parametersChanged_; }

    const MotorModel& Model() const { return model_; }
    const MotorRatings& Ratings() const { return ratings_; }

  private:
    enum class Kind : uint8_t {
        Parameter,
        Setting,
        Command,
        Monitor,
        StateWord,
        AlarmWord,
        ScopeSetting,
        ScopeSamples,
        Identity
    };
    struct Register {
        Kind kind;
        int index;  // into the list of its kind
    };
    struct Value {  // a parameter or a setting
        int32_t minimum, maximum;
        uint16_t value;
    };
    enum class Quantity : uint8_t;
    struct Monitor {
        Quantity quantity;
        double scale;  // one raw step, in the quantity's unit; 0: the raw bits
    };
    enum class CommandKind : uint8_t {
        None,
        Forward,
        Reverse,
        JogForward,
        JogReverse,
        Stop,
        Coast,
        Reset
    };
    struct CommandValue {
        uint16_t reg, value;
        CommandKind kind;
    };
    enum class StateBit : uint8_t;
    struct Scope {
        int rate = ScopeRegisters::kDefaultRate;
        int count = ScopeRegisters::kSamples;
        std::array<uint8_t, ScopeRegisters::kChannels> channels{};
        uint16_t block = 0;  // as asked for, 1..25
        bool recording = false;
        int recorded = 0;
        int64_t startUs = 0;
        std::array<std::array<uint16_t, ScopeRegisters::kSamples>, ScopeRegisters::kChannels>
            samples{};
        uint16_t registers[7] = {};  // 0x0180..0x0186 as last written (exchanged)
    };

    void Map(uint16_t address, Kind kind, int index);
    int FindParameterByName(std::initializer_list<const char*> names) const;
    double ParameterAsDouble(int index, double fallback) const;
    void RefreshRatings();
    double TargetHz() const;
    void AdvanceTo(int64_t nowUs);
    uint16_t ReadOne(const Register& reg, uint16_t address) const;
    uint16_t MonitorRaw(int index) const;
    double QuantityValue(Quantity q) const;
    uint16_t StateWordValue() const;
    Answer WriteScope(uint16_t address, uint16_t value);
    Answer Command(CommandKind kind);
    void OnTrip(int alarmCode);
    void RecordSample();
    double Noise(uint32_t salt) const;
    double RpmOf(double hz) const;

    int station_;
    std::shared_ptr<const DeviceDatabase> db_;
    std::unordered_map<uint16_t, Register> registers_;
    std::vector<Value> parameters_;            // in Parameter table order
    std::vector<Value> settings_;              // SelfDef rows with a register of their own
    std::vector<Monitor> monitors_;            // in MonitorParam order
    std::vector<CommandValue> commandValues_;  // per OperateWord row
    std::vector<uint16_t> commandRegisters_;   // last value written, per command register
    std::vector<std::pair<StateBit, uint16_t>> stateBits_;
    uint16_t alarmCode_ = 0;
    bool servo_ = false;

    // Parameters and settings the model reads (indexes, -1 when the database has none).
    struct Roles {
        int accel = -1, decel = -1, jogAccel = -1, jogDecel = -1, jogFrequency = -1;
        int maxFrequency = -1, maxSpeed = -1, digitalFrequency = -1;
        int ratedFrequency = -1, ratedVoltage = -1, ratedCurrent = -1, ratedPower = -1;
        int ratedSpeed = -1, polePairs = -1, torqueBoost = -1, latestFault = -1;
        int jogSpeedSetting = -1;  // index into settings_
        int setpoint = -1;         // index into settings_ or, with setpointIsParameter, parameters_
        bool setpointIsParameter = false;
        bool setpointRpm = false;
        double setpointScale = 0;  // one raw step in Hz or rpm
    } roles_;

    MotorModel model_;
    MotorRatings ratings_;
    bool started_ = false;
    int64_t nowUs_ = 0;                                  // the model's time
    std::vector<std::pair<std::string, double>> trips_;  // alarm kind, seconds of running
    bool parametersChanged_ = false;
    Scope scope_;
};

}  // namespace zmt::sim
