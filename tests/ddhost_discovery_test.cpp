// What a new user finds with ddhost, run as processes: `list`, the names suggested for an unknown
// one in every command that takes a name, and `menu` with the device's values.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "ddhost_support.h"
#include "ddsim_support.h"
#include "shell_support.h"

namespace {

using ddhost_support::HostRun;
using ddhost_support::oneLine;
using ddsim_support::Simulator;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Deriving from RegisteredHost with its own type gives this suite its own static temp folder and
// registry; the component is registered there once before the first test, and each run() spawns
// ddhost against that registry with a fresh HOME.
class DdhostDiscovery : public ddhost_support::RegisteredHost<DdhostDiscovery> {};

TEST_F(DdhostDiscovery, ListShowsEachKindWithLabelsInTheLanguageAsked) {
    HostRun all = run({"list"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const auto lines = all.lines();
    // Each heading must be a whole output line of its own.
    for (const char* heading : {"menus:", "variables:", "methods:", "commands:"}) EXPECT_THAT(lines, Contains(heading));
    // MatchesRegex must match the whole line: two spaces, the name, one or more spaces, then the
    // label.
    EXPECT_THAT(lines, Contains(::testing::MatchesRegex("  CALIBRATION +CALIBRATION")));
    EXPECT_THAT(lines, Contains(::testing::MatchesRegex("  z_distance +Z-DISTANCE")));
    EXPECT_THAT(lines, Contains(::testing::MatchesRegex("  post_edit_V7H1 +POST EDIT V7H1")));
    // Commands are indented two spaces, with the number right-aligned in three columns, so 0 gets
    // four leading spaces and 145 gets two.
    EXPECT_THAT(lines, Contains("    0  read_unique_identifier"));
    EXPECT_THAT(lines, Contains("  145  write_unit_parameter")) << all.out;

    HostRun menus = run({"list", "menus", "--lang", "de"});
    ASSERT_EQ(menus.exitCode, 0) << menus.err;
    // Asking for one kind prints only that section, with its heading and labels in the language
    // given; here the label SERVICE differs from the name SERVICES.
    EXPECT_TRUE(menus.out.starts_with("Menüs:\n")) << menus.out;
    EXPECT_THAT(menus.out, Not(HasSubstr("Variablen:")));
    EXPECT_THAT(menus.lines(), Contains(::testing::MatchesRegex("  SERVICES +SERVICE")));

    // Each usage error must exit with 2 and write exactly one line starting with "ddhost: ".
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"list", "menu"}, {"list", "menus", "methods"}, {"list", "--lang", "xx"}, {"list", "--all"}}) {
        HostRun r = run(wrong);
        EXPECT_EQ(r.exitCode, 2) << wrong[1];
        EXPECT_TRUE(oneLine(r.err)) << r.err;
    }
}

TEST_F(DdhostDiscovery, UnknownNamesSuggestTheNamesMeant) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The messages expected here cover a case-only difference, a misspelling, a part of a longer
    // name, and an array name inside an index expression.
    const Case cases[] = {
        {{"menu", "calibration"}, "menu: no menu named calibration (did you mean CALIBRATION?)"},
        {{"menu", "SERVCES"}, "menu: no menu named SERVCES (did you mean SERVICES?)"},
        {{"run", "ResetCCF"}, "run: no method named ResetCCF (did you mean __QBX__ResetCCFMethod?)"},
        {{"dump", "--set", "Z_Distanc=1"}, "--set Z_Distanc: no variable named Z_Distanc (did you mean z_distance?)"},
        {{"dump", "--drop", "hart_vars[0]"}, "--drop hart_vars[0]: no array named hart_vars (did you mean hart_var?)"},
        // Nothing close: no suggestion at all.
        {{"menu", "xyzzy"}, "menu: no menu named xyzzy"},
    };
    for (const Case& c : cases) {
        HostRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[1];
        // Compared exactly, so nothing else may appear on stderr.
        EXPECT_EQ(r.err, "ddhost: " + c.error + "\n");
    }
}

TEST_F(DdhostDiscovery, MenuWithTheDeviceShowsTheDevicesValues) {
    // Starts ddsim on a free loopback port; it throws if the listening line never comes, and the
    // child is killed when sim goes out of scope.
    Simulator sim;
    HostRun offline = run({"menu", "SERVICES"});
    HostRun live = run({"--device", sim.url(), "menu", "SERVICES"});
    ASSERT_EQ(live.exitCode, 0) << live.err;
    EXPECT_THAT(offline.lines(), Contains("  Z-DISTANCE [z_distance] = (no value)"));
    EXPECT_THAT(live.lines(), Contains("  Z-DISTANCE [z_distance] = 0.250 m"));
    // The tree only: the exchanges of the upload are not printed.
    EXPECT_THAT(live.out, Not(HasSubstr("command 0 ")));

    // Combining --device with --set is refused as a usage error.
    HostRun both = run({"--device", sim.url(), "menu", "SERVICES", "--set", "z_distance=1.5"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(oneLine(both.err)) << both.err;
}

}  // namespace
