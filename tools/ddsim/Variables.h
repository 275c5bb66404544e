#pragma once
// The device's variables as the commands carry them: kind, size on the wire, and what a write may
// store (range or enumeration entries).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/ddsim/Encoding.h"

namespace ddsim {

enum class Kind { Float, Unsigned, Enumerated, BitEnumerated, PackedAscii, Date };

struct Range {
    double lowest;
    double highest;
};

struct Variable {
    std::string_view name;
    Kind kind;
    std::size_t size;  // bytes on the wire
    // Arithmetic kinds: the range a write must keep to, where the device has one.
    std::optional<Range> range;
    // Enumerated kinds: the values a write may store; empty where no command writes the variable.
    std::vector<std::uint32_t> entries;
};

// Every variable, by name; throws std::out_of_range for a name that is not one.
const Variable& variable(std::string_view name);
const std::vector<Variable>& variables();

enum class Check { Valid, TooHigh, TooLow, NotAnEntry, NotADate };

// Whether `value` (the variable's wire bytes) may be stored.
Check check(const Variable& variable, ByteView value);

// NaN and the infinities are outside every range: an infinity by its sign, NaN (which no
// comparison with a limit catches) as too high. Valid for any finite value.
Check finite(float value);

}  // namespace ddsim
