// The write policy checks every value a front end wants to write against the variable as the
// component computes it at that moment. One table of cases: the values set before, the variable,
// the JSON value sent, and either what is stored or why it is rejected.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "HostFixture.h"
#include "session/WritePolicy.h"

namespace {

using namespace QBXHartComps;
using session::computeVariable;
using session::Rejection;
using session::checkEdit;
using nlohmann::json;
using platform::Variant;
using platform::VarType;

// One row of the edit table. The values in before are set first, because limits, validity and
// read-only state follow other variables.
struct EditCase {
    const char* title;
    std::vector<std::pair<const char*, Variant>> before;  // values the host holds first
    const char* variable;
    json input;
    // Accepted: the stored value. Refused: the reason and the message.
    std::optional<Variant> stored;
    const char* reason = "";
    const char* message = "";
};

// Lets gtest show the title of a failing row.
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.title; }

// Reason and message stay empty, because an accepted row never checks them.
EditCase accepts(const char* title, std::vector<std::pair<const char*, Variant>> before, const char* variable,
                 json input, Variant stored) {
    return {title, std::move(before), variable, std::move(input), std::move(stored)};
}

// The stored value is nullopt, which is what marks the row as a refusal.
EditCase refuses(const char* title, std::vector<std::pair<const char*, Variant>> before, const char* variable,
                 json input, const char* reason, const char* message) {
    return {title, std::move(before), variable, std::move(input), std::nullopt, reason, message};
}

// Wraps an int as a 16-bit Variant, the type the table expects for unsigned, enumeration, bit and
// index results and for the before values.
Variant i2(int v) { return Variant(static_cast<std::int16_t>(v)); }

