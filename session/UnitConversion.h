#pragma once
// HART unit codes of the quantities this device measures in more than one unit, and the factors
// between them: a value converted to another unit still means the same quantity.
#include <optional>

namespace session {

// `value` in unit `from` expressed in unit `to` (HART unit codes); nullopt when the two do not
// measure the same quantity or one of them is not a length or a volume.
std::optional<double> convertUnit(double value, int from, int to);

}  // namespace session
