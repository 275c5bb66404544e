/*
 * Builds the factory-state Device by writing every variable through the typed setters, starting
 * from the all-zero device, so a variable not named here stays zero. The other functions take a
 * Device by value and return a changed copy, so they can be chained on the factory device. They
 * add status bytes and a diagnostic code, move the device to a loop position with its own id and
 * tag, or switch on burst mode. Each name must exist in the variable table, because store throws
 * on an unknown name.
 */
#include "tools/ddsim/FactorySettings.h"

#include <string>

namespace ddsim {

Device factoryDevice() {
    Device d;
    // Identity: Orvane (17), QTR 23x (12), HART 5, device revision 2.
    d.setUnsigned("manufacturer_id", 17);
    d.setUnsigned("device_type", 12);
    d.setUnsigned("request_preambles", 5);
    d.setUnsigned("universal_revision", 5);
    d.setUnsigned("transmitter_revision", 2);
    d.setUnsigned("software_revision", 3);
    d.setUnsigned("hardware_revision", 1);
    d.setUnsigned("physical_signaling_code", 0);  // Bell 202 current
    d.setUnsigned("device_flags", 0);
    // onLoop adds the loop index to this id, so devices on one loop differ in their low bits.
    d.setUnsigned("device_id", 0x01E240);
    d.setUnsigned("polling_address", 0);
    // Shorter text is padded with blanks and longer text is cut to the variable's character
    // capacity.
    d.setText("tag", "LT-101");
    d.setText("message", "SONDREL II SIMULATED DEVICE");
    d.setText("descriptor", "RADAR LEVEL");
    // store takes the raw date bytes, so the variable must be exactly three bytes long.
    d.store("date", date(1, 6, 2024));
    d.setUnsigned("write_protect", 0);
    d.setUnsigned("private_label_distributor", 17);
    d.setUnsigned("final_assembly_number", 100200);
    d.setUnsigned("response_preambles", 5);
    d.setUnsigned("burst_command_number", 1);
    d.setUnsigned("burst_mode_select", 0);

    // Primary variable: the level, in metres, on a 4 to 20 mA output.
    d.setUnsigned("calibration_unit", 45);
    d.setFloat("measured_parameter", 2.75f);
    d.setFloat("output_current", 12.0f);
    // These three readings agree on a 4 to 20 mA scale: 50 percent gives 4 + 0.5 * 16 = 12 mA.
    // output_current is the value that fixLoopCurrent saves and releaseLoopCurrent restores.
    d.setFloat("percent_range", 50.0f);
    d.setUnsigned("displayed_unit", 45);
    d.setFloat("sensor_upper_limit", 20.0f);
    d.setFloat("sensor_lower_limit", 0.0f);
    d.setFloat("sensor_minimum_span", 0.5f);
    d.setUnsigned("sensor_serial_number", 654321);
    d.setUnsigned("alarm_selection_code_1", 0);
    d.setUnsigned("output_transfer_function", 0);
    d.setFloat("dummy_float", 0.0f);
    d.setFloat("level_damping", 5.0f);
    d.setUnsigned("format", 2);

    // Parameter matrix.
    d.setFloat("empty_value", 5.5f);
    d.setFloat("full_value", 0.5f);
    d.setUnsigned("application", 0);
    d.setFloat("display_value_at_04_mA", 0.0f);
    d.setFloat("display_value_at_20_mA", 5.0f);
    d.setFloat("fill_distance", 2.75f);
    d.setFloat("fill_height", 2.75f);
    d.setUnsigned("linearization_mode", 240);
    d.setUnsigned("xy_table_index_1", 1);
    d.setFloat("xy_table_X", 0.0f);
    d.setFloat("xy_table_Y", 0.0f);
    d.setFloat("vmax", 100.0f);
    d.setUnsigned("echo_suppress", 0);
    d.setFloat("distance_suppress", 0.0f);
    d.setUnsigned("echo_quality", 42);
    d.setFloat("micro_factor", 0.5f);
    d.setUnsigned("first_echo", 1);
    d.setFloat("window_suppress", 0.0f);
    d.setFloat("offset", 0.0f);
    d.setUnsigned("service_index", 0);
    d.setFloat("z_distance", 0.25f);
    d.setFloat("type_of_antenna", 0.4f);
    d.setUnsigned("module_type", 0);
    d.setUnsigned("record_tvg", 1);
    d.setFloat("tank_status", 0.0f);
    d.setFloat("minimum_sn", 10.0f);
    d.setFloat("mam_configuration", 1000.0f);
    d.setFloat("uncorrected_distance", 2.8f);
    d.setUnsigned("service_locking", 0);
    d.setUnsigned("current_output_mode", 0);
    d.setUnsigned("select_distance_unit", 45);
    d.setUnsigned("delay_time", 10);
    d.setUnsigned("quit_mode", 0);
    d.setUnsigned("plausibility_mode", 1);
    d.setUnsigned("diagnostic_code", 0);
    d.setUnsigned("last_diagnostic", 0);
    d.setUnsigned("instr_and_softw_no", 2003);
    d.setUnsigned("instrument_address", 0);
    d.setUnsigned("default_values", 0);
    d.setUnsigned("simulation_mode", 0);
    d.setFloat("simulation_value", 0.0f);
    d.setUnsigned("security_locking", 0);
    d.setUnsigned("unit_after_lin", 57);
    d.setUnsigned("dist_unit", 45);
    d.setUnsigned("time_unit", 51);
    d.setUnsigned("current_unit", 39);
    d.setUnsigned("simulation_unit", 57);
    d.setUnsigned("nul_unit_a", 251);
    d.setUnsigned("nul_unit_b", 251);
    return d;
}

Device withStatus(Device device, const Bytes& command48, std::optional<std::uint16_t> diagnosticCode) {
    for (std::size_t i = 0; i < command48.size(); ++i) {
        // Byte i goes into the status variable numbered i. Any byte other than zero sets
        // moreStatusAvailable, and if every byte is zero the status bit is left as it was.
        device.setUnsigned("xmtr_specific_status_" + std::to_string(i), command48[i]);
        if (command48[i] != 0) device.setStatus(status::moreStatusAvailable);
    }
    // Without a code, the factory value of diagnostic_code stays.
    if (diagnosticCode) device.setUnsigned("diagnostic_code", *diagnosticCode);
    return device;
}

Device onLoop(Device device, unsigned index) {
    device.setUnsigned("polling_address", index);
    // For index 3 this gives polling address 3, id 0x01E240 + 3 = 0x01E243 and tag LT-104, while
    // index 0 leaves the id unchanged.
    device.setUnsigned("device_id", device.unsignedValue("device_id") + index);
    device.setText("tag", "LT-" + std::to_string(101 + index));
    // Must come after the polling address is stored. Any index other than 0 fixes the current at 4
    // mA and sets loopCurrentFixed.
    device.followPollingAddress();
    return device;
}

Device bursting(Device device, std::uint8_t command) {
    device.setUnsigned("burst_mode_select", 1);
    // The number passes through setUnsigned, so it is cut to the variable's size.
    device.setUnsigned("burst_command_number", command);
    return device;
}

}  // namespace ddsim