// Ranges are checked in a fixed order. service_index -1 is reported against its 2-byte range
// 0..65535 before its limit 251, while 252 meets the limit. Likewise polling_address 256 breaks
// its one byte, and 16 only the "at most 15". For bits, 10 is accepted but 11 is 10 plus bit 1,
// which comm_status lacks. Decimals come from the edit format: 1.2345 has four while 10.3f allows
// three.
const EditCase cases[] = {
    // Floats: limits of range 0, decimals of the edit format, a number and nothing else.
    accepts("float within the limits", {}, "z_distance", 1.5, Variant(1.5)),
    accepts("float on its lower limit", {}, "z_distance", -19999, Variant(-19999.0)),
    refuses("float above its upper limit", {}, "z_distance", 20000, "limits",
            "z_distance must be from -19999 to 19999; 20000 is outside"),
    refuses("float with more decimals than its edit format", {}, "z_distance", 1.2345, "format",
            "z_distance takes at most 3 decimals (edit format 10.3f)"),
    refuses("float given as a text", {}, "z_distance", "1.5", "type", "z_distance takes a number"),
    refuses("float given as null", {}, "z_distance", nullptr, "type", "z_distance takes a number"),
    refuses("float below a fractional lower limit", {}, "micro_factor", 0.005, "limits",
            "micro_factor must be from 0.01 to 1; 0.005 is outside"),
    refuses("float with a fraction where the edit format has none", {}, "level_damping", 2.5, "format",
            "level_damping takes no decimals (edit format 3.0f)"),
    accepts("float without limits within a 4-byte float", {}, "window_suppress", 1e20, Variant(1e20)),
    refuses("float without limits beyond a 4-byte float", {}, "window_suppress", 3.5e38, "limits",
            "window_suppress must be from -3.4028234663852886e+38 to 3.4028234663852886e+38 (a 4-byte float); 3.5e+38 is outside"),
    refuses("float without limits far below a 4-byte float", {}, "window_suppress", -1e300, "limits",
            "window_suppress must be from -3.4028234663852886e+38 to 3.4028234663852886e+38 (a 4-byte float); -1e+300 is outside"),
    // Limits and validity that follow other variables' current values.
    accepts("simulated current on its lower limit", {{"simulation_mode", i2(3)}}, "simulation_value", 3.8, Variant(3.8)),
    refuses("simulated current below 3.8 mA", {{"simulation_mode", i2(3)}}, "simulation_value", 3.7, "limits",
            "simulation_value must be from 3.8 to 22; 3.7 is outside"),
    refuses("simulation value while simulation is off", {{"simulation_mode", i2(0)}}, "simulation_value", 1, "invalid",
            "simulation_value is not valid now"),
    refuses("module type under a service layer", {{"service_index", i2(3)}}, "module_type", 1, "invalid",
            "module_type is not valid now"),
    refuses("tank status outside a service layer", {{"service_index", i2(0)}}, "tank_status", 5, "read-only",
            "tank_status is read-only"),
    accepts("tank status under a service layer", {{"service_index", i2(3)}}, "tank_status", -19999, Variant(-19999.0)),
    accepts("table input while manual and unlocked", {{"linearization_mode", i2(241)}, {"security_locking", i2(529)}},
            "xy_table_X", 5, Variant(5.0)),
    refuses("table input while locked", {{"linearization_mode", i2(241)}, {"security_locking", i2(0)}}, "xy_table_X", 5,
            "read-only", "xy_table_X is read-only"),
    refuses("a read-only measured value", {}, "measured_parameter", 1, "read-only", "measured_parameter is read-only"),
    // Unsigned integers: whole numbers within their bytes and limits.
    accepts("unsigned on its upper limit", {}, "service_index", 251, i2(251)),
    accepts("unsigned written with a zero fraction", {}, "service_index", 3.0, i2(3)),
    refuses("unsigned above its upper limit", {}, "service_index", 252, "limits",
            "service_index must be from 0 to 251; 252 is outside"),
    refuses("unsigned below zero", {}, "service_index", -1, "limits", "service_index must be from 0 to 65535 (2 bytes)"),
    refuses("unsigned with a fraction", {}, "service_index", 3.5, "type", "service_index takes a whole number"),
    refuses("unsigned beyond its one byte", {}, "polling_address", 256, "limits",
            "polling_address must be from 0 to 255 (1 byte)"),
    accepts("write-only polling address", {}, "polling_address", 15, i2(15)),
    refuses("polling address above 15", {}, "polling_address", 16, "limits",
            "polling_address must be at most 15; 16 is outside"),
    // Enumerations, bit enumerations and index variables: only their own entries, bits and indexes.
    accepts("enumeration entry", {}, "application", 9, i2(9)),
    refuses("no such enumeration entry", {}, "application", 10, "enumeration", "application has no entry 10"),
    refuses("enumeration given as a text of no entry", {}, "application", "12", "enumeration", "application has no entry 12"),
    accepts("enumeration given by its entry's text", {}, "dist_unit", "m", i2(45)),
    accepts("enumeration given by its entry's German text", {}, "alarm_selection_code_1", "HALTEN", i2(239)),
    accepts("enumeration entry beyond 16 bits' signed half", {}, "__QBX__StaticAvailTime", 3600, i2(3600)),
    accepts("bits of a bit enumeration", {}, "comm_status", 10, i2(10)),
    refuses("a bit the enumeration lacks", {}, "comm_status", 11, "bits", "comm_status has no bit 1 (its bits add up to 122)"),
    refuses("negative bits", {}, "comm_status", -2, "type", "comm_status takes a sum of its bits"),
    accepts("index of the array", {}, "variable_array_index", 113, i2(113)),
    refuses("no such index", {}, "variable_array_index", 200, "index", "variable_array_index has no index 200"),
    // Packed ASCII: its length and its 64 characters; dates.
    accepts("tag that fits", {}, "tag", "PUMP 7", Variant("PUMP 7")),
    refuses("tag one character too long", {}, "tag", "PUMP-0001", "length", "tag takes at most 8 characters; 9 given"),
    refuses("tag with a lower-case letter", {}, "tag", "Pump", "characters",
            "tag takes packed ASCII (upper-case letters, digits, blank and punctuation); 'u' is not one of them"),
    refuses("tag given as a number", {}, "tag", 7, "type", "tag takes a text"),
    refuses("message one character too long", {}, "message", std::string(33, 'A'), "length",
            "message takes at most 32 characters; 33 given"),
    accepts("date on a leap day", {}, "date", "29.02.2024", Variant("29.02.2024")),
    refuses("leap day of a common year", {}, "date", "29.02.2023", "date",
            "date takes a date DD.MM.YYYY from 01.01.1900 to 31.12.2155"),
    refuses("date past one byte of years", {}, "date", "01.01.2156", "date",
            "date takes a date DD.MM.YYYY from 01.01.1900 to 31.12.2155"),
    refuses("date in another order", {}, "date", "2024-02-29", "date",
            "date takes a date DD.MM.YYYY from 01.01.1900 to 31.12.2155"),
};

