/*
 * Moves a simulated tank level through time and writes what the device would measure into its
 * variables. update() tracks the simulation mode and calls level() to advance the level by the
 * fill or drain rate for the time since the last call. It then adds noise or the simulated value
 * and stores distance, height, percent of range and loop current. level() keeps the level in
 * distance units between empty (0) and full (the span) and reverses direction at either end.
 */
#include "tools/ddsim/Tank.h"

#include <algorithm>
#include <string>

#include "tools/ddsim/Units.h"

namespace ddsim {

namespace {

// Simulation modes: what simulation_value stands for.
constexpr std::uint32_t simulationOff = 0, simulateLevel = 1, simulateVolume = 2, simulateCurrent = 3;
// Command 48's bits that these conditions set.
constexpr std::uint8_t signalNotUsable = 0x20;    // xmtr_specific_status_2
constexpr std::uint8_t simulationActive = 0x20;   // xmtr_specific_status_1
constexpr std::uint8_t malfunction = 0x80;
constexpr float alarmCurrent = 3.6f;               // the low alarm of the 4 to 20 mA output

// Reads the variable's whole value and sets or clears one bit, leaving the other bits as they
// were.
void setBit(Device& device, const char* name, std::uint8_t bit, bool on) {
    const std::uint32_t bits = device.unsignedValue(name);
    device.setUnsigned(name, on ? bits | bit : bits & ~static_cast<std::uint32_t>(bit));
}

// `value` in the distance unit expressed in `unitVariable`'s unit; unchanged where they do not convert.
float inUnitOf(const Device& device, double value, const char* unitVariable) {
    auto converted = convertUnit(value, device.unsignedValue("select_distance_unit"), device.unsignedValue(unitVariable));
    return static_cast<float>(converted.value_or(value));
}

}  // namespace

// The level counts up from the empty point, and both calibration values are distances from the
// device, so span is empty minus full: empty 10 and full 2 give a span of 8, and a fill distance
// of 6 gives a starting level of 4.
double Tank::level(const Device& device, Clock::time_point now) {
    const double span = getFloat(device.value("empty_value")) - getFloat(device.value("full_value"));
    if (!level_) {
        level_ = getFloat(device.value("empty_value")) - getFloat(device.value("fill_distance"));
        last_ = now;
    }
    const double minutes = std::chrono::duration<double, std::ratio<60>>(now - last_).count();
    last_ = now;
    // With fillRate 0.5 per minute and 2 minutes since the last call, a filling level of 4 rises
    // to 5; a drainRate of 0 drains at the fill rate.
    const double drain = options_.drainRate > 0 ? options_.drainRate : options_.fillRate;
    *level_ += filling_ ? options_.fillRate * minutes : -drain * minutes;
    // Direction flips once an end is reached, so the level sweeps between empty and full; the
    // clamp keeps it inside, and a span of 0 or less pins it at 0.
    if (*level_ >= span) filling_ = false;
    if (*level_ <= 0) filling_ = true;
    *level_ = std::clamp(*level_, 0.0, std::max(span, 0.0));
    return *level_;
}

void Tank::update(Device& device, Clock::time_point now) {
    const std::uint32_t simulation = device.unsignedValue("simulation_mode");
    const bool moving = options_.fillRate > 0 || options_.drainRate > 0 || options_.noise > 0;
    bool left = false;  // simulation ended since the last update: the process is measured again
    // Only a change of mode enters this block, so the status bit and the current's starting value
    // are written once on entering or leaving simulation.
    if ((simulation != simulationOff) != simulating_) {
        left = simulating_;
        simulating_ = simulation != simulationOff;
        setBit(device, "xmtr_specific_status_1", simulationActive, simulating_);
        // Current simulation starts where the output is, not at 0 mA.
        if (simulation == simulateCurrent) device.setFloat("simulation_value", getFloat(device.value("output_current")));
    }
    // Returns before level() runs, so a still tank's stored values keep whatever commands wrote to
    // them.
    if (!moving && !options_.echoLoss && simulation == simulationOff && !left) return;

    const double empty = getFloat(device.value("empty_value"));
    const double span = empty - getFloat(device.value("full_value"));
    double shown = level(device, now);
    if (options_.noise > 0) shown += std::uniform_real_distribution<double>(-options_.noise, options_.noise)(random_);
    // level() has already run, so the process keeps moving underneath a simulated level.
    if (simulation == simulateLevel) shown = getFloat(device.value("simulation_value"));

    if (options_.echoLoss) {
        setBit(device, "xmtr_specific_status_2", signalNotUsable, true);
        device.setStatus(malfunction | status::moreStatusAvailable);
        device.setUnsigned("echo_quality", 0);
    } else if (simulation == simulateVolume) {
        device.setFloat("measured_parameter", getFloat(device.value("simulation_value")));
    } else {
        device.setUnsigned("echo_quality", static_cast<std::uint32_t>(std::uniform_int_distribution<int>(38, 46)(random_)));
        device.setFloat("fill_height", static_cast<float>(shown));
        device.setFloat("fill_distance", static_cast<float>(empty - shown));
        device.setFloat("measured_parameter", inUnitOf(device, shown, "calibration_unit"));
    }
    // A shown level of 4 in a span of 8 gives 50 %, and then 4 + 16 × 0.5 = 12 mA below; a span of
    // 0 or less gives 0 %.
    const double percent = span > 0 ? std::clamp(shown / span * 100.0, 0.0, 100.0) : 0.0;
    device.setFloat("percent_range", static_cast<float>(percent));
    if (device.status() & status::loopCurrentFixed) return;  // the current stays where command 40 fixed it
    float current = static_cast<float>(4.0 + 16.0 * percent / 100.0);
    if (simulation == simulateCurrent) current = getFloat(device.value("simulation_value"));
    // Echo loss overrides a simulated current.
    if (options_.echoLoss) current = alarmCurrent;
    device.setFloat("output_current", current);
}

}  // namespace ddsim
