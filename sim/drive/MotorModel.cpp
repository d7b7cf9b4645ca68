/*
 * Simulates a drive's motor as a run state machine and an output frequency that ramps linearly
 * toward a target. The commands only set the state and the wanted direction. Step, given the
 * elapsed time, moves the frequency, turns the direction round through zero, ends ramped stops,
 * and accumulates running time, shaft revolutions and heat. Electrical values are computed on
 * demand from the frequency and the ramp direction the last Step left.
 */
#include "sim/drive/MotorModel.h"

#include <algorithm>
#include <cmath>

namespace zmt::sim {

namespace {

constexpr double kNoLoadCurrentShare = 0.35;  // magnetising current of an induction motor
constexpr double kFrictionTorque = 0.15;      // of rated torque, at any speed
constexpr double kFanTorque = 0.45;           // of rated torque at rated speed, with speed^2
constexpr double kAccelTorque = 0.5;          // extra torque while accelerating
constexpr double kDecelTorque = -0.3;         // regenerating while decelerating
constexpr double kMinRampSeconds = 0.05;      // even a ramp time of 0 takes this long
constexpr double kHeatTimeConstant = 90.0;    // s, heat sink
constexpr double kIdleHeatC = 3.0;            // above ambient with the fans at rest
constexpr double kFullLoadHeatC = 35.0;       // above ambient at rated current

}  // namespace

// Refused only while faulted. Only a start from Ready zeroes the since-start running time; a start
// while Stopping resumes without resetting it.
bool MotorModel::Run(bool reverse) {
    if (state_ == RunState::Faulted) return false;
    if (state_ == RunState::Ready) runningSeconds_ = 0;
    // A change of direction ramps down through zero first (see Step).
    if (frequency_ <= 0) reverse_ = reverse;
    wantReverse_ = reverse;
    state_ = RunState::Running;
    return true;
}

bool MotorModel::Jog(bool reverse) {
    if (!Run(reverse)) return false;
    state_ = RunState::Jogging;
    return true;
}

// Ignored unless running or jogging; Step then ramps to 0 Hz and returns to Ready.
void MotorModel::RampStop() {
    if (state_ == RunState::Running || state_ == RunState::Jogging) state_ = RunState::Stopping;
}

// No ramp: the output stops at once. A fault stays until ResetFault.
void MotorModel::Coast() {
    if (state_ == RunState::Faulted) return;
    state_ = RunState::Ready;
    frequency_ = 0;
    ramp_ = 0;
    atTarget_ = false;
}

void MotorModel::ResetFault() {
    if (state_ == RunState::Faulted) state_ = RunState::Ready;
}

void MotorModel::Trip() {
    state_ = RunState::Faulted;
    frequency_ = 0;
    ramp_ = 0;
    atTarget_ = false;
}

bool MotorModel::OutputOn() const {
    return state_ == RunState::Running || state_ == RunState::Jogging ||
           state_ == RunState::Stopping;
}

void MotorModel::Step(double seconds, const MotorRatings& r, double targetHz) {
    if (seconds <= 0) return;
    // 1. Where the output frequency is heading, and how fast.
    double target = 0;
    double upSeconds = r.accelSeconds, downSeconds = r.decelSeconds;
    if (state_ == RunState::Running) {
        target = std::min(targetHz, r.maxFrequency);
    } else if (state_ == RunState::Jogging) {
        target = std::min(r.jogFrequency, r.maxFrequency);
        upSeconds = r.jogAccelSeconds;
        downSeconds = r.jogDecelSeconds;
    }
    if (OutputOn() && wantReverse_ != reverse_) target = 0;  // reversing: down to zero first
    // With maxFrequency 50 Hz and a 10 s ramp, up is 5 Hz/s, so a 0.2 s step from rest reaches 1
    // Hz. A 0 s ramp counts as 0.05 s (1000 Hz/s), and the 1 Hz floor keeps both rates positive.
    const double fmax = std::max(r.maxFrequency, 1.0);
    const double up = fmax / std::max(upSeconds, kMinRampSeconds);
    const double down = fmax / std::max(downSeconds, kMinRampSeconds);

    // 2. The ramp (piecewise: it may pass zero and turn round within one step).
    double left = seconds;
    ramp_ = 0;
    // Each pass spends either the time to reach the target or all the time that is left. Reversing
    // from 10 Hz forward at 5 Hz/s both ways over a 3 s step: 2 s down to zero, the direction
    // flips, then 1 s up to 5 Hz reverse.
    while (OutputOn() && left > 0) {
        if (frequency_ < target) {
            const double t = std::min(left, (target - frequency_) / up);
            frequency_ += up * t;
            left -= t;
            ramp_ = +1;
            // Snapping keeps rounding from leaving a sliver that would send the loop round again.
            if (frequency_ >= target - 1e-9) frequency_ = target;
        } else if (frequency_ > target) {
            const double t = std::min(left, (frequency_ - target) / down);
            frequency_ -= down * t;
            left -= t;
            ramp_ = -1;
            if (frequency_ <= target + 1e-9) frequency_ = target;
        } else {
            left = 0;
        }
        // At zero, a ramped stop ends in Ready, a pending reversal flips the direction and
        // restores the real target, and a zero target ends the loop.
        if (frequency_ <= 0) {
            frequency_ = 0;
            if (state_ == RunState::Stopping) {
                state_ = RunState::Ready;
                break;
            }
            if (wantReverse_ != reverse_) {
                reverse_ = wantReverse_;
                target = state_ == RunState::Jogging ? std::min(r.jogFrequency, r.maxFrequency)
                                                     : std::min(targetHz, r.maxFrequency);
            } else if (target <= 0) {
                break;
            }
        } else if (frequency_ == target) {
            left = 0;
        }
    }
    atTarget_ = OutputOn() && state_ != RunState::Stopping && wantReverse_ == reverse_ &&
                std::fabs(frequency_ - target) < 0.005;

    // 3. Running time, shaft position and heat.
    if (OutputOn()) {
        runningSeconds_ += seconds;
        totalRunningSeconds_ += seconds;
    }
    // Uses the end-of-step speed for the whole step. fmod keeps the sign, so the count stays
    // within ±1e6.
    revolutions_ += SpeedRpm(r) / 60.0 * seconds * (reverse_ ? -1 : 1);
    revolutions_ = std::fmod(revolutions_, 1e6);
    // Heat approaches a steady value set by the squared load. At rated current that is 25 + 3 + 35
    // = 63 °C, with each 90 s closing about 63% of the gap. With the output off it is 28 °C, the
    // starting temperature.
    const double load = CurrentA(r) / std::max(r.ratedCurrent, 0.01);
    const double steady = kAmbientC + kIdleHeatC + kFullLoadHeatC * load * load;
    temperatureC_ = steady + (temperatureC_ - steady) * std::exp(-seconds / kHeatTimeConstant);
}

// 0.15 + 0.45 × (f/rated)², plus 0.5 while accelerating or minus 0.3 while decelerating, floored
// at 0. That gives 0.6 steady at rated frequency, and 0 while decelerating at 10 Hz of 50.
double MotorModel::TorqueShare(const MotorRatings& r) const {
    if (!OutputOn()) return 0;
    const double n = frequency_ / std::max(r.ratedFrequency, 1.0);
    double t = kFrictionTorque + kFanTorque * n * n;
    if (ramp_ > 0) t += kAccelTorque;
    if (ramp_ < 0) t += kDecelTorque;
    return std::max(t, 0.0);
}

// The shares add in quadrature: a torque share of 0.6 at 10 A rated gives 10 × sqrt(0.35² + 0.6²)
// ≈ 6.9 A.
double MotorModel::CurrentA(const MotorRatings& r) const {
    if (!OutputOn()) return 0;
    const double t = TorqueShare(r);
    return r.ratedCurrent * std::sqrt(kNoLoadCurrentShare * kNoLoadCurrentShare + t * t);
}

// Volts per hertz with boost, capped at the rated voltage. At 25 Hz of 50 with 380 V and boost
// 0.02 this gives 380 × 0.51 ≈ 194 V.
double MotorModel::VoltageV(const MotorRatings& r) const {
    if (!OutputOn()) return 0;
    const double share = std::min(frequency_ / std::max(r.ratedFrequency, 1.0), 1.0);
    return r.ratedVoltage * (r.torqueBoost + (1.0 - r.torqueBoost) * share);
}

// 50 Hz with 2 pole pairs is 1500 rpm synchronous; a torque share of 0.6 and slip of 0.04 give
// 1500 × 0.976 = 1464 rpm.
double MotorModel::SpeedRpm(const MotorRatings& r) const {
    const double synchronous = 60.0 * frequency_ / std::max(r.polePairs, 1.0);
    return synchronous * (1.0 - r.ratedSlip * TorqueShare(r));
}

// Not capped above rated frequency, unlike VoltageV.
double MotorModel::PowerKw(const MotorRatings& r) const {
    const double n = frequency_ / std::max(r.ratedFrequency, 1.0);
    return r.ratedPower * TorqueShare(r) * n;
}

}  // namespace zmt::sim
