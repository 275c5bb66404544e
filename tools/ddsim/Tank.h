#pragma once
// The process behind the simulated device: a tank whose level fills and drains, measured as a
// radar measures it (distance, level, percent of range, loop current, echo quality), with noise,
// an echo that can vanish (a failure the device reports) and the device's simulation mode.
#include <chrono>
#include <optional>
#include <random>

#include "tools/ddsim/Device.h"

namespace ddsim {

struct TankOptions {
    double fillRate = 0;   // level rise per minute in the distance unit; 0 with drainRate 0: the level stays
    double drainRate = 0;  // level fall per minute; 0: as fillRate
    double noise = 0;      // the measured level varies by up to this much either way
    bool echoLoss = false; // no echo: the device reports a failure and drives the current to its alarm
};

class Tank {
public:
    using Clock = std::chrono::steady_clock;
    explicit Tank(TankOptions options) : options_(options) {}

    // Moves the level to `now` and stores what the device measures, from its configuration: empty
    // and full calibration (distances), the units, the loop current's fixed mode and simulation
    // mode. A still tank with an echo and no simulation leaves the stored values alone; leaving
    // simulation returns them to the process, entering current simulation starts at the present current.
    void update(Device& device, Clock::time_point now);

private:
    double level(const Device& device, Clock::time_point now);

    TankOptions options_;
    std::optional<double> level_;  // in the distance unit; set at the first update
    bool filling_ = true;
    bool simulating_ = false;  // simulation mode on at the last update
    Clock::time_point last_;
    std::mt19937 random_{17};
};

}  // namespace ddsim
