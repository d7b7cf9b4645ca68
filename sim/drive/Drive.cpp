/*
 * Simulates one drive station: the constructor turns a device database into an address map of
 * scope registers, parameters, run commands, settings, state, alarm, identity and monitor
 * registers, where the first table to claim an address keeps it. Read and Write reject unmapped
 * addresses, move the motor model forward to the request time with AdvanceTo, then dispatch on the
 * register's kind. Parameter and setting writes rebuild the motor ratings through RefreshRatings;
 * each model step and every monitor value depends on those ratings and on the setpoint resolved by
 * TargetHz. The oscilloscope is set up by scope writes, filled by AdvanceTo at its sample rate and
 * read back one block at a time. Armed or immediate trips fault the model, set the alarm code and
 * may update the latest-fault parameter.
 */
#include "sim/drive/Drive.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace zmt::sim {

namespace {

// While the output is on, AdvanceTo moves the model in pieces of at most 10 ms; with the output
// off, one step can cover the whole gap up to the next scope sample or the request.
constexpr int64_t kStepUs = 10000;  // the model's step while the motor turns
constexpr double kPi = 3.14159265358979323846;
constexpr double kWarningTemperatureC = 70;
// The Limit state bit is lit while the model's current exceeds 1.5 times the rated current.
constexpr double kCurrentLimitShare = 1.5;  // of rated current
// The jog speed setting starts here, clamped into that setting's limits; RefreshRatings turns it
// into a frequency using the pole pairs.
constexpr int32_t kJogSpeedRpm = 100;       // a jog speed setting's value at power-on

// The cast to unsigned char keeps tolower defined for bytes above 0x7F.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Letters and digits only, lower case: "Over-current" and "Overcurrent" compare equal.
std::string Folded(const std::string& text) {
    std::string out;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// One raw step of a display type code in its unit; 0 for the codes that show raw bits.
double ScaleOf(const std::string& code) {
    // The codes "1" and "5" both count as a unit step; any other code gives 0, which
    // ParameterAsDouble treats as a scale of 1 and MonitorRaw as no scaling.
    if (code == "0.1") return 0.1;
    if (code == "0.01") return 0.01;
    if (code == "0.001") return 0.001;
    if (code == "0.0001") return 0.0001;
    if (code == "1" || code == "5") return 1;
    return 0;
}

// A raw register value as the signed number the limits are given in.
int32_t Signed(uint16_t raw, int32_t minimum) {
    // Only a signed range reinterprets the top bit: raw 0xFFF6 with minimum -100 gives 65526 -
    // 65536 = -10, while with minimum 0 it stays 65526.
    return (minimum < 0 && raw > 0x7FFF) ? static_cast<int32_t>(raw) - 0x10000 : raw;
}

// Rounds, then saturates into 0..65535, so a negative quantity such as -3.2 reads as 0.
uint16_t ToRaw(double v) {
    const double r = std::round(v);
    return static_cast<uint16_t>(std::clamp(r, 0.0, 65535.0));
}

}  // namespace

// Which live value a monitor register reports; the constructor picks it from the monitor's name.
enum class Drive::Quantity : uint8_t {
    Zero,
    OutputFrequency,
    SetFrequency,
    SpeedCommand,
    Current,
    TorqueCurrent,
    Voltage,
    DcBus,
    Speed,
    Torque,
    Power,
    Temperature,
    InputTerminals,
    OutputTerminals,
    Ai1,
    Ai2,
    PidSetpoint,
    PidFeedback,
    RunningHours,
    StatusBits,
    Load,
    EncoderPosition,
    EncoderSingleTurn,
    PositionDeviation
};

// Which condition lights a state-word row's bit mask; the constructor picks it from the row's
// name.
enum class Drive::StateBit : uint8_t {
    None,
    Running,
    Forward,
    Reverse,
    Ready,
    Fault,
    Warning,
    AtSpeed,
    Limit,
    AtRest
};

// The steps run in order because Map keeps the first kind given to an address: scope registers
// outrank parameters, parameters outrank commands and settings, and so on.
Drive::Drive(int station, std::shared_ptr<const DeviceDatabase> database)
    : station_(station), db_(std::move(database)) {
    const DeviceDatabase& db = *db_;
    // 1. The oscilloscope's registers come first: the sampling protocol needs all of them.
    for (uint16_t a = ScopeRegisters::kRate; a <= ScopeRegisters::kCommand; ++a)
        Map(a, Kind::ScopeSetting, a - ScopeRegisters::kRate);
    // The sample registers are indexed from zero across all channels, so ReadOne can split an
    // index into a channel and an offset within a block.
    for (uint16_t a = ScopeRegisters::kSamples1; a <= ScopeRegisters::kLast; ++a)
        Map(a, Kind::ScopeSamples, a - ScopeRegisters::kSamples1);

    // 2. Parameters at their defaults.
    for (const auto& p : db.parameters) {
        // The parameter's index is its position in parameters_, which stays aligned with
        // db.parameters even if two parameters share an address; ParameterAsDouble and
        // ParameterValues rely on that alignment.
        Map(static_cast<uint16_t>(p->registerAddress), Kind::Parameter,
            static_cast<int>(parameters_.size()));
        parameters_.push_back({p->minimum, p->maximum, static_cast<uint16_t>(p->defaultValue)});
    }
    // Each role gets the first name in its list that matches, or -1, which makes RefreshRatings
    // fall back to its default value.
    auto param = [&](std::initializer_list<const char*> names) {
        return FindParameterByName(names);
    };
    roles_.accel = param({"acceleration time 1", "acceleration time", "acceleration ramp"});
    roles_.decel = param({"deceleration time 1", "deceleration time", "deceleration ramp"});
    roles_.jogAccel = param({"jog acceleration time"});
    roles_.jogDecel = param({"jog deceleration time"});
    roles_.jogFrequency = param({"jog frequency"});
    roles_.maxFrequency = param({"maximum frequency"});
    roles_.maxSpeed = param({"maximum speed"});
    roles_.digitalFrequency = param({"digital frequency setting"});
    roles_.ratedFrequency = param({"rated frequency"});
    roles_.ratedVoltage = param({"rated voltage"});
    roles_.ratedCurrent = param({"rated current"});
    roles_.ratedPower = param({"rated power"});
    roles_.ratedSpeed = param({"rated speed"});
    roles_.polePairs = param({"number of pole pairs", "pole pairs"});
    roles_.torqueBoost = param({"torque boost"});
    roles_.latestFault = param({"latest fault type"});

    // 3. Run commands.
    for (const auto& w : db.operateWords) {
        const auto reg = static_cast<uint16_t>(w.registerAddress);
        // Several operate words may share one register; only the first creates a command slot, but
        // every word is kept as a command value.
        if (!registers_.count(reg)) {
            Map(reg, Kind::Command, static_cast<int>(commandRegisters_.size()));
            commandRegisters_.push_back(0);
        }
        // The tests run in order, so "jog" wins over "forward" or "reverse" and "stop" only
        // applies when none of the run words match.
        const std::string c = Lower(w.caption);
        CommandKind kind = CommandKind::None;
        if (Has(c, "jog")) {
            kind =
                (Has(c, "rev") || Has(c, "-")) ? CommandKind::JogReverse : CommandKind::JogForward;
        } else if (Has(c, "servo on") || Has(c, "forward") || Has(c, "run")) {
            kind = CommandKind::Forward;
        } else if (Has(c, "reverse")) {
            kind = CommandKind::Reverse;
        } else if (Has(c, "servo off") || Has(c, "coast") || Has(c, "free")) {
            kind = CommandKind::Coast;
        } else if (Has(c, "stop")) {
            kind = CommandKind::Stop;
        } else if (Has(c, "reset")) {
            kind = CommandKind::Reset;
        }
        // Any caption mentioning "servo" switches RefreshRatings to its servo defaults: 220 V, 2.8
        // A, 0.4 kW, 200 Hz, four pole pairs and no slip.
        if (Has(c, "servo")) servo_ = true;
        commandValues_.push_back({reg, static_cast<uint16_t>(w.commandValue), kind});
    }

    // 4. Settings (a SelfDef row at a parameter's register is that parameter).
    for (const auto& s : db.selfDef) {
        const auto reg = static_cast<uint16_t>(s.registerAddress);
        auto it = registers_.find(reg);
        const std::string name = Lower(s.name);
        const bool setpoint = Has(name, "frequency setpoint") || Has(name, "speed command");
        // A row at an unmapped address becomes a setting, starting at its minimum or at 0 when the
        // range includes 0.
        if (it == registers_.end()) {
            const int index = static_cast<int>(settings_.size());
            Map(reg, Kind::Setting, index);
            settings_.push_back(
                {s.minimum, s.maximum, static_cast<uint16_t>(std::max(s.minimum, 0))});
            if (Has(name, "jog speed")) roles_.jogSpeedSetting = index;
            if (setpoint && roles_.setpoint < 0) roles_.setpoint = index;
        } else if (setpoint && roles_.setpoint < 0 && it->second.kind == Kind::Parameter) {
            roles_.setpoint = it->second.index;
            roles_.setpointIsParameter = true;
        } else {
            continue;
        }
        // The first setpoint found decides between rpm and Hz and fixes the scale; a type code
        // without a scale counts as 1.
        if (setpoint && roles_.setpointScale == 0) {
            roles_.setpointRpm = Has(name, "speed");
            roles_.setpointScale = ScaleOf(s.dataTypeCode) > 0 ? ScaleOf(s.dataTypeCode) : 1;
        }
    }
    // With no setpoint row at all, the digital frequency parameter serves as the setpoint; the
    // 0.0001 floor keeps its scale above zero.
    if (roles_.setpoint < 0 && roles_.digitalFrequency >= 0) {
        roles_.setpoint = roles_.digitalFrequency;
        roles_.setpointIsParameter = true;
        roles_.setpointScale =
            std::max(ScaleOf(db.parameters[roles_.digitalFrequency]->dataTypeCode), 0.0001);
    }
    // The scale can still be 0 here only when no setpoint was found; TargetHz then returns the
    // rated frequency and never uses it.
    if (roles_.setpointScale == 0) roles_.setpointScale = 0.01;

    // 5. State word, alarm word and monitor values.
    if (!db.stateWords.empty())
        Map(static_cast<uint16_t>(db.stateWords.front().registerAddress), Kind::StateWord, 0);
    // Only the first state word's address is mapped, but every mask row adds its reference bits,
    // which StateWordValue ORs together.
    for (const auto& s : db.stateWords) {
        if (s.testKind != StateWordRecord::kTestMask) continue;  // derived from the other bits
        // The order matters: a name with both "fault" and "ready" becomes Fault; a name matching
        // nothing stays None and never lights its bits.
        const std::string n = Lower(s.name);
        StateBit bit = StateBit::None;
        if (Has(n, "fault") || Has(n, "alarm"))
            bit = StateBit::Fault;
        else if (Has(n, "running") || Has(n, "servo on"))
            bit = StateBit::Running;
        else if (Has(n, "forward"))
            bit = StateBit::Forward;
        else if (Has(n, "reverse"))
            bit = StateBit::Reverse;
        else if (Has(n, "ready"))
            bit = StateBit::Ready;
        else if (Has(n, "warning"))
            bit = StateBit::Warning;
        else if (Has(n, "at speed") || Has(n, "speed reached") || Has(n, "setpoint"))
            bit = StateBit::AtSpeed;
        else if (Has(n, "limit"))
            bit = StateBit::Limit;
        else if (Has(n, "positioning complete"))
            bit = StateBit::AtRest;
        stateBits_.push_back({bit, static_cast<uint16_t>(s.reference)});
    }
    // Only the first alarm row's address is mapped; reading it returns the current alarm code.
    if (!db.alarmWords.empty())
        Map(static_cast<uint16_t>(db.alarmWords.front().registerAddress), Kind::AlarmWord, 0);
    // The type's code at its identification register.
    if (db.identity) Map(static_cast<uint16_t>(db.identity->registerAddress), Kind::Identity, 0);
    // Specific names are tested before general ones: "set frequency" and "speed command" before
    // "frequency" and "speed", "torque current" before "current" and "torque", "single-turn"
    // before "position"; an unmatched monitor reads 0.
    for (const auto& m : db.monitorParams) {
        const std::string n = Lower(m.name);
        Quantity q = Quantity::Zero;
        if (Has(n, "set frequency"))
            q = Quantity::SetFrequency;
        else if (Has(n, "speed command"))
            q = Quantity::SpeedCommand;
        else if (Has(n, "torque current"))
            q = Quantity::TorqueCurrent;
        else if (Has(n, "frequency"))
            q = Quantity::OutputFrequency;
        else if (Has(n, "current"))
            q = Quantity::Current;
        else if (Has(n, "dc bus"))
            q = Quantity::DcBus;
        else if (Has(n, "ai1"))
            q = Quantity::Ai1;
        else if (Has(n, "ai2"))
            q = Quantity::Ai2;
        else if (Has(n, "voltage"))
            q = Quantity::Voltage;
        else if (Has(n, "speed"))
            q = Quantity::Speed;
        else if (Has(n, "torque"))
            q = Quantity::Torque;
        else if (Has(n, "power"))
            q = Quantity::Power;
        else if (Has(n, "temperature"))
            q = Quantity::Temperature;
        else if (Has(n, "input terminals"))
            q = Quantity::InputTerminals;
        else if (Has(n, "output terminals"))
            q = Quantity::OutputTerminals;
        else if (Has(n, "pid setpoint"))
            q = Quantity::PidSetpoint;
        else if (Has(n, "pid feedback"))
            q = Quantity::PidFeedback;
        else if (Has(n, "running time"))
            q = Quantity::RunningHours;
        else if (Has(n, "status"))
            q = Quantity::StatusBits;
        else if (Has(n, "load"))
            q = Quantity::Load;
        else if (Has(n, "deviation"))
            q = Quantity::PositionDeviation;
        else if (Has(n, "single-turn"))
            q = Quantity::EncoderSingleTurn;
        else if (Has(n, "position"))
            q = Quantity::EncoderPosition;
        Map(static_cast<uint16_t>(m.registerAddress), Kind::Monitor,
            static_cast<int>(monitors_.size()));
        // A scale of 0, from a code that shows raw bits, makes MonitorRaw report the quantity
        // unscaled.
        monitors_.push_back({q, ScaleOf(m.dataTypeCode)});
    }

    // 6. The setpoint starts where the keypad's digital setting stands, so a start command
    // alone turns the motor.
    RefreshRatings();
    // Ratings are computed before this point so that RpmOf uses the database's pole pairs and
    // maximum frequency; only a setting-backed setpoint is preset, and a parameter keeps its
    // default.
    if (roles_.setpoint >= 0 && !roles_.setpointIsParameter) {
        Value& sp = settings_[roles_.setpoint];
        // An rpm setpoint starts at half the maximum speed: 50 Hz with two pole pairs gives 1500
        // rpm, so the start is 750.
        double start = roles_.setpointRpm ? RpmOf(ratings_.maxFrequency) / 2 : 0;
        if (!roles_.setpointRpm && roles_.digitalFrequency >= 0)
            start = ParameterAsDouble(roles_.digitalFrequency, 0);
        // Converted to raw and clamped to the setting's limits: 50 Hz at scale 0.01 becomes 5000.
        sp.value = static_cast<uint16_t>(
            std::clamp<double>(std::round(start / roles_.setpointScale), sp.minimum, sp.maximum));
    }
    if (roles_.jogSpeedSetting >= 0) {
        Value& jog = settings_[roles_.jogSpeedSetting];
        jog.value = static_cast<uint16_t>(std::clamp(kJogSpeedRpm, jog.minimum, jog.maximum));
    }
    // A second pass so the jog frequency reflects the jog speed setting written just above.
    RefreshRatings();
}

void Drive::Map(uint16_t address, Kind kind, int index) {
    registers_.emplace(address, Register{kind, index});  // the first table to name it wins
}

// For each candidate in turn, an exact lower-case match is tried before a substring match, so an
// earlier candidate wins even over a later exact one. The substring pass skips names containing
// "jog" unless the candidate contains it too, which stops "acceleration time" from finding "jog
// acceleration time".
int Drive::FindParameterByName(std::initializer_list<const char*> names) const {
    const auto& params = db_->parameters;
    for (const char* name : names) {
        for (size_t i = 0; i < params.size(); ++i)
            if (Lower(params[i]->name) == name) return static_cast<int>(i);
        for (size_t i = 0; i < params.size(); ++i) {
            const std::string n = Lower(params[i]->name);
            if (Has(n, name) && (Has(name, "jog") || !Has(n, "jog"))) return static_cast<int>(i);
        }
    }
    return -1;
}

// Returns the fallback for a missing role (-1); otherwise the signed raw value times its scale, so
// raw 500 with code "0.1" gives 50.0.
double Drive::ParameterAsDouble(int index, double fallback) const {
    if (index < 0) return fallback;
    const Value& v = parameters_[index];
    const double scale = ScaleOf(db_->parameters[index]->dataTypeCode);
    return Signed(v.value, v.minimum) * (scale > 0 ? scale : 1);
}

// Synchronous speed, with the pole pairs floored at 1: 50 Hz with two pairs gives 1500 rpm.
double Drive::RpmOf(double hz) const {
    return 60.0 * hz / std::max(ratings_.polePairs, 1.0);
}

// Rebuilt from scratch on each call and stored in one assignment at the end; a field this method
// does not assign in the branch taken keeps its default-initialised value.
void Drive::RefreshRatings() {
    MotorRatings r;
    r.ratedVoltage = ParameterAsDouble(roles_.ratedVoltage, servo_ ? 220 : 380);
    r.ratedCurrent = ParameterAsDouble(roles_.ratedCurrent, servo_ ? 2.8 : 10);
    r.ratedPower = ParameterAsDouble(roles_.ratedPower, servo_ ? 0.4 : 4);
    r.ratedFrequency = ParameterAsDouble(roles_.ratedFrequency, servo_ ? 200 : 50);
    if (roles_.polePairs >= 0) {
        r.polePairs = ParameterAsDouble(roles_.polePairs, 2);
    } else if (servo_) {
        r.polePairs = 4;
    } else if (roles_.ratedSpeed >= 0) {
        const double rpm = std::max(ParameterAsDouble(roles_.ratedSpeed, 1440), 1.0);
        r.polePairs = std::max(1.0, std::round(60.0 * r.ratedFrequency / rpm));
    }
    r.polePairs = std::max(r.polePairs, 1.0);
    if (servo_) {
        r.ratedSlip = 0;
    } else if (roles_.ratedSpeed >= 0) {
        // Slip against synchronous speed: 60 × 50 / 2 = 1500 rpm, and 1440 rpm gives 1 - 0.96 =
        // 0.04, clamped to 0..0.2.
        const double sync = 60.0 * r.ratedFrequency / r.polePairs;
        r.ratedSlip = std::clamp(1.0 - ParameterAsDouble(roles_.ratedSpeed, sync) / sync, 0.0, 0.2);
    }
    // The maximum frequency comes from a Hz parameter, else from a maximum speed in rpm (3000 rpm
    // × 2 / 60 = 100 Hz), else from the rated frequency, and is never below 1 Hz.
    if (roles_.maxFrequency >= 0) {
        r.maxFrequency = ParameterAsDouble(roles_.maxFrequency, 50);
    } else if (roles_.maxSpeed >= 0) {
        r.maxFrequency = ParameterAsDouble(roles_.maxSpeed, 3000) * r.polePairs / 60.0;
    } else {
        r.maxFrequency = r.ratedFrequency;
    }
    r.maxFrequency = std::max(r.maxFrequency, 1.0);
    r.accelSeconds = ParameterAsDouble(roles_.accel, 10);
    // Fallbacks chain: deceleration uses acceleration, jog acceleration uses acceleration and jog
    // deceleration uses deceleration.
    r.decelSeconds = ParameterAsDouble(roles_.decel, r.accelSeconds);
    r.jogAccelSeconds = ParameterAsDouble(roles_.jogAccel, r.accelSeconds);
    r.jogDecelSeconds = ParameterAsDouble(roles_.jogDecel, r.decelSeconds);
    if (roles_.jogSpeedSetting >= 0) {
        // The jog setting is taken as raw rpm without a scale: 100 rpm with two pole pairs gives
        // 3.33 Hz.
        r.jogFrequency = settings_[roles_.jogSpeedSetting].value * r.polePairs / 60.0;
    } else {
        r.jogFrequency = ParameterAsDouble(roles_.jogFrequency, 5);
    }
    // The boost parameter is a percentage, turned into a fraction and clamped to 0..0.3: 2 %
    // becomes 0.02.
    r.torqueBoost = std::clamp(ParameterAsDouble(roles_.torqueBoost, 2) / 100.0, 0.0, 0.3);
    // Rectified voltage: 380 V gives a 513 V bus.
    r.dcBusNominal = 1.35 * r.ratedVoltage;
    ratings_ = r;
}

// Without a setpoint the motor runs to its rated frequency; a negative setpoint counts as 0, and
// an rpm setpoint is converted, so 1500 rpm with two pole pairs gives 50 Hz.
double Drive::TargetHz() const {
    if (roles_.setpoint < 0) return ratings_.ratedFrequency;
    const Value& v =
        roles_.setpointIsParameter ? parameters_[roles_.setpoint] : settings_[roles_.setpoint];
    const double sp = std::max(0, Signed(v.value, v.minimum)) * roles_.setpointScale;
    return roles_.setpointRpm ? sp * ratings_.polePairs / 60.0 : sp;
}

// The first call only anchors the clock, so no time passes before the first request; a time
// earlier than the clock does nothing. Each pass steps to the earliest of the request time, the
// next scope sample and, while the output is on, the clock plus 10 ms.
void Drive::AdvanceTo(int64_t nowUs) {
    if (!started_) {
        started_ = true;
        nowUs_ = nowUs;
        return;
    }
    while (nowUs_ < nowUs) {
        int64_t next = nowUs;
        int64_t sampleAt = -1;
        if (scope_.recording) {
            // Sample n falls at start + n × 1e6 / rate µs, so a rate of 1000 spaces them 1 ms
            // apart; the max with the clock keeps an overdue sample from moving time back.
            sampleAt =
                scope_.startUs + static_cast<int64_t>(scope_.recorded) * 1000000 / scope_.rate;
            next = std::min(next, std::max(sampleAt, nowUs_));
        }
        if (model_.OutputOn()) next = std::min(next, nowUs_ + kStepUs);
        // TargetHz is read on every step, so a setpoint write takes effect from the next step.
        model_.Step(static_cast<double>(next - nowUs_) / 1e6, ratings_, TargetHz());
        nowUs_ = next;
        // Checked after every step; only the first armed trip whose running time is reached fires
        // in a step, and entries are never removed here.
        for (const auto& [kind, seconds] : trips_) {
            if (model_.OutputOn() && model_.RunningSeconds() >= seconds) {
                OnTrip(FindAlarm(kind));
                break;
            }
        }
        if (scope_.recording && nowUs_ >= sampleAt) RecordSample();
    }
    // Samples due at this very moment.
    while (scope_.recording &&
           scope_.startUs + static_cast<int64_t>(scope_.recorded) * 1000000 / scope_.rate <= nowUs_)
        RecordSample();
}

// Channel numbers count monitors from 1 in table order; 0 or a number past the last monitor
// records 0. Recording stops once count samples are stored, and WriteScope keeps count within the
// buffer.
void Drive::RecordSample() {
    for (int c = 0; c < ScopeRegisters::kChannels; ++c) {
        const int n = scope_.channels[c];
        scope_.samples[c][scope_.recorded] =
            (n >= 1 && n <= static_cast<int>(monitors_.size())) ? MonitorRaw(n - 1) : 0;
    }
    if (++scope_.recorded >= scope_.count) scope_.recording = false;
}

// Returns a value in [-1, 1) that depends only on the clock, the station and the salt.
double Drive::Noise(uint32_t salt) const {
    // splitmix64 of the time, the station and what is measured: the same moment gives the
    // same value, so a recording and the monitor agree.
    uint64_t z = static_cast<uint64_t>(nowUs_) * 0x9E3779B97F4A7C15ull ^
                 (static_cast<uint64_t>(salt) << 32) ^ static_cast<uint64_t>(station_);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits give a fraction in [0, 1), which is then stretched to [-1, 1).
    return static_cast<double>(z >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
}

// Values are in engineering units; MonitorRaw applies each register's scale.
double Drive::QuantityValue(Quantity q) const {
    const MotorRatings& r = ratings_;
    const double t = static_cast<double>(nowUs_) / 1e6;
    const double f = model_.Frequency();
    const bool on = model_.OutputOn();
    const auto salt = static_cast<uint32_t>(q);
    switch (q) {
        case Quantity::Zero:
            return 0;
        case Quantity::OutputFrequency:
            return f;
        case Quantity::SetFrequency:
            return TargetHz();
        case Quantity::SpeedCommand:
            return RpmOf(TargetHz());
        case Quantity::Current: {
            if (!on) return 0;
            // Ripple at six times the output frequency, and a little measurement noise.
            const double ripple = 0.03 * std::sin(2 * kPi * 6 * std::max(f, 1.0) * t);
            return model_.CurrentA(r) * (1 + ripple + 0.004 * Noise(salt));
        }
        case Quantity::TorqueCurrent:
            return on ? r.ratedCurrent * model_.TorqueShare(r) * (1 + 0.004 * Noise(salt)) : 0;
        case Quantity::Voltage:
            return model_.VoltageV(r);
        case Quantity::DcBus: {
            // Rectified mains: ripple at 300 Hz; braking energy lifts it while decelerating.
            double v = r.dcBusNominal * (1 + 0.004 * std::sin(2 * kPi * 300 * t));
            // Deceleration lifts the bus by 6 %, and load pulls it down by 1 % per unit of torque
            // share.
            if (model_.Decelerating()) v += 0.06 * r.dcBusNominal;
            if (on) v -= 0.01 * r.dcBusNominal * model_.TorqueShare(r);
            return v + 0.3 * Noise(salt);
        }
        case Quantity::Speed:
            return model_.SpeedRpm(r);
        case Quantity::Torque:
            return 100.0 * model_.TorqueShare(r);
        case Quantity::Power:
            return model_.PowerKw(r);
        case Quantity::Temperature:
            return model_.TemperatureC();
        case Quantity::InputTerminals:
            // Bit 0 while running forward, bit 1 while running in reverse.
            return on ? (model_.Reverse() ? 2 : 1) : 0;
        case Quantity::OutputTerminals:
            // Bit 0 while the output is on, bit 1 while faulted.
            return (on ? 1 : 0) | (model_.Faulted() ? 2 : 0);
        case Quantity::Ai1:
            return 5.0 + 0.002 * Noise(salt);
        case Quantity::Ai2:
            return 0;
        case Quantity::PidSetpoint:
            return 50.0;
        case Quantity::PidFeedback:
            // Scales with output frequency against the rated frequency, capped at 1.2, so it
            // reaches at most 60.
            return 50.0 * std::min(f / std::max(r.ratedFrequency, 1.0), 1.2);
        case Quantity::RunningHours:
            return std::floor(model_.TotalRunningSeconds() / 3600.0);
        case Quantity::StatusBits:
            return StateWordValue();
        case Quantity::Load:
            // Current as a percentage of rated current; the 0.01 A floor avoids a division by
            // zero.
            return 100.0 * model_.CurrentA(r) / std::max(r.ratedCurrent, 0.01);
        case Quantity::EncoderPosition: {
            const double rev = model_.Revolutions();
            return rev - std::floor(rev);
        }
        case Quantity::EncoderSingleTurn: {
            const double rev = model_.Revolutions();
            // The fraction of a turn mapped onto 0..65535.
            return std::floor((rev - std::floor(rev)) * 65536.0);
        }
        case Quantity::PositionDeviation:
            // Proportional to speed: 0.8 while accelerating, 0.1 otherwise, so 1000 rpm while
            // accelerating gives 800.
            return on ? model_.SpeedRpm(r) * (model_.Accelerating() ? 0.8 : 0.1) : 0;
    }
    return 0;
}

// For example, 49.87 Hz at scale 0.01 reads as 4987.
uint16_t Drive::MonitorRaw(int index) const {
    const Monitor& m = monitors_[index];
    const double v = QuantityValue(m.quantity);
    return ToRaw(m.scale > 0 ? v / m.scale : v);
}

// Several rows may share a condition; each row whose condition holds ORs in its own reference
// mask.
uint16_t Drive::StateWordValue() const {
    uint16_t word = 0;
    for (const auto& [bit, reference] : stateBits_) {
        bool on = false;
        switch (bit) {
            case StateBit::None:
                break;
            case StateBit::Running:
                on = model_.OutputOn();
                break;
            case StateBit::Forward:
                on = model_.OutputOn() && !model_.Reverse();
                break;
            case StateBit::Reverse:
                on = model_.OutputOn() && model_.Reverse();
                break;
            case StateBit::Ready:
                on = !model_.Faulted();
                break;
            case StateBit::Fault:
                on = model_.Faulted();
                break;
            case StateBit::Warning:
                on = model_.TemperatureC() > kWarningTemperatureC;
                break;
            case StateBit::AtSpeed:
                on = model_.AtTarget();
                break;
            case StateBit::Limit:
                on = model_.CurrentA(ratings_) > kCurrentLimitShare * ratings_.ratedCurrent;
                break;
            case StateBit::AtRest:
                on = model_.Frequency() == 0 && !model_.Faulted();
                break;
        }
        if (on) word |= reference;
    }
    return word;
}

uint16_t Drive::ReadOne(const Register& reg, uint16_t address) const {
    switch (reg.kind) {
        case Kind::Parameter:
            return parameters_[reg.index].value;
        case Kind::Setting:
            return settings_[reg.index].value;
        case Kind::Command:
            return commandRegisters_[reg.index];
        case Kind::Monitor:
            return MonitorRaw(reg.index);
        case Kind::StateWord:
            return StateWordValue();
        case Kind::AlarmWord:
            return alarmCode_;
        case Kind::ScopeSetting:
            // Reports the chosen block, byte-swapped, once the samples that block needs, min(block
            // × kBlockSamples, count), are recorded; block 0 is never ready.
            if (address == ScopeRegisters::kBlockReady) {
                const int b = scope_.block;
                const int needed = std::min(b * ScopeRegisters::kBlockSamples, scope_.count);
                const bool ready = b >= 1 && scope_.recorded > 0 && scope_.recorded >= needed;
                return ready ? SwapBytes(static_cast<uint16_t>(b)) : 0;
            }
            return scope_.registers[reg.index];
        case Kind::ScopeSamples: {
            // The index gives the channel and the offset within a block; the selected block (0
            // counts as 1) picks which samples that window shows, and positions not yet recorded
            // read 0.
            const int channel = reg.index / ScopeRegisters::kBlockSamples;
            const int block = std::max<int>(scope_.block, 1);
            const int i = (block - 1) * ScopeRegisters::kBlockSamples +
                          reg.index % ScopeRegisters::kBlockSamples;
            return i < scope_.recorded ? scope_.samples[channel][i] : 0;
        }
        case Kind::Identity:
            return static_cast<uint16_t>(db_->identity ? db_->identity->value : 0);
    }
    return 0;
}

Answer Drive::Read(uint16_t address, int count, uint16_t* values, int64_t nowUs) {
    // Counts are limited to 1..125 and the range must end within the 16-bit address space.
    if (count < 1 || count > 125 || address + count > 0x10000) return Answer::IllegalAddress;
    // Every address in the range must be mapped, otherwise the whole read fails before time
    // advances.
    for (int i = 0; i < count; ++i)
        if (!registers_.count(static_cast<uint16_t>(address + i))) return Answer::IllegalAddress;
    AdvanceTo(nowUs);
    for (int i = 0; i < count; ++i) {
        const auto a = static_cast<uint16_t>(address + i);
        values[i] = ReadOne(registers_.at(a), a);
    }
    return Answer::Ok;
}

Answer Drive::Write(uint16_t address, uint16_t value, int64_t nowUs) {
    auto it = registers_.find(address);
    if (it == registers_.end()) return Answer::IllegalAddress;
    // Time advances before the change, so the interval since the last request still runs under the
    // old values.
    AdvanceTo(nowUs);
    const Register reg = it->second;
    switch (reg.kind) {
        case Kind::Parameter:
        case Kind::Setting: {
            Value& v = reg.kind == Kind::Parameter ? parameters_[reg.index] : settings_[reg.index];
            // The range check uses the signed form but the raw word is stored: with limits
            // -100..100, 0xFF9C is -100 and is accepted.
            const int32_t s = Signed(value, v.minimum);
            if (s < v.minimum || s > v.maximum) return Answer::IllegalValue;
            v.value = value;
            // Only parameter writes raise the changed flag; RefreshRatings runs for settings too
            // because the jog speed setting feeds the ratings.
            if (reg.kind == Kind::Parameter) parametersChanged_ = true;
            RefreshRatings();
            return Answer::Ok;
        }
        case Kind::Command:
            // The written value must match one of this register's operate words; the register
            // keeps the last value whose command succeeded, and any other value is refused.
            for (const auto& c : commandValues_) {
                if (c.reg != address || c.value != value) continue;
                const Answer a = Command(c.kind);
                if (a == Answer::Ok) commandRegisters_[reg.index] = value;
                return a;
            }
            return Answer::IllegalValue;
        case Kind::ScopeSetting:
            return WriteScope(address, value);
        default:
            return Answer::IllegalAddress;  // monitor values, words, samples and the type code are
                                            // read-only
    }
}

// A false return from the model's Run or Jog becomes DeviceFailure; Stop, Coast, Reset and None
// always answer Ok, and Reset also clears the alarm code.
Answer Drive::Command(CommandKind kind) {
    bool done = true;
    switch (kind) {
        case CommandKind::None:
            break;
        case CommandKind::Forward:
            done = model_.Run(false);
            break;
        case CommandKind::Reverse:
            done = model_.Run(true);
            break;
        case CommandKind::JogForward:
            done = model_.Jog(false);
            break;
        case CommandKind::JogReverse:
            done = model_.Jog(true);
            break;
        case CommandKind::Stop:
            model_.RampStop();
            break;
        case CommandKind::Coast:
            model_.Coast();
            break;
        case CommandKind::Reset:
            model_.ResetFault();
            alarmCode_ = 0;
            break;
    }
    return done ? Answer::Ok : Answer::DeviceFailure;
}

Answer Drive::WriteScope(uint16_t address, uint16_t value) {
    // Numeric scope settings arrive byte-swapped and are used in their swapped form, while the
    // channel registers use the word's bytes as written.
    const uint16_t x = SwapBytes(value);
    switch (address) {
        case ScopeRegisters::kRate:
            if (x > ScopeRegisters::kMaxRate) return Answer::IllegalValue;
            // Rate 0 selects the default rate; a rate above the maximum is refused.
            scope_.rate = x == 0 ? ScopeRegisters::kDefaultRate : x;
            break;
        case ScopeRegisters::kCount:
            // A count of 0 or one beyond the buffer means a full buffer.
            scope_.count = (x == 0 || x > ScopeRegisters::kSamples) ? ScopeRegisters::kSamples : x;
            break;
        case ScopeRegisters::kChannels12:
        case ScopeRegisters::kChannels34: {
            // The first channel of the pair in the register's low byte, the second in its
            // high byte.
            const int first = address == ScopeRegisters::kChannels12 ? 0 : 2;
            scope_.channels[first] = static_cast<uint8_t>(value & 0xFF);
            scope_.channels[first + 1] = static_cast<uint8_t>(value >> 8);
            break;
        }
        case ScopeRegisters::kBlock:
            if (x > ScopeRegisters::kBlocks) return Answer::IllegalValue;
            scope_.block = x;
            break;
        case ScopeRegisters::kCommand:
            // Clear and start both empty the buffer and reset the block; start also records the
            // first sample at the current clock, which Write has already advanced.
            if (x == ScopeRegisters::kCommandClear || x == ScopeRegisters::kCommandStart) {
                for (auto& ch : scope_.samples) ch.fill(0);
                scope_.recorded = 0;
                scope_.block = 0;
                scope_.recording = x == ScopeRegisters::kCommandStart;
                scope_.startUs = nowUs_;
                if (scope_.recording) RecordSample();  // the first sample is taken at once
            } else if (x == ScopeRegisters::kCommandEnd) {
                scope_.recording = false;
            } else {
                return Answer::IllegalValue;
            }
            break;
        default:
            return Answer::IllegalAddress;  // the block-ready register is read-only
    }
    // Reached only on success; the stored word is the value as written, not swapped, and reads
    // return it unchanged.
    scope_.registers[address - ScopeRegisters::kRate] = value;
    return Answer::Ok;
}

// AdvanceTo fires the trip once the model's running seconds reach the given value.
void Drive::ArmTrip(const std::string& kind, double seconds) {
    trips_.push_back({kind, seconds});
}

// Time advances before the trip; an alarm name that matches nothing returns false and leaves the
// model untouched.
bool Drive::TripNow(const std::string& kind, int64_t nowUs) {
    AdvanceTo(nowUs);
    const int code = FindAlarm(kind);
    if (code < 0) return false;
    OnTrip(code);
    return true;
}

void Drive::OnTrip(int alarmCode) {
    model_.Trip();
    // A code of -1 from FindAlarm is stored as alarm 0.
    alarmCode_ = static_cast<uint16_t>(std::max(alarmCode, 0));
    if (roles_.latestFault >= 0) {
        Value& v = parameters_[roles_.latestFault];
        // The latest-fault parameter is updated only when the code fits its range, and only then
        // is the changed flag raised.
        if (alarmCode >= v.minimum && alarmCode <= v.maximum) {
            v.value = static_cast<uint16_t>(alarmCode);
            parametersChanged_ = true;
        }
    }
}

// A numeric kind must equal an alarm number exactly. A name is folded and matched as a substring,
// preferring an alarm that also names the current phase: "over-current" while accelerating picks
// an "Overcurrent during acceleration" row over an earlier plain match. anyPhase drops the
// preference and returns the first match.
int Drive::FindAlarm(const std::string& kind, bool anyPhase) const {
    const auto& alarms = db_->alarmWords;
    if (alarms.empty()) return -1;
    char* end = nullptr;
    const long code = std::strtol(kind.c_str(), &end, 10);
    // Numeric only when strtol consumed the whole non-empty string.
    if (!kind.empty() && end && *end == '\0') {
        for (const auto& a : alarms)
            if (a.number == code) return a.number;
        return -1;
    }
    std::string want = Folded(kind);
    // Temperature synonyms all search for "overheat".
    if (want == "overtemperature" || want == "overheating" || want == "temperature")
        want = "overheat";
    if (want.empty()) return -1;
    const char* phase = model_.Accelerating()   ? "acceleration"
                        : model_.Decelerating() ? "deceleration"
                                                : "constant";
    int first = -1;
    for (const auto& a : alarms) {
        const std::string name = Folded(a.name);
        if (!Has(name, want.c_str())) continue;
        if (first < 0) first = a.number;
        if (!anyPhase && Has(name, phase)) return a.number;
    }
    return first;
}

// Each parameter's register address with its current raw value, in database order.
std::vector<std::pair<uint16_t, uint16_t>> Drive::ParameterValues() const {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (size_t i = 0; i < parameters_.size(); ++i)
        out.push_back(
            {static_cast<uint16_t>(db_->parameters[i]->registerAddress), parameters_[i].value});
    return out;
}

// Applies the same range check as Write but leaves the changed flag alone; an unmapped address, a
// non-parameter register or an out-of-range value returns false.
bool Drive::RestoreParameter(uint16_t address, uint16_t value) {
    auto it = registers_.find(address);
    if (it == registers_.end() || it->second.kind != Kind::Parameter) return false;
    Value& v = parameters_[it->second.index];
    const int32_t s = Signed(value, v.minimum);
    if (s < v.minimum || s > v.maximum) return false;
    v.value = value;
    RefreshRatings();
    return true;
}

// Read-and-clear, so each batch of parameter changes is reported once.
bool Drive::TakeParametersChanged() {
    const bool changed = parametersChanged_;
    parametersChanged_ = false;
    return changed;
}

}  // namespace zmt::sim
