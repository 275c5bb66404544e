#pragma once
// Attributes that follow the current value of another variable. Every rule looks the other
// variable up through the Kernel and reads its value anew at each call; nothing is kept.
#include <string_view>

#include "variables/Types.h"

namespace variables {

namespace rules {

// R1 measured_parameter: display and edit format.
std::string_view formatR1(const Ptr<Kernel>& kernel);
// R2 display_value_at_04_mA: display format, edit format. R3 display_value_at_20_mA uses the
// display format of R2 for both.
std::string_view displayFormatR2(const Ptr<Kernel>& kernel);
std::string_view editFormatR2(const Ptr<Kernel>& kernel);
inline constexpr FormatRule formatR3 = displayFormatR2;
// R4 xy_table_X: classes and handling.
IndexSet classesR4(const Ptr<Kernel>& kernel);
Access handlingR4(const Ptr<Kernel>& kernel);
// R5 xy_table_Y: handling.
Access handlingR5(const Ptr<Kernel>& kernel);
// R6 module_type, record_tvg, uncorrected_distance: validity.
bool validityR6(const Ptr<Kernel>& kernel);
// R7 tank_status: classes, handling, display and edit format, lower limit.
IndexSet classesR7(const Ptr<Kernel>& kernel);
Access handlingR7(const Ptr<Kernel>& kernel);
std::string_view formatR7(const Ptr<Kernel>& kernel);
Variant minR7(const Ptr<Kernel>& kernel);
// R8 minimum_sn and mam_configuration: handling and display format.
Access handlingR8(const Ptr<Kernel>& kernel);
std::string_view displayFormatR8MinimumSn(const Ptr<Kernel>& kernel);
std::string_view displayFormatR8MamConfiguration(const Ptr<Kernel>& kernel);
// R9 simulation_value: validity, display and edit format, limits.
bool validityR9(const Ptr<Kernel>& kernel);
std::string_view formatR9(const Ptr<Kernel>& kernel);
Variant minR9(const Ptr<Kernel>& kernel);
Variant maxR9(const Ptr<Kernel>& kernel);

}  // namespace rules
}  // namespace variables
