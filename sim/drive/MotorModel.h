#pragma once
// The motor and power stage behind a simulated drive: a run state machine, the output
// frequency ramping toward its target, and the electrical and thermal values that follow
// from it. It knows nothing of registers or databases: the drive (Drive.h) hands it the
// ratings and commands, and reads its values back.

#include <cstdint>

namespace zmt::sim {

// What the drive's parameters say about the motor; refreshed whenever a parameter changes.
struct MotorRatings {
    double maxFrequency = 50.0;    // Hz; the acceleration time runs from 0 to here
    double ratedFrequency = 50.0;  // Hz
    double ratedVoltage = 380.0;   // V
    double ratedCurrent = 10.0;    // A
    double ratedPower = 4.0;       // kW
    double polePairs = 2.0;
    double ratedSlip = 0.04;     // at rated torque (0 for a servo)
    double accelSeconds = 10.0;  // 0 to maxFrequency
    double decelSeconds = 10.0;  // maxFrequency to 0
    double jogAccelSeconds = 10.0;
    double jogDecelSeconds = 10.0;
    double jogFrequency = 5.0;    // Hz
    double torqueBoost = 0.02;    // share of the rated voltage at 0 Hz
    double dcBusNominal = 513.0;  // V
};

enum class RunState { Ready, Running, Jogging, Stopping, Faulted };

class MotorModel {
  public:
    static constexpr double kAmbientC = 25.0;

    // Commands; false when the drive refuses (a run command while a fault is active).
    bool Run(bool reverse);
    bool Jog(bool reverse);
    void RampStop();
    void Coast();
    void ResetFault();
    // Trips at once: output off, the fault stays until ResetFault.
    void Trip();

    // Advances the model by `seconds` with these ratings and this target (Hz, >= 0).
    void Step(double seconds, const MotorRatings& r, double targetHz);

    RunState State() const { return state_; }
    bool Faulted() const { return state_ == RunState::Faulted; }
    bool OutputOn() const;  // the power stage drives the motor
    bool Reverse() const { return reverse_; }
    bool Accelerating() const { return ramp_ > 0; }
    bool Decelerating() const { return ramp_ < 0; }
    bool AtTarget() const { return atTarget_; }
    double Frequency() const { return frequency_; }  // Hz, >= 0; the direction is Reverse()
    double RunningSeconds() const { return runningSeconds_; }  // since the last start
    double TotalRunningSeconds() const { return totalRunningSeconds_; }
    double Revolutions() const { return revolutions_; }  // of the shaft, counted forward
    double TemperatureC() const { return temperatureC_; }

    // Electrical values at the present state (no ripple or noise; the drive adds those).
    double TorqueShare(const MotorRatings& r) const;  // of rated torque
    double CurrentA(const MotorRatings& r) const;
    double VoltageV(const MotorRatings& r) const;
    double SpeedRpm(const MotorRatings& r) const;
    double PowerKw(const MotorRatings& r) const;

  private:
    RunState state_ = RunState::Ready;
    bool reverse_ = false;      // direction of the output now
    bool wantReverse_ = false;  // direction of the last run command
    int ramp_ = 0;              // +1 accelerating, -1 decelerating, 0 steady
    bool atTarget_ = false;
    double frequency_ = 0;
    double runningSeconds_ = 0;
    double totalRunningSeconds_ = 0;
    double revolutions_ = 0;
    double temperatureC_ = kAmbientC + 3.0;
};

}  // namespace zmt::sim
