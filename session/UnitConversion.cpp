#include "session/UnitConversion.h"

#include <algorithm>
#include <iterator>

namespace session {

namespace {

enum class Quantity { Length, Volume };

struct UnitFactor {
    int code;
    Quantity quantity;
    double inBase;  // one of this unit in metres, or in cubic metres
};

// Exact by definition: the foot and inch of 1959, the US and imperial gallons, the oil barrel of 42 US gallons.
constexpr UnitFactor factors[] = {
    {40, Quantity::Volume, 0.003785411784},   // gal
    {41, Quantity::Volume, 0.001},            // L
    {42, Quantity::Volume, 0.00454609},       // Impgal
    {43, Quantity::Volume, 1.0},              // Cum
    {44, Quantity::Length, 0.3048},           // ft
    {45, Quantity::Length, 1.0},              // m
    {46, Quantity::Volume, 0.158987294928},   // bbl
    {47, Quantity::Length, 0.0254},           // in
    {48, Quantity::Length, 0.01},             // cm
    {49, Quantity::Length, 0.001},            // mm
    {112, Quantity::Volume, 0.028316846592},  // Cuft
};

const UnitFactor* factorOf(int code) {
    auto found = std::find_if(std::begin(factors), std::end(factors), [&](const UnitFactor& f) { return f.code == code; });
    return found == std::end(factors) ? nullptr : found;
}

}  // namespace

std::optional<double> convertUnit(double value, int from, int to) {
    const UnitFactor* a = factorOf(from);
    const UnitFactor* b = factorOf(to);
    if (!a || !b || a->quantity != b->quantity) return std::nullopt;
    return from == to ? value : value * a->inBase / b->inBase;
}

}  // namespace session
