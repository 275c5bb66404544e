/*
 * Holds a fixed table of 48 matrix positions, each an index with the names of the variable for its
 * value and the variable for its unit, and the three indices of the format table. matrixPosition
 * and isFormatTableIndex search linearly; matrixPositions hands out the whole table in the order
 * written, which rises by index.
 */
#include "tools/ddsim/Matrix.h"

#include <algorithm>
#include <iterator>

namespace ddsim {

namespace {

// Indices must stay in ascending order, since matrixPositions promises index order; unlisted
// indices such as 0x24 or 0x80 make matrixPosition return nullptr, and several positions share one
// unit variable.
constexpr MatrixPosition matrix[] = {
    // Group 0: calibration.
    {0x00, "measured_parameter", "calibration_unit"},
    {0x01, "empty_value", "select_distance_unit"},
    {0x02, "full_value", "select_distance_unit"},
    {0x03, "application", "nul_unit_a"},
    {0x04, "level_damping", "time_unit"},
    {0x05, "display_value_at_04_mA", "calibration_unit"},
    {0x06, "display_value_at_20_mA", "calibration_unit"},
    {0x07, "alarm_selection_code_1", "nul_unit_a"},
    {0x08, "fill_distance", "select_distance_unit"},
    {0x09, "fill_height", "select_distance_unit"},
    // Group 2: linearization.
    {0x20, "linearization_mode", "nul_unit_a"},
    {0x21, "xy_table_index_1", "nul_unit_a"},
    {0x22, "xy_table_X", "select_distance_unit"},
    {0x23, "xy_table_Y", "unit_after_lin"},
    {0x25, "vmax", "unit_after_lin"},
    // Group 3: extended calibration.
    {0x30, "echo_suppress", "nul_unit_a"},
    {0x31, "distance_suppress", "select_distance_unit"},
    {0x32, "echo_quality", "nul_unit_a"},
    {0x33, "micro_factor", "nul_unit_a"},
    {0x34, "first_echo", "nul_unit_a"},
    {0x35, "window_suppress", "select_distance_unit"},
    {0x36, "offset", "select_distance_unit"},
    // Group 7: service.
    {0x70, "service_index", "nul_unit_a"},
    {0x71, "z_distance", "dist_unit"},
    {0x72, "type_of_antenna", "dist_unit"},
    {0x73, "module_type", "nul_unit_a"},
    {0x74, "record_tvg", "nul_unit_b"},
    {0x75, "tank_status", "nul_unit_b"},
    {0x76, "minimum_sn", "nul_unit_b"},
    {0x77, "mam_configuration", "nul_unit_b"},
    {0x78, "uncorrected_distance", "select_distance_unit"},
    {0x79, "service_locking", "nul_unit_b"},
    // Group 8: operator.
    {0x81, "current_output_mode", "nul_unit_b"},
    {0x82, "select_distance_unit", "nul_unit_b"},
    {0x83, "delay_time", "time_unit"},
    {0x85, "quit_mode", "nul_unit_b"},
    {0x86, "plausibility_mode", "nul_unit_b"},
    // Group 9: simulation.
    {0x90, "diagnostic_code", "nul_unit_b"},
    {0x91, "last_diagnostic", "nul_unit_b"},
    {0x93, "instr_and_softw_no", "nul_unit_b"},
    {0x94, "instrument_address", "nul_unit_b"},
    {0x95, "default_values", "nul_unit_b"},
    {0x96, "simulation_mode", "nul_unit_b"},
    {0x97, "simulation_value", "simulation_unit"},
    {0x98, "output_current", "current_unit"},
    {0x99, "security_locking", "nul_unit_b"},
    // Group A: communication.
    {0xA0, "tag", "nul_unit_b"},
    {0xA3, "unit_after_lin", "nul_unit_b"},
};

// Indices 0, 5 and 6 of command 142's table all select formatVariable.
constexpr std::uint8_t formatTable[] = {0, 5, 6};

}  // namespace

// Returns a pointer into the static table, valid for the whole run; 0x09 finds fill_height, 0x0A
// finds nothing.
const MatrixPosition* matrixPosition(std::uint8_t index) {
    auto found = std::find_if(std::begin(matrix), std::end(matrix),
                              [&](const MatrixPosition& p) { return p.index == index; });
    return found == std::end(matrix) ? nullptr : found;
}

// The array converts to a span over all its entries; nothing is copied.
std::span<const MatrixPosition> matrixPositions() { return matrix; }

// A linear search; any index but these three gives false.
bool isFormatTableIndex(std::uint8_t index) {
    return std::find(std::begin(formatTable), std::end(formatTable), index) != std::end(formatTable);
}

}  // namespace ddsim
