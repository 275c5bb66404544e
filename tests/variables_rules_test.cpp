// Attributes that follow other variables' current values, and the validity query.
#include <gtest/gtest.h>

#include "variables_support.h"

namespace variables_test {
namespace {

using State = std::vector<std::pair<const char*, Int16>>;

// Adds two helpers to the shared fixture; values set by apply persist into later cases, so each
// case table sets every variable its rules read.
class VariableRules : public VariablesFixture {
protected:
    // Sets each pair as an Int16 Variant in list order, so a name listed twice ends with its last
    // value.
    void apply(const State& s) {
        for (auto [name, value] : s) host.setValue(name, Variant(value));
    }
    // Renders the limit stored under key 0 with its VARIANT type, e.g. "I2 19999", or "none" when
    // there is no entry 0; count is checked first because at would throw on a missing key.
    std::string limit(std::map<Int32, Variant>& limits) { return limits.count(0) ? typed(limits.at(0)) : "none"; }
};

// Builds the trace text for a state, e.g. {linearization_mode 240, format 3} gives
// "linearization_mode=240 format=3 " with a trailing blank.
std::string describe(const State& s) {
    std::string out;
    for (auto [name, value] : s) out += std::string(name) + "=" + std::to_string(value) + " ";
    return out;
}

// The precision follows format for 0 to 4, while 7 and -1 give the same 0 precision as format 0;
// with format 3, mode 0 gives precision 3 but mode 240 gives 2 and widens only the 4 mA edit
// format to 9. Measured limits stay I2 ±19999 in every case.
TEST_F(VariableRules, FormatsFollowLinearizationModeAndFormat) {
    struct Case {
        State state;
        const char* measured;     // measured_parameter, display and edit
        const char* display04;    // display_value_at_04_mA display, also 20 mA display and edit
        const char* edit04;       // display_value_at_04_mA edit
    };
    const Case cases[] = {
        {{{"linearization_mode", 240}, {"format", 3}}, "6.2f", "8.2f", "9.2f"},
        {{{"linearization_mode", 0}, {"format", 0}}, "6.0f", "8.0f", "8.0f"},
        {{{"linearization_mode", 0}, {"format", 1}}, "6.1f", "8.1f", "8.1f"},
        {{{"linearization_mode", 241}, {"format", 2}}, "6.2f", "8.2f", "8.2f"},
        {{{"linearization_mode", 0}, {"format", 3}}, "6.3f", "8.3f", "8.3f"},
        {{{"linearization_mode", 242}, {"format", 4}}, "6.4f", "8.4f", "8.4f"},
        {{{"linearization_mode", 0}, {"format", 7}}, "6.0f", "8.0f", "8.0f"},
        {{{"linearization_mode", 0}, {"format", -1}}, "6.0f", "8.0f", "8.0f"},
    };
    for (const Case& c : cases) {
        // Names the state in any failure message, since all cases share one test body.
        SCOPED_TRACE(describe(c.state));
        apply(c.state);
        compute("measured_parameter");
        compute("display_value_at_04_mA");
        compute("display_value_at_20_mA");
        EXPECT_EQ(descriptor("measured_parameter")->displayFormat, c.measured);
        EXPECT_EQ(descriptor("measured_parameter")->editFormat, c.measured);
        EXPECT_EQ(descriptor("display_value_at_04_mA")->displayFormat, c.display04);
        EXPECT_EQ(descriptor("display_value_at_04_mA")->editFormat, c.edit04);
        EXPECT_EQ(descriptor("display_value_at_20_mA")->displayFormat, c.display04);
        EXPECT_EQ(descriptor("display_value_at_20_mA")->editFormat, c.display04);
        EXPECT_EQ(limit(descriptor("measured_parameter")->minValues), "I2 -19999");
        EXPECT_EQ(limit(descriptor("measured_parameter")->maxValues), "I2 19999");
    }
}

// The X column is writable only for mode 241 with security_locking 529; 0 and 530 leave it
// read-only. Mode 242 sets class 9 before class 2, and Y is writable for modes 241 and 242 but
// read-only for 240 and 0.
TEST_F(VariableRules, LinearizationTableAccess) {
    struct Case {
        State state;
        std::vector<int> xClasses;  // in setting order
        const char* xHandling;
        const char* yHandling;
    };
    const Case cases[] = {
        {{{"linearization_mode", 241}, {"security_locking", 529}}, {2}, "read, write", "read, write"},
        {{{"linearization_mode", 241}, {"security_locking", 0}}, {2}, "read", "read, write"},
        {{{"linearization_mode", 241}, {"security_locking", 530}}, {2}, "read", "read, write"},
        {{{"linearization_mode", 242}, {"security_locking", 529}}, {9, 2}, "read", "read, write"},
        {{{"linearization_mode", 240}, {"security_locking", 529}}, {2}, "read", "read"},
        {{{"linearization_mode", 0}, {"security_locking", 529}}, {2}, "read", "read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.state));
        apply(c.state);
        // Dropping the calls made by apply leaves classesSet only the flags set while computing
        // xy_table_X; it is checked before xy_table_Y is computed.
        host.clearCalls();
        compute("xy_table_X");
        EXPECT_EQ(classesSet(), c.xClasses);
        EXPECT_EQ(handlingOf(host.variable("xy_table_X")), c.xHandling);
        compute("xy_table_Y");
        EXPECT_EQ(handlingOf(host.variable("xy_table_Y")), c.yHandling);
    }
}

// service_index 0 makes tank_status read-only with class 9 after 11, precision 0 and lower limit
// I2 0, and opens minimum_sn and mam_configuration for writing with display widths 3 and 4; the
// indexes 3 and 1 behave alike, giving a writable 9.2f tank_status and read-only 6.0f service
// variables.
TEST_F(VariableRules, ServiceDataFollowsTheServiceLayer) {
    struct Case {
        Int16 serviceIndex;
        std::vector<int> tankClasses;
        const char* tankHandling;
        const char* tankFormat;
        const char* tankMin;
        const char* serviceHandling;  // minimum_sn and mam_configuration
        const char* snDisplay;
        const char* mamDisplay;
        bool valid;  // module_type, record_tvg, uncorrected_distance
    };
    const Case cases[] = {
        {0, {11, 9}, "read", "9.0f", "I2 0", "read, write", "3.0f", "4.0f", true},
        {3, {11}, "read, write", "9.2f", "I2 -19999", "read", "6.0f", "6.0f", false},
        {1, {11}, "read, write", "9.2f", "I2 -19999", "read", "6.0f", "6.0f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serviceIndex);
        apply({{"service_index", c.serviceIndex}});
        host.clearCalls();
        compute("tank_status");
        EXPECT_EQ(classesSet(), c.tankClasses);
        EXPECT_EQ(handlingOf(host.variable("tank_status")), c.tankHandling);
        EXPECT_EQ(descriptor("tank_status")->displayFormat, c.tankFormat);
        EXPECT_EQ(descriptor("tank_status")->editFormat, c.tankFormat);
        EXPECT_EQ(limit(descriptor("tank_status")->minValues), c.tankMin);
        EXPECT_EQ(limit(descriptor("tank_status")->maxValues), "I2 19999");

        // The edit formats and the upper limit of mam_configuration are the same for every index;
        // only handling and display formats follow it.
        compute("minimum_sn");
        compute("mam_configuration");
        EXPECT_EQ(handlingOf(host.variable("minimum_sn")), c.serviceHandling);
        EXPECT_EQ(handlingOf(host.variable("mam_configuration")), c.serviceHandling);
        EXPECT_EQ(descriptor("minimum_sn")->displayFormat, c.snDisplay);
        EXPECT_EQ(descriptor("minimum_sn")->editFormat, "3.0f");
        EXPECT_EQ(descriptor("mam_configuration")->displayFormat, c.mamDisplay);
        EXPECT_EQ(descriptor("mam_configuration")->editFormat, "4.0f");
        EXPECT_EQ(limit(descriptor("mam_configuration")->maxValues), "I2 5024");

        for (const char* name : {"module_type", "record_tvg", "uncorrected_distance"}) {
            // Stores the opposite of the expected validity first, so a pass shows that computing
            // wrote validity rather than leaving the old value.
            host.variable(name)->valid = HostBool::of(!c.valid);
            compute(name);
            EXPECT_EQ(host.variable(name)->valid, HostBool::of(c.valid)) << name;
        }
    }
}

// Mode 0 alone makes the value invalid; modes 1 and 3 switch to 5.2f with narrow limits, mode 3's
// lower limit being the double 3.8, while modes 2 and 4 keep the formats and limits of mode 0.
TEST_F(VariableRules, SimulationValueFollowsTheSimulationMode) {
    struct Case {
        Int16 mode;
        bool valid;
        const char* format;
        const char* min;
        const char* max;
    };
    const Case cases[] = {
        {0, false, "8.3f", "I2 -19999", "I2 19999"}, {1, true, "5.2f", "I2 0", "I2 20"},
        {2, true, "8.3f", "I2 -19999", "I2 19999"},  {3, true, "5.2f", "R8 3.8", "I2 22"},
        {4, true, "8.3f", "I2 -19999", "I2 19999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        apply({{"simulation_mode", c.mode}});
        compute("simulation_value");
        EXPECT_EQ(host.variable("simulation_value")->valid, HostBool::of(c.valid));
        EXPECT_EQ(descriptor("simulation_value")->displayFormat, c.format);
        EXPECT_EQ(descriptor("simulation_value")->editFormat, c.format);
        EXPECT_EQ(limit(descriptor("simulation_value")->minValues), c.min);
        EXPECT_EQ(limit(descriptor("simulation_value")->maxValues), c.max);
    }
}

// Each attribute that a rule decides looks the other variable up again.
TEST_F(VariableRules, EveryDecisionReadsTheValueAnew) {
    apply({{"service_index", 0}});
    host.clearCalls();
    compute("tank_status");  // classes, handling, display, edit, lower limit
    EXPECT_EQ(countOf("Kernel.GetVariable"), 5);
    EXPECT_EQ(countOf("VariableDefinition.Value"), 5);
    host.clearCalls();
    compute("simulation_value");  // validity, display, edit, lower, upper
    EXPECT_EQ(countOf("Kernel.GetVariable"), 5);
    host.clearCalls();
    // percent_range has no rule, so computing it makes no lookup at all.
    compute("percent_range");
    EXPECT_EQ(countOf("Kernel.GetVariable"), 0);
}

// VARIANT equality: numbers compare by value across types, Empty equals 0, a text never equals one.
TEST_F(VariableRules, ValuesCompareAsVariants) {
    // Int32 65536 would become 0 if narrowed to 16 bits, so its invalid result shows the
    // comparison keeps the full 32-bit value.
    const std::pair<Variant, bool> cases[] = {
        {Variant(Int16(0)), true},   {Variant(Int32(0)), true},          {Variant(0.0), true},
        {Variant(), true},           {Variant(std::string("0")), false}, {Variant(Int32(65536)), false},
        {Variant(Int16(2)), false},
    };
    for (const auto& [value, valid] : cases) {
        SCOPED_TRACE(typed(value));
        host.setValue("service_index", value);
        compute("module_type");
        EXPECT_EQ(host.variable("module_type")->valid, HostBool::of(valid));
    }
}

TEST_F(VariableRules, ValidityQueryOfTheRuleVariables) {
    for (Int16 mode : {0, 1, 2, 3}) {
        apply({{"simulation_mode", mode}});
        auto* v = host.variable("simulation_value");
        // Presets the opposite of the expected answer, so the two checks show the query both
        // returns and stores the freshly decided validity.
        v->valid = HostBool::of(mode == 0);
        EXPECT_EQ(validity("simulation_value", v), HostBool::of(mode != 0)) << mode;
        EXPECT_EQ(v->valid, HostBool::of(mode != 0));
    }
    for (const char* name : {"module_type", "record_tvg", "uncorrected_distance"}) {
        // Index 5 stands for a nonzero index, which makes all three variables invalid.
        for (Int16 si : {0, 5}) {
            apply({{"service_index", si}});
            host.clearCalls();
            EXPECT_EQ(validity(name, host.variable(name)), HostBool::of(si == 0)) << name << " " << si;
            EXPECT_EQ(countOf("VariableDefinition.Valid"), 3);  // True, the rule's answer, the read
            // The query looks up service_index exactly once.
            EXPECT_EQ(countOf("Kernel.GetVariable"), 1);
            // Nothing but validity is written.
            EXPECT_EQ(countOf("VariableDefinition.Label") + countOf("VariableDefinition.Classes"), 0);
        }
    }
}

TEST_F(VariableRules, ValidityQueryAndAttributesAgree) {
    for (Int16 mode : {0, 3}) {
        apply({{"simulation_mode", mode}, {"service_index", mode}});
        for (const char* name : {"simulation_value", "module_type"}) {
            compute(name);
            HostBool fromAttrs = host.variable(name)->valid;
            // Inverting the stored validity after compute makes the query pass only if it decides
            // anew instead of echoing the object's flag.
            host.variable(name)->valid = ~fromAttrs;
            EXPECT_EQ(validity(name, host.variable(name)), fromAttrs) << name << " " << mode;
        }
    }
}

// The other 112 variables, unknown names and other kinds' names: the object's own validity.
TEST_F(VariableRules, ValidityQueryOfOtherNamesIsTheObjectsOwn) {
    // These values would make module_type and simulation_value invalid, so a True answer for
    // "Module_type" shows that names match case-sensitively.
    apply({{"service_index", 5}, {"simulation_mode", 0}});
    for (HostBool held : {platform::True, platform::False}) {
        for (const char* name : {"percent_range", "tag", "__QBX__InterfaceVersion", "Module_type", "read_pv", ""}) {
            // Every name gets percent_range's object, so the answer can only be that object's
            // stored flag, read by the single Valid call.
            auto* v = host.variable("percent_range");
            v->valid = held;
            host.clearCalls();
            EXPECT_EQ(validity(name, v), held) << name;
            EXPECT_EQ(members(), std::vector<std::string>{"VariableDefinition.Valid"}) << name;
        }
    }
}

TEST_F(VariableRules, AFailingLookupInTheValidityQueryLeavesTrue) {
    auto* v = host.variable("module_type");
    v->valid = platform::False;
    host.clearCalls();
    // The query sets Valid to True before the lookup, so the failing GetVariable leaves True
    // rather than the preset False.
    host.failCall(4);  // Valid(True), ItemReference.new, ItemReference.Init, Kernel.GetVariable
    EXPECT_THROW(validity("module_type", v), platform::Error);
    EXPECT_EQ(host.calls().back().member, "Kernel.GetVariable");
    EXPECT_EQ(v->valid, platform::True);
}

}  // namespace
}  // namespace variables_test
