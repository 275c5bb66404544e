/*
 * Converts values between unit codes through each unit's factor to a base unit of its quantity. It
 * also applies such a conversion to every stored float that the parameter matrix ties to a given
 * unit variable.
 */
#include "tools/ddsim/Units.h"

#include <algorithm>
#include <iterator>

#include "tools/ddsim/Matrix.h"
#include "tools/ddsim/Variables.h"

namespace ddsim {

namespace {

enum class Quantity { Length, Volume };

struct UnitFactor {
    std::uint32_t code;
    Quantity quantity;
    double inBase;  // one of this unit in metres or cubic metres
};

constexpr UnitFactor units[] = {
    {44, Quantity::Length, 0.3048},        // ft
    {45, Quantity::Length, 1.0},           // m
    {47, Quantity::Length, 0.0254},        // in
    {48, Quantity::Length, 0.01},          // cm
    {49, Quantity::Length, 0.001},         // mm
    {40, Quantity::Volume, 0.003785411784},  // US gallon
    {41, Quantity::Volume, 0.001},         // litre
    {42, Quantity::Volume, 0.00454609},    // imperial gallon
    {43, Quantity::Volume, 1.0},           // m³
    {46, Quantity::Volume, 0.158987294928},  // barrel
    {112, Quantity::Volume, 0.028316846592},  // ft³
};

const UnitFactor* unitOf(std::uint32_t code) {
    auto found = std::find_if(std::begin(units), std::end(units), [&](const UnitFactor& u) { return u.code == code; });
    return found == std::end(units) ? nullptr : found;
}

}  // namespace

std::optional<double> convertUnit(double value, std::uint32_t from, std::uint32_t to) {
    const UnitFactor* a = unitOf(from);
    const UnitFactor* b = unitOf(to);
    if (!a || !b || a->quantity != b->quantity) return std::nullopt;
    // Through the base unit: 2 ft is 2 × 0.3048 / 1.0 = 0.6096 m, and 1 ft in inches is 0.3048 /
    // 0.0254 = 12.
    return value * a->inBase / b->inBase;
}

void convertStoredValues(Device& device, std::string_view unitVariable, std::uint32_t from, std::uint32_t to,
                         std::string_view keep) {
    if (from == to) return;
    // Non-float variables, and values whose units do not convert, keep their stored bytes.
    for (const MatrixPosition& position : matrixPositions()) {
        // Only positions that use this unit variable; `keep` already holds the new unit and would
        // otherwise be converted twice.
        if (position.unit != unitVariable || position.value == keep) continue;
        if (variable(position.value).kind != Kind::Float) continue;
        auto converted = convertUnit(getFloat(device.value(position.value)), from, to);
        if (converted) device.setFloat(position.value, static_cast<float>(*converted));
    }
}

}  // namespace ddsim
