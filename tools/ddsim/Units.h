#pragma once
// A unit change as the device carries it out: the values it stores in a unit are converted to the
// new unit, so that they still mean the same quantity.
#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/ddsim/Device.h"

namespace ddsim {

// `value` in unit `from` expressed in unit `to` (HART unit codes); nullopt when the two units do
// not measure the same quantity or the device does not know one of them.
std::optional<double> convertUnit(double value, std::uint32_t from, std::uint32_t to);

// Converts every float that the parameter matrix stores in unit variable `unitVariable` from unit
// `from` to unit `to`, except `keep` (the value written with the new unit).
void convertStoredValues(Device& device, std::string_view unitVariable, std::uint32_t from, std::uint32_t to,
                         std::string_view keep = {});

}  // namespace ddsim
