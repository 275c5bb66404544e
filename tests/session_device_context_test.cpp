// A value's context: the variables the component reads to compute it, and its unit variable.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "HostFixture.h"
#include "session/DeviceContext.h"

namespace {

using ::testing::Contains;
using ::testing::Not;

class DeviceContext : public testing_support::HostFixture {};

TEST_F(DeviceContext, RuleInputsAreTheVariablesTheComponentReadsAndTheUnit) {
    const session::ReadView view(host);
    struct Case {
        const char* variable;
        std::vector<std::string> inputs;
    };
    const Case cases[] = {
        {"measured_parameter", {"format", "linearization_mode"}},  // its display format
        {"simulation_value", {"simulation_mode"}},                  // validity, format and limits
        {"z_distance", {"dist_unit"}},                              // its unit
    };
    for (const Case& c : cases) {
        const std::vector<std::string> inputs = session::ruleInputs(host, view, {c.variable});
        for (const std::string& input : c.inputs) EXPECT_THAT(inputs, Contains(input)) << c.variable;
        EXPECT_THAT(inputs, Not(Contains(c.variable)));
    }
}

// The lookup leaves the recorder as it found it: a host that records sees no calls of its own.
TEST_F(DeviceContext, FindingTheInputsLeavesTheRecordedCallsAlone) {
    const session::ReadView view(host);
    host.clearCalls();
    host.record(true);
    session::ruleInputs(host, view, {"measured_parameter"});
    EXPECT_TRUE(host.calls().empty());
    host.record(false);
    session::ruleInputs(host, view, {"measured_parameter"});
    EXPECT_FALSE(host.state().recording);
}

}  // namespace
