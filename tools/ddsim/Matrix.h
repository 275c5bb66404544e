#pragma once
// The parameter matrix of commands 144 and 145 (the variable holding each position's value and the
// variable holding its unit) and the display-format table of command 142.
#include <cstdint>
#include <span>
#include <string_view>

namespace ddsim {

struct MatrixPosition {
    std::uint8_t index;  // high hex digit: group, low digit: position in the group
    std::string_view value;
    std::string_view unit;
};

// The position at `index`, or nullptr where the matrix has none.
const MatrixPosition* matrixPosition(std::uint8_t index);
// Every position, in index order.
std::span<const MatrixPosition> matrixPositions();

// Every format-table index (0, 5, 6) selects the same variable.
bool isFormatTableIndex(std::uint8_t index);
inline constexpr std::string_view formatVariable = "format";

}  // namespace ddsim
