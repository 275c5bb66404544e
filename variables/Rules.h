#pragma once
// Attributes that follow the current value of another variable. Every rule looks the other
// variable up through the Kernel and reads its value anew at each call; nothing is kept.
#include <string_view>

#include "variables/Types.h"

namespace variables::rules {

// measured_parameter: display and edit format, by `format`; two decimals with the level table.
std::string_view measuredFormat(const Ptr<Kernel>& kernel);
// display_value_at_04_mA: display and edit format, as measuredFormat but wider. display_value_at_20_mA
// takes the display format for both.
std::string_view currentRangeDisplayFormat(const Ptr<Kernel>& kernel);
std::string_view currentRangeEditFormat(const Ptr<Kernel>& kernel);
// xy_table_X: classes (with the semiautomatic table also 9), and handling: writable only with the
// manual table while security_locking unlocks.
IndexSet xyTableXClasses(const Ptr<Kernel>& kernel);
Access writableWhenManualAndUnlocked(const Ptr<Kernel>& kernel);
// xy_table_Y: handling, writable with the manual or the semiautomatic table.
Access writableWhenManualOrSemiautomatic(const Ptr<Kernel>& kernel);
// module_type, record_tvg, uncorrected_distance: valid only while service_index is 0.
bool validAtServiceIndexZero(const Ptr<Kernel>& kernel);
// tank_status: classes, handling (read-only while service_index is 0), display and edit format,
// lower limit.
IndexSet tankStatusClasses(const Ptr<Kernel>& kernel);
Access readOnlyAtServiceIndexZero(const Ptr<Kernel>& kernel);
std::string_view tankStatusFormat(const Ptr<Kernel>& kernel);
Variant tankStatusMin(const Ptr<Kernel>& kernel);
// minimum_sn and mam_configuration: handling (writable only while service_index is 0) and display format.
Access writableAtServiceIndexZero(const Ptr<Kernel>& kernel);
std::string_view minimumSnDisplayFormat(const Ptr<Kernel>& kernel);
std::string_view mamConfigurationDisplayFormat(const Ptr<Kernel>& kernel);
// simulation_value: valid while a simulation runs; display and edit format and limits by simulation_mode.
bool validWhileSimulating(const Ptr<Kernel>& kernel);
std::string_view simulationValueFormat(const Ptr<Kernel>& kernel);
Variant simulationValueMin(const Ptr<Kernel>& kernel);
Variant simulationValueMax(const Ptr<Kernel>& kernel);

}  // namespace variables::rules
