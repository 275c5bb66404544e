// The device's health from the status values the host holds: each bit's severity from the
// description's status classes, the summary, and the descriptions as users read them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "HostFixture.h"
#include "session/DeviceHealth.h"
#include "session/Language.h"

namespace {

using namespace QBXHartComps;
using session::Ne107;
using session::Severity;

// One row of the health table: the status values put on the host, the expected summary and NE107
// category, and every condition deviceHealth should report, in the order it reports them.
struct HealthCase {
    const char* title;
    // The pairs are set on the host in this order; an empty list leaves the status variables
    // unset, which the first row expects to read as Ok and Good.
    std::vector<std::pair<const char*, Int32>> values;  // status variable -> its byte
    Severity summary;
    Ne107 category;
    std::vector<std::tuple<std::string, Int32, Severity>> conditions;  // variable, bit, severity
};

// gtest prints a parameter through PrintTo, so a failing row is named by its title rather than by
// its raw contents.
void PrintTo(const HealthCase& c, std::ostream* out) { *out << c.title; }

// Conditions are expected bit by bit in ascending order within a variable, device_status before
// xmtr_specific_status_0. For example, 0x81 splits into 0x01 (Warning) and 0x80 (Failure), and the
// worst of them makes the summary Failure. Info conditions, such as 0x40 or the undescribed bit of
// xmtr_specific_status_4, leave the summary Ok and the category Good. For 0x0C, saturated (0x04)
// and fixed (0x08) are both warnings, and FunctionCheck wins over the other categories.
const HealthCase healthCases[] = {
    {"nothing read", {}, Severity::Ok, Ne107::Good, {}},
    {"all clear", {{"device_status", 0}, {"xmtr_specific_status_0", 0}}, Severity::Ok, Ne107::Good, {}},
    {"a changed configuration is a note", {{"device_status", 0x40}}, Severity::Ok, Ne107::Good, {{"device_status", 0x40, Severity::Info}}},
    {"malfunction and the primary variable out of limits",
     {{"device_status", 0x81}},
     Severity::Failure,
     Ne107::Failure,
     {{"device_status", 0x01, Severity::Warning}, {"device_status", 0x80, Severity::Failure}}},
    {"loop current fixed", {{"device_status", 0x08}}, Severity::Warning, Ne107::FunctionCheck,
     {{"device_status", 0x08, Severity::Warning}}},
    {"the primary variable out of limits", {{"device_status", 0x01}}, Severity::Warning, Ne107::OutOfLimits,
     {{"device_status", 0x01, Severity::Warning}}},
    {"loop current saturated and fixed: the check comes first", {{"device_status", 0x0C}}, Severity::Warning,
     Ne107::FunctionCheck, {{"device_status", 0x04, Severity::Warning}, {"device_status", 0x08, Severity::Warning}}},
    {"an uncorrectable hardware error in command 48",
     {{"device_status", 0x10}, {"xmtr_specific_status_0", 0x10}},
     Severity::Failure,
     Ne107::Failure,
     {{"device_status", 0x10, Severity::Info}, {"xmtr_specific_status_0", 0x10, Severity::Failure}}},
    {"a self-correcting state", {{"xmtr_specific_status_0", 0x20}}, Severity::Warning, Ne107::MaintenanceRequired,
     {{"xmtr_specific_status_0", 0x20, Severity::Warning}}},
    {"a bit without a description is ignored", {{"xmtr_specific_status_4", 0x01}}, Severity::Ok, Ne107::Good,
     {{"xmtr_specific_status_4", 0x01, Severity::Info}}},
};

// Each instance gets a fresh host from HostFixture, so values set by one row never reach another.
class SessionDeviceHealth : public testing_support::HostFixture, public ::testing::WithParamInterface<HealthCase> {};

TEST_P(SessionDeviceHealth, EachBitGetsTheSeverityAndNe107CategoryOfItsStatusClasses) {
    const HealthCase& c = GetParam();
    // Each byte goes in as an Int32 Variant, the type the status variables are given here.
    for (const auto& [name, bits] : c.values) host.setValue(name, platform::Variant(bits));
    const session::DeviceHealth health = session::deviceHealth(host);
    EXPECT_EQ(health.summary, c.summary);
    // Comparing the names rather than the enum values makes a mismatch print as readable text.
    EXPECT_EQ(session::ne107Name(health.category), session::ne107Name(c.category));
    // The conditions are reduced to tuples so that one comparison checks their count, order and
    // severities together.
    std::vector<std::tuple<std::string, Int32, Severity>> found;
    for (const session::StatusCondition& condition : health.conditions)
        found.emplace_back(condition.variable, condition.bit, condition.severity);
    EXPECT_EQ(found, c.conditions);
}

// ValuesIn turns each row of healthCases into its own test instance.
INSTANTIATE_TEST_SUITE_P(Cases, SessionDeviceHealth, ::testing::ValuesIn(healthCases));

using SessionDeviceHealthText = testing_support::HostFixture;

// 0x80 on device_status and 0x10 on xmtr_specific_status_0 give exactly two conditions,
// device_status first, so the indexes below are fixed by that order.
TEST_F(SessionDeviceHealthText, DescriptionsReadAsOneLineInEachLanguage) {
    host.setValue("device_status", platform::Variant(0x80));
    host.setValue("xmtr_specific_status_0", platform::Variant(0x10));
    const session::DeviceHealth health = session::deviceHealth(host);
    ASSERT_EQ(health.conditions.size(), 2u);
    // The first condition's "de" section is expected to be the English wording.
    EXPECT_EQ(session::languageSection(health.conditions[0].description, "de"),
              "Field device has malfunctioned due to a hardware error or failure");
    EXPECT_EQ(session::languageSection(health.conditions[1].description, "en"),
              "HARDWARE ERROR REFER TO OPERATING MANUAL ERROR NO. 115");
    EXPECT_EQ(session::languageSection(health.conditions[1].description, "de"),
              "HARDWARE-FEHLER SIEHE BETRIEBS- ANLEITUNG FEHLER NR. 115");
}

}  // namespace
