/*
 * Holds the device's variable table and the checks a written value must pass. variables() builds
 * the table on its first use, and variable() finds an entry in it by name. check() then tests by
 * the entry's kind: finiteness and range for floats, range for unsigned values, and membership for
 * enumerations that list entries. Dates must be real calendar days, while bit enumerations and
 * packed ASCII are not tested.
 */
#include "tools/ddsim/Variables.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ddsim {

namespace {

// Each helper fixes the kind and wire size its kind implies, so a table row gives only a name and
// its limits.
Variable floating(std::string_view name, std::optional<Range> range = std::nullopt) {
    return {name, Kind::Float, 4, range, {}};
}
Variable whole(std::string_view name, std::size_t size, std::optional<Range> range = std::nullopt) {
    return {name, Kind::Unsigned, size, range, {}};
}
Variable enumerated(std::string_view name, std::vector<std::uint32_t> entries = {}) {
    return {name, Kind::Enumerated, 1, std::nullopt, std::move(entries)};
}
Variable bits(std::string_view name) { return {name, Kind::BitEnumerated, 1, std::nullopt, {}}; }
Variable packedAscii(std::string_view name, std::size_t chars) {
    // Packed ASCII carries four characters in three bytes: an 8-character tag takes 6 bytes, a
    // 32-character message 24.
    return {name, Kind::PackedAscii, chars * 3 / 4, std::nullopt, {}};
}
Variable dateOf(std::string_view name) { return {name, Kind::Date, 3, std::nullopt, {}}; }

// Shared limits of the measurement floats; check() compares against them in single precision.
constexpr Range measurement{-19999, 19999};

// Unit codes of the HART units table that the device offers.
const std::vector<std::uint32_t> linearizedUnits = {57, 41, 236, 43, 244, 245, 112, 40, 42, 61, 62, 63, 64, 251};
// Takes the list by value and appends, so a shared list is extended for one variable without
// changing it for the others.
std::vector<std::uint32_t> plus(std::vector<std::uint32_t> codes, std::initializer_list<std::uint32_t> more) {
    codes.insert(codes.end(), more);
    return codes;
}

std::vector<Variable> buildTable() {
    // levelUnits serves both unit variables of the primary variable and, extended once more,
    // simulation_unit.
    const std::vector<std::uint32_t> levelUnits = plus(linearizedUnits, {45, 44});
    return {
        // Identity and the universal settings.
        enumerated("manufacturer_id"),
        enumerated("device_type"),
        whole("request_preambles", 1),
        whole("universal_revision", 1),
        whole("transmitter_revision", 1),
        whole("software_revision", 1),
        whole("hardware_revision", 1),
        enumerated("physical_signaling_code"),
        bits("device_flags"),
        whole("device_id", 3),
        whole("polling_address", 1, Range{0, 15}),
        packedAscii("tag", 8),
        packedAscii("message", 32),
        packedAscii("descriptor", 16),
        dateOf("date"),
        enumerated("write_protect"),
        enumerated("private_label_distributor"),
        whole("final_assembly_number", 3),
        bits("xmtr_specific_status_0"),
        bits("xmtr_specific_status_1"),
        bits("xmtr_specific_status_2"),
        bits("xmtr_specific_status_3"),
        bits("xmtr_specific_status_4"),
        bits("xmtr_specific_status_5"),
        whole("response_preambles", 1, Range{5, 20}),
        enumerated("burst_command_number", {1, 2, 3}),
        enumerated("burst_mode_select", {0, 1}),
        // The primary variable.
        enumerated("calibration_unit", levelUnits),
        floating("measured_parameter", measurement),
        floating("output_current"),
        floating("percent_range"),
        enumerated("displayed_unit", levelUnits),
        floating("sensor_upper_limit"),
        floating("sensor_lower_limit"),
        floating("sensor_minimum_span"),
        whole("sensor_serial_number", 3),
        enumerated("alarm_selection_code_1", {1, 0, 239}),
        enumerated("output_transfer_function"),
        floating("dummy_float"),
        floating("level_damping", Range{0, 255}),
        whole("format", 1, Range{0, 4}),
        // The rest of the parameter matrix.
        floating("empty_value", measurement),
        floating("full_value", measurement),
        enumerated("application", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
        floating("display_value_at_04_mA", measurement),
        floating("display_value_at_20_mA", measurement),
        floating("fill_distance"),
        floating("fill_height"),
        enumerated("linearization_mode", {240, 4, 241, 242, 243, 0}),
        whole("xy_table_index_1", 1, Range{1, 30}),
        floating("xy_table_X", measurement),
        floating("xy_table_Y", measurement),
        floating("vmax", measurement),
        enumerated("echo_suppress", {0, 1, 2, 3, 4}),
        floating("distance_suppress", measurement),
        whole("echo_quality", 1),
        floating("micro_factor", Range{0.01, 1}),
        enumerated("first_echo", {0, 1, 2}),
        floating("window_suppress"),
        floating("offset", measurement),
        whole("service_index", 2, Range{0, 251}),
        floating("z_distance", measurement),
        floating("type_of_antenna", measurement),
        whole("module_type", 1, Range{0, 1}),
        enumerated("record_tvg", {0, 1}),
        floating("tank_status", measurement),
        floating("minimum_sn", Range{0, 100}),
        floating("mam_configuration", Range{0, 5024}),
        floating("uncorrected_distance"),
        whole("service_locking", 2, Range{0, 9999}),
        enumerated("current_output_mode", {0, 1}),
        enumerated("select_distance_unit", {45, 44}),
        whole("delay_time", 2, Range{0, 255}),
        enumerated("quit_mode", {0, 1, 2, 3}),
        enumerated("plausibility_mode", {0, 1}),
        whole("diagnostic_code", 2),
        whole("last_diagnostic", 2),
        whole("instr_and_softw_no", 2),
        whole("instrument_address", 1, Range{0, 15}),
        whole("default_values", 2, Range{0, 9999}),
        enumerated("simulation_mode", {0, 1, 2, 3}),
        floating("simulation_value", measurement),
        whole("security_locking", 2),
        enumerated("unit_after_lin", linearizedUnits),
        // Units of matrix parameters that no other command carries.
        enumerated("dist_unit", {45, 44, 250, 251}),
        enumerated("time_unit", {51}),
        enumerated("current_unit", {39}),
        enumerated("simulation_unit", plus(levelUnits, {39})),
        enumerated("nul_unit_a", {251}),
        enumerated("nul_unit_b", {251}),
    };
}

// A date as the device stores it: day, month, year - 1900.
bool isDate(ByteView value) {
    // Reads three bytes, so the value must hold at least three. The year byte counts from 1900:
    // 100 is 2000, a leap year, so 29, 2, 100 is valid, while 29, 2, 0 (1900, divisible by 100 but
    // not by 400) is not.
    const unsigned day = value[0], month = value[1], year = 1900u + value[2];
    if (month < 1 || month > 12 || day < 1) return false;
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1u : 0u);
}

}  // namespace

