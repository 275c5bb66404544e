#pragma once
// The device's parameter matrix: every parameter at its (group, position), with the variable that
// holds its value and the variable that holds its unit. The arrays variable_array_val and
// variable_array_unit are its two columns, and the post-edit methods write a parameter by its index.
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "base/ItemNames.h"
#include "hostlib/QBXHartComps.h"

namespace base {

using namespace QBXHartComps;

struct MatrixPosition {
    Int16 group;
    Int16 position;
    VariableName value;
    VariableName unit;

    // The index by which arrays and commands address the position: the group in the high nibble.
    constexpr Int16 index() const { return static_cast<Int16>(16 * group + position); }
};

// In ascending index order.
inline constexpr MatrixPosition kMatrix[] = {
    // Group 0: calibration.
    {0, 0, "measured_parameter", "calibration_unit"},
    {0, 1, "empty_value", "select_distance_unit"},
    {0, 2, "full_value", "select_distance_unit"},
    {0, 3, "application", "nul_unit_a"},
    {0, 4, "level_damping", "time_unit"},
    {0, 5, "display_value_at_04_mA", "calibration_unit"},
    {0, 6, "display_value_at_20_mA", "calibration_unit"},
    {0, 7, "alarm_selection_code_1", "nul_unit_a"},
    {0, 8, "fill_distance", "select_distance_unit"},
    {0, 9, "fill_height", "select_distance_unit"},
    // Group 2: linearization.
    {2, 0, "linearization_mode", "nul_unit_a"},
    {2, 1, "xy_table_index_1", "nul_unit_a"},
    {2, 2, "xy_table_X", "select_distance_unit"},
    {2, 3, "xy_table_Y", "unit_after_lin"},
    {2, 5, "vmax", "unit_after_lin"},
    // Group 3: extended calibration.
    {3, 0, "echo_suppress", "nul_unit_a"},
    {3, 1, "distance_suppress", "select_distance_unit"},
    {3, 2, "echo_quality", "nul_unit_a"},
    {3, 3, "micro_factor", "nul_unit_a"},
    {3, 4, "first_echo", "nul_unit_a"},
    {3, 5, "window_suppress", "select_distance_unit"},
    {3, 6, "offset", "select_distance_unit"},
    // Group 7: service.
    {7, 0, "service_index", "nul_unit_a"},
    {7, 1, "z_distance", "dist_unit"},
    {7, 2, "type_of_antenna", "dist_unit"},
    {7, 3, "module_type", "nul_unit_a"},
    {7, 4, "record_tvg", "nul_unit_b"},
    {7, 5, "tank_status", "nul_unit_b"},
    {7, 6, "minimum_sn", "nul_unit_b"},
    {7, 7, "mam_configuration", "nul_unit_b"},
    {7, 8, "uncorrected_distance", "select_distance_unit"},
    {7, 9, "service_locking", "nul_unit_b"},
    // Group 8: operator.
    {8, 1, "current_output_mode", "nul_unit_b"},
    {8, 2, "select_distance_unit", "nul_unit_b"},
    {8, 3, "delay_time", "time_unit"},
    {8, 5, "quit_mode", "nul_unit_b"},
    {8, 6, "plausibility_mode", "nul_unit_b"},
    // Group 9: simulation.
    {9, 0, "diagnostic_code", "nul_unit_b"},
    {9, 1, "last_diagnostic", "nul_unit_b"},
    {9, 3, "instr_and_softw_no", "nul_unit_b"},
    {9, 4, "instrument_address", "nul_unit_b"},
    {9, 5, "default_values", "nul_unit_b"},
    {9, 6, "simulation_mode", "nul_unit_b"},
    {9, 7, "simulation_value", "simulation_unit"},
    {9, 8, "output_current", "current_unit"},
    {9, 9, "security_locking", "nul_unit_b"},
    // Group 10: communication.
    {10, 0, "tag", "nul_unit_b"},
    {10, 3, "unit_after_lin", "nul_unit_b"},
};

// The index of the position whose value `variable` holds; a variable outside the matrix does not compile.
consteval Int16 matrixIndexOf(std::string_view variable) {
    for (const MatrixPosition& p : kMatrix)
        if (p.value == variable) return p.index();
    throw std::logic_error("not in the parameter matrix");
}

}  // namespace base
