// Unit conversions keep the quantity: lengths into lengths, volumes into volumes, nothing else.
#include <gtest/gtest.h>

#include "session/UnitConversion.h"

namespace {

TEST(UnitConversion, LengthsAndVolumesConvertWithinTheirQuantityOnly) {
    struct Case {
        double value;
        int from, to;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {0.25, 45, 44, 0.25 / 0.3048},  // m -> ft
        {1, 44, 47, 12},                 // ft -> in
        {2.5, 48, 49, 25},               // cm -> mm
        {1, 40, 41, 3.785411784},        // gal -> L
        {1, 46, 40, 42},                 // bbl -> gal
        {3, 45, 45, 3},
        {1, 45, 41, std::nullopt},  // a length is no volume
        {1, 57, 45, std::nullopt},  // percent stays percent
        {1, 45, 250, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = session::convertUnit(c.value, c.from, c.to);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.from << " -> " << c.to;
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-9) << c.from << " -> " << c.to;
        }
    }
}

}  // namespace