const std::vector<Variable>& variables() {
    // A function-local static: built on the first call, once even with concurrent callers, and
    // shared by every later call.
    static const std::vector<Variable> table = buildTable();
    return table;
}

// A linear search; a name missing from the table throws instead of yielding some other variable's
// rules.
const Variable& variable(std::string_view name) {
    const auto& table = variables();
    auto found = std::find_if(table.begin(), table.end(), [&](const Variable& v) { return v.name == name; });
    if (found == table.end()) throw std::out_of_range("no variable " + std::string(name));
    return *found;
}

Check finite(float value) {
    if (std::isnan(value)) return Check::TooHigh;
    if (std::isinf(value)) return value > 0 ? Check::TooHigh : Check::TooLow;
    return Check::Valid;
}

Check check(const Variable& variable, ByteView value) {
    switch (variable.kind) {
        case Kind::Float:
        case Kind::Unsigned: {
            if (variable.kind == Kind::Float) {
                if (Check verdict = finite(getFloat(value)); verdict != Check::Valid) return verdict;
            }
            // Without a range, any unsigned value and any finite float is accepted.
            if (!variable.range) return Check::Valid;
            // Floats compare in single precision, so that a limit such as 0.01 can itself be written.
            double v = variable.kind == Kind::Float ? getFloat(value) : getUnsigned(value);
            double lowest = variable.range->lowest, highest = variable.range->highest;
            if (variable.kind == Kind::Float) {
                lowest = static_cast<float>(lowest);
                highest = static_cast<float>(highest);
            }
            // Both limits are inclusive: a value equal to either is Valid.
            if (v > highest) return Check::TooHigh;
            if (v < lowest) return Check::TooLow;
            return Check::Valid;
        }
        case Kind::Enumerated: {
            // An enumeration listing no entries accepts any value.
            if (variable.entries.empty()) return Check::Valid;
            std::uint32_t v = getUnsigned(value);
            bool known = std::find(variable.entries.begin(), variable.entries.end(), v) != variable.entries.end();
            return known ? Check::Valid : Check::NotAnEntry;
        }
        case Kind::Date:
            return isDate(value) ? Check::Valid : Check::NotADate;
        case Kind::BitEnumerated:
        case Kind::PackedAscii:
            return Check::Valid;
    }
    // Reached only for a Kind value outside the listed enumerators, which the switch does not
    // cover.
    return Check::Valid;
}

}  // namespace ddsim