class WritePolicyText : public testing_support::HostFixture {};

// Parameterized by EditCase, so each row becomes its own test on a fresh host.
class WritePolicy : public testing_support::HostFixture, public ::testing::WithParamInterface<EditCase> {};

// The variable is computed only after the before values are set, so checkEdit sees limits and
// validity as they stand at that moment.
TEST_P(WritePolicy, ChecksAgainstTheComputedVariable) {
    const EditCase& c = GetParam();
    for (const auto& [name, value] : c.before) host.setValue(name, value);
    // checkEdit returns either the Variant to store or a Rejection; the branches below test which
    // alternative it holds.
    auto checked = checkEdit(computeVariable(host, c.variable), c.input);
    if (c.stored) {
        // If a value meant to be accepted is refused, the rejection message is printed.
        ASSERT_TRUE(std::holds_alternative<Variant>(checked)) << std::get<Rejection>(checked).message;
        const Variant& stored = std::get<Variant>(checked);
        // The type is checked on its own, so that 3.0 for service_index must come back as the
        // 16-bit i2(3) and not as a double.
        EXPECT_EQ(stored.type(), c.stored->type());
        EXPECT_TRUE(stored == *c.stored);
    } else {
        ASSERT_TRUE(std::holds_alternative<Rejection>(checked)) << "accepted";
        EXPECT_EQ(std::get<Rejection>(checked).reason, c.reason);
        EXPECT_EQ(std::get<Rejection>(checked).message, c.message);
    }
}

// gtest allows only letters, digits and underscores in parameter names, so every other character
// becomes '_'. For example, "float on its lower limit" becomes float_on_its_lower_limit. Titles
// must stay unique after this mapping.
INSTANTIATE_TEST_SUITE_P(Cases, WritePolicy, ::testing::ValuesIn(cases), [](const auto& param) {
    std::string name;
    // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
    for (const char* p = param.param.title; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// The command line's text becomes the JSON input of the page: numbers where the whole text is one,
// texts as they are, never changed.
TEST_F(WritePolicyText, TextBecomesTheInputThePageSends) {
    // Builds the JSON input from the variable as computed now, so the same text can become a
    // number or stay a text depending on the variable.
    auto input = [&](const char* variable, const std::string& text) {
        return session::inputFromText(computeVariable(host, variable), text);
    };
    EXPECT_EQ(input("z_distance", "4.25"), json(4.25));
    // A whole-number text becomes an integer JSON number, not a double.
    EXPECT_TRUE(input("level_damping", "3").is_number_integer());
    EXPECT_EQ(input("z_distance", "far"), json("far"));
    // A trailing "m" makes the text no longer one number, so it stays a text for the write policy
    // to refuse.
    EXPECT_EQ(input("z_distance", "4.25m"), json("4.25m"));
    EXPECT_EQ(input("dist_unit", "m"), json("m"));
    EXPECT_EQ(input("tag", "pump-7b"), json("pump-7b"));
    // For the text variable tag, digits stay a text instead of becoming a number.
    EXPECT_EQ(input("tag", "1234"), json("1234"));
    EXPECT_EQ(input("date", "01.06.2024"), json("01.06.2024"));
}

}  // namespace
