// The unit a value is shown with: from the description's unit relations, else from the standard
// unit members of the device variable's collection, else none.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "session/ReadView.h"

namespace {

using platform::Variant;

class ReadViewUnits : public testing_support::HostFixture {};

TEST_F(ReadViewUnits, EachValueTakesTheUnitThatTheDescriptionTiesItTo) {
    host.setValue("calibration_unit", Variant(std::int32_t{45}));      // m
    host.setValue("displayed_unit", Variant(std::int32_t{43}));        // m3
    host.setValue("select_distance_unit", Variant(std::int32_t{44}));  // ft
    session::ReadView view(host);
    const struct {
        const char* variable;
        const char* unit;
    } cases[] = {
        {"measured_parameter", "m"},   // unit relation of calibration_unit
        {"empty_value", "ft"},         // unit relation of select_distance_unit
        {"sensor_upper_limit", "m3"},  // SENSOR_UNITS of the PV's collection
        {"sensor_lower_limit", "m3"},
        {"sensor_minimum_span", "m3"},
        {"level_damping", "s"},  // a constant unit
        {"tag", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(view.unit(view.variable(c.variable), "en"), c.unit) << c.variable;
}

TEST_F(ReadViewUnits, AUnitVariableWithoutAValueGivesNoUnit) {
    session::ReadView view(host);
    EXPECT_EQ(view.unit(view.variable("sensor_upper_limit"), "en"), "");
}

// A bit enumeration shows its set bits; with none set it says so in the language asked for,
// never a blank that reads as no value.
TEST_F(ReadViewUnits, ABitEnumerationWithNoBitSetSaysSo) {
    host.setValue("comm_status", Variant(std::int16_t{0}));
    const session::VariableView none = session::computeVariable(host, "comm_status");
    ASSERT_FALSE(none.bits.empty());
    EXPECT_EQ(session::shownText(none, "en"), "no bit set");
    EXPECT_EQ(session::shownText(none, "de"), "kein Bit gesetzt");
    host.setValue("comm_status", Variant(static_cast<std::int16_t>(none.bits.front().value)));
    const std::string one = session::shownText(session::computeVariable(host, "comm_status"), "en");
    EXPECT_FALSE(one.empty());
    EXPECT_NE(one, "no bit set");
}

}  // namespace
