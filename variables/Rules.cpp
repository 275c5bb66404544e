/*
 * Chooses a catalogue attribute (format, limit, class set, handling or validity) from the current
 * value of another variable. Each rule calls currentValue at every call and keeps nothing between
 * calls. Most rules compare that value with Int16 constants through is(). The format rules check
 * the level-table case first, and only then index a five-entry table by `format`. The
 * service-index rules delegate to serviceIndexIsZero and pick one of two fixed results.
 */
#include "variables/Rules.h"

#include <array>

#include "base/Values.h"

namespace variables::rules {

namespace {

using base::currentValue;
using base::serviceIndexIsZero;

// VARIANT equality with a 16-bit integer constant.
bool is(const Variant& value, Int16 constant) { return value == Variant(constant); }

// Reads `name` anew on every call and compares it with `constant` through Variant equality. A
// value that does not equal Variant(Int16) counts as not matching.
bool valueIs(const Ptr<Kernel>& kernel, std::string_view name, Int16 constant) {
    return is(currentValue(kernel, name), constant);
}

// The format for a value of `format` 0 to 4; any other value takes the one for 0.
std::string_view byFormat(const Ptr<Kernel>& kernel, const std::array<std::string_view, 5>& choices) {
    // `format` is read once and compared with 1 to 4 in turn. For example, format 3 returns
    // choices[3] ("6.3f" with kWidth6). Format 7, or any value equal to none of 1 to 4, falls
    // through to choices[0].
    const Variant format = currentValue(kernel, "format");
    for (Int16 i = 1; i < 5; ++i)
        if (is(format, i)) return choices[static_cast<std::size_t>(i)];
    return choices[0];
}

// Entry i gives i decimals, so the position in the table is the value of `format`.
constexpr std::array<std::string_view, 5> kWidth6 = {"6.0f", "6.1f", "6.2f", "6.3f", "6.4f"};
constexpr std::array<std::string_view, 5> kWidth8 = {"8.0f", "8.1f", "8.2f", "8.3f", "8.4f"};

// Linearization mode 240 is the level table, shown with two decimals whatever `format` says.
bool levelTable(const Ptr<Kernel>& kernel) { return valueIs(kernel, "linearization_mode", 240); }

}  // namespace

std::string_view measuredFormat(const Ptr<Kernel>& kernel) {
    // The level-table test comes before `format`, so the level table shows two decimals even when
    // format is 4.
    if (levelTable(kernel)) return "6.2f";
    return byFormat(kernel, kWidth6);
}

std::string_view currentRangeDisplayFormat(const Ptr<Kernel>& kernel) {
    if (levelTable(kernel)) return "8.2f";
    return byFormat(kernel, kWidth8);
}

std::string_view currentRangeEditFormat(const Ptr<Kernel>& kernel) {
    // Only the level-table edit format is one character wider than its display format. Every other
    // format uses the same kWidth8 table as the display.
    if (levelTable(kernel)) return "9.2f";
    return byFormat(kernel, kWidth8);
}

IndexSet xyTableXClasses(const Ptr<Kernel>& kernel) {
    // The semiautomatic table puts class 9 before class 2. Every other mode, including 240 and
    // 241, gets class 2 alone.
    if (valueIs(kernel, "linearization_mode", 242)) return {9, 2};
    return {2};
}

// Both values are read, whatever the first one is.
Access writableWhenManualAndUnlocked(const Ptr<Kernel>& kernel) {
    const bool manual = valueIs(kernel, "linearization_mode", 241);
    const bool unlocked = valueIs(kernel, "security_locking", 529);
    // ReadWrite needs both values to match. For example, mode 241 with any security_locking value
    // other than 529 gives Read.
    return manual && unlocked ? Access::ReadWrite : Access::Read;
}

Access writableWhenManualOrSemiautomatic(const Ptr<Kernel>& kernel) {
    // The mode is read once and compared twice, so both tests see the same value.
    const Variant mode = currentValue(kernel, "linearization_mode");
    return is(mode, 242) || is(mode, 241) ? Access::ReadWrite : Access::Read;
}

bool validAtServiceIndexZero(const Ptr<Kernel>& kernel) { return serviceIndexIsZero(kernel); }

IndexSet tankStatusClasses(const Ptr<Kernel>& kernel) {
    // Class 11 is always set; class 9 is added only at service index 0.
    if (serviceIndexIsZero(kernel)) return {11, 9};
    return {11};
}

// This is the opposite of writableAtServiceIndexZero: read-only at index 0, writable at any other
// index.
Access readOnlyAtServiceIndexZero(const Ptr<Kernel>& kernel) { return serviceIndexIsZero(kernel) ? Access::Read : Access::ReadWrite; }

std::string_view tankStatusFormat(const Ptr<Kernel>& kernel) { return serviceIndexIsZero(kernel) ? "9.0f" : "9.2f"; }

Variant tankStatusMin(const Ptr<Kernel>& kernel) {
    // At service index 0 the lower limit is 0; at any other index it is -19999.
    return serviceIndexIsZero(kernel) ? Variant(Int16(0)) : Variant(Int16(-19999));
}

Access writableAtServiceIndexZero(const Ptr<Kernel>& kernel) { return serviceIndexIsZero(kernel) ? Access::ReadWrite : Access::Read; }

std::string_view minimumSnDisplayFormat(const Ptr<Kernel>& kernel) {
    return serviceIndexIsZero(kernel) ? "3.0f" : "6.0f";
}

std::string_view mamConfigurationDisplayFormat(const Ptr<Kernel>& kernel) {
    return serviceIndexIsZero(kernel) ? "4.0f" : "6.0f";
}

// Any simulation_mode that does not equal Int16 0 makes simulation_value valid.
bool validWhileSimulating(const Ptr<Kernel>& kernel) { return !valueIs(kernel, "simulation_mode", 0); }

std::string_view simulationValueFormat(const Ptr<Kernel>& kernel) {
    const Variant mode = currentValue(kernel, "simulation_mode");
    // Modes 1 and 3 get two decimals in width 5; every other mode, including 2, gets "8.3f".
    return is(mode, 3) || is(mode, 1) ? "5.2f" : "8.3f";
}

Variant simulationValueMin(const Ptr<Kernel>& kernel) {
    const Variant mode = currentValue(kernel, "simulation_mode");
    // Mode 1 gives a range of 0 to 20 and mode 3 a range of 3.8 to 22. Mode 3's lower limit is a
    // double while the other limits are Int16. Every other mode gets -19999 as its lower limit.
    if (is(mode, 1)) return Variant(Int16(0));
    if (is(mode, 3)) return Variant(3.8);
    return Variant(Int16(-19999));
}

Variant simulationValueMax(const Ptr<Kernel>& kernel) {
    const Variant mode = currentValue(kernel, "simulation_mode");
    if (is(mode, 1)) return Variant(Int16(20));
    // Mode 2 and the fallback both return 19999, so mode 2 is bounded like any other mode.
    if (is(mode, 2)) return Variant(Int16(19999));
    if (is(mode, 3)) return Variant(Int16(22));
    return Variant(Int16(19999));
}

}  // namespace variables::rules
