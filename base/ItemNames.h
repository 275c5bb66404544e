#pragma once
// The names of the component's items that rows of another catalogue refer to, kind by kind, in
// registration order. A row that names another item takes a typed name, which only a name in the
// list of its kind converts to, so that a row naming a missing item does not compile; each
// catalogue checks at compile time that its own rows carry exactly these names, in this order.
#include <cstddef>
#include <string_view>

namespace base {

// Variables.
inline constexpr std::string_view kVariableNames[] = {
    "plausibility_mode", "unique_device_type_code", "rosemount_model_code", "rosemount_analytical_model_code",
    "kayray_model_code", "micro_motion_model_code", "units_code", "transfer_function_code", "material_code",
    "alarm_selection_code", "write_protect_code", "company_identification_code", "burst_mode_control_code",
    "physical_signaling_codes", "flag_assignment", "operating_mode_code", "analog_output_numbers_code",
    "response_code", "comm_status", "device_status", "manufacturer_id", "device_type", "request_preambles",
    "universal_revision", "transmitter_revision", "software_revision", "hardware_revision", "physical_signaling_code",
    "device_flags", "device_id", "polling_address", "tag", "message", "descriptor", "date", "write_protect",
    "private_label_distributor", "final_assembly_number", "xmtr_specific_status_0", "xmtr_specific_status_1",
    "xmtr_specific_status_2", "xmtr_specific_status_3", "xmtr_specific_status_4", "xmtr_specific_status_5",
    "response_preambles", "burst_command_number", "burst_mode_select", "percent_range", "output_transfer_function",
    "sensor_minimum_span", "sensor_lower_limit", "sensor_upper_limit", "sensor_serial_number", "format",
    "displayed_unit", "simulation_unit", "dist_unit", "calibration_unit", "time_unit", "current_unit", "nul_unit_a",
    "nul_unit_b", "dummy_float", "measured_parameter", "empty_value", "full_value", "application", "level_damping",
    "display_value_at_04_mA", "display_value_at_20_mA", "alarm_selection_code_1", "fill_distance", "fill_height",
    "linearization_mode", "xy_table_index_1", "xy_table_X", "xy_table_Y", "vmax", "echo_suppress",
    "distance_suppress", "echo_quality", "micro_factor", "first_echo", "window_suppress", "offset", "service_index",
    "z_distance", "type_of_antenna", "module_type", "record_tvg", "tank_status", "minimum_sn", "mam_configuration",
    "uncorrected_distance", "service_locking", "current_output_mode", "select_distance_unit", "delay_time",
    "quit_mode", "diagnostic_code", "last_diagnostic", "instr_and_softw_no", "instrument_address", "default_values",
    "simulation_mode", "simulation_value", "output_current", "security_locking", "unit_after_lin",
    "variable_array_index", "format_table_index", "__QBX__PatchRev", "__QBX__DynAvailTime", "__QBX__StaticAvailTime",
    "__QBX__RefreshOnConnect", "__QBX__InterfaceVersion",
};

// Menus.
inline constexpr std::string_view kMenuNames[] = {
    "CALIBRATION", "LINEARIZATION", "EXTENDED_CALIBRATION", "SERVICES", "OPERATOR", "SIMULATION", "COMMUNICATION",
    "matrix_parameters", "device_data", "hart_specific", "root_menu", "offline_root_menu", "hot_key",
    "upload_variables", "menuObserveTrend", "UPLOAD_MENU_DTM", "__QBX__connection_menu", "menu_Diagnosis",
    "menu_Header",
};

// Methods.
inline constexpr std::string_view kMethodNames[] = {
    "post_edit_V7H0", "post_edit_V7H1", "post_edit_V7H2", "post_edit_V7H3", "post_edit_V7H4", "post_edit_V7H5",
    "post_edit_V7H6", "post_edit_V7H7", "post_edit_V7H8", "post_edit_V7H9", "post_edit_V2H1", "post_edit_V2H2",
    "post_edit_V2H3", "post_edit_V2H5", "__QBX__ResetCCFMethod",
};

// Arrays.
inline constexpr std::string_view kArrayNames[] = {
    "dynamic_variables", "hart_var", "variable_array_val", "variable_array_unit", "format_table",
};

// Collections.
inline constexpr std::string_view kCollectionNames[] = {
    "var_collection_level_1", "meas_val_unit", "var_z_distance", "var_type_of_antenna", "DTMData",
};

// Never defined and never called at run time: a typed name made from a name that is not in its
// list calls it during constant evaluation, which stops the build with an error naming it.
void itemNameNotInItsCatalogue();

// The name of an item of the kind whose names are `Names`, made only at compile time; the default,
// an empty name, stands for a field that names no item.
template <const auto& Names>
class ItemName {
public:
    constexpr ItemName() = default;
    consteval ItemName(std::string_view text) : text_(text) {
        for (std::string_view name : Names)
            if (name == text) return;
        itemNameNotInItsCatalogue();
    }
    template <std::size_t N>
    consteval ItemName(const char (&text)[N]) : ItemName(std::string_view(text, N - 1)) {}

    constexpr std::string_view text() const { return text_; }
    constexpr bool empty() const { return text_.empty(); }
    constexpr operator std::string_view() const { return text_; }

private:
    std::string_view text_ = {};
};

using VariableName = ItemName<kVariableNames>;
using MenuName = ItemName<kMenuNames>;
using MethodName = ItemName<kMethodNames>;
using ArrayName = ItemName<kArrayNames>;
using CollectionName = ItemName<kCollectionNames>;

// True when `rows` carry exactly `names`, in that order: a catalogue's check of its own rows.
template <class Row, std::size_t N, std::size_t M>
consteval bool hasExactlyTheNames(const Row (&rows)[N], const std::string_view (&names)[M]) {
    if (N != M) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].name != names[i]) return false;
    return true;
}

}  // namespace base
