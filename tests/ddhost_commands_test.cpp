// ddhost dump, menu and run, run as a separate process against a temporary registry, and the
// parsing of their arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "ddhost_support.h"
#include "expected_items.h"
#include "json_support.h"
#include "shell_support.h"
#include "tools/ddhost/Arguments.h"
#include "session/Language.h"

namespace {

using shell_support::TempDir;

using json_support::Json;
using json_support::keys;
using json_support::named;

// ---------------------------------------------------------------- running ddhost

using ddhost_support::ddhost;
using ddhost_support::HostRun;
using ddhost_support::oneLine;

// The component registered once in a temporary registry for the whole suite.
class DdhostCommands : public ddhost_support::RegisteredHost<DdhostCommands> {
protected:

    // Runs ddhost and parses its standard output as one JSON document.
    static Json json(const std::vector<std::string>& args, int exitCode = 0) {
        // The exit code is checked with EXPECT rather than ASSERT, so a wrong code is reported
        // together with stderr and the output is still parsed for the checks that follow.
        HostRun r = run(args);
        EXPECT_EQ(r.exitCode, exitCode) << r.err;
        try {
            // A parse failure becomes a test failure that shows the message and the first 2000
            // characters of the output. An empty Json is returned instead of letting the exception
            // escape, so the caller's later at() calls fail on their own.
            return Json::parse(r.out);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << r.out.substr(0, 2000);
            return {};
        }
    }

    // Turns a JSON array into strings so that a whole vector can be compared at once.
    static std::vector<std::string> texts(const Json& array) {
        std::vector<std::string> out;
        // A null element becomes the word "null", which is how a request item whose element was
        // dropped is compared. An element that is neither null nor a string would make
        // get<std::string>() throw.
        for (const Json& item : array) out.push_back(item.is_null() ? "null" : item.get<std::string>());
        return out;
    }
};

// The diagnostics that the dump is expected to report, in this order, when hart_var[0] and
// DTMData.TAG are dropped. In the literal, each "\\\\" stands for two backslash characters in the
// text.
const std::string deviceData0 = "11\\\\0C\\\\0101\\\\QTR23X:2045, 35: reference evaluates to Nothing";
const std::string uploadVariables0 = "11\\\\0C\\\\0201\\\\Qtr23x02: 399, 28: reference evaluates to Nothing";

// ---------------------------------------------------------------- dump

TEST_F(DdhostCommands, DumpIsOneJsonDocumentOfIdentityAndEveryItem) {
    HostRun r = run({"dump"});
    // ASSERT rather than EXPECT, so that a failed run stops here instead of parsing an output that
    // may be empty.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Nothing on stderr: no failed item, and every object of the component released before unloading.
    EXPECT_EQ(r.err, "");
    // Json::parse throws on output that is not JSON, and the exception ends the test.
    Json d = Json::parse(r.out);
    // The keys are compared as a vector, so the top-level sections must appear in the order that
    // keys() yields them, not just be present.
    EXPECT_EQ(keys(d), (std::vector<std::string>{"identity", "registered", "commandList", "relationList", "variables",
                                                  "commands", "menus", "methods", "refreshRelations", "unitRelations",
                                                  "arrays", "collections", "values", "diagnostics"}));
    using expected_items::count;
    using namespace QBXHartComps;
    // Each section's expected length comes from expected_items, counted by kind. relationList
    // holds both relation kinds together, and commandList has as many entries as commands.
    // diagnostics is expected to be empty for a dump with no drops.
    const std::map<std::string, std::size_t> counts = {
        {"registered", expected_items::total()},
        {"commandList", count(KindCommand)},
        {"relationList", count(KindRefreshRelation) + count(KindUnitRelation)},
        {"variables", count(KindVariable)},
        {"commands", count(KindCommand)},
        {"menus", count(KindMenu)},
        {"methods", count(KindMethod)},
        {"refreshRelations", count(KindRefreshRelation)},
        {"unitRelations", count(KindUnitRelation)},
        {"arrays", count(KindArray)},
        {"collections", count(KindCollection)},
        {"diagnostics", 0}};
    // Streaming the key puts the name of the failing section into the failure message.
    for (const auto& [key, n] : counts) EXPECT_EQ(d.at(key).size(), n) << key;
    // values lists only what --set assigned, and this dump sets nothing.
    EXPECT_TRUE(d.at("values").empty());

    // Every item was computed, none failed.
    for (const char* kind : {"variables", "commands", "menus", "methods", "refreshRelations", "unitRelations", "arrays",
                             "collections"})
        for (const Json& item : d.at(kind)) EXPECT_FALSE(item.contains("error")) << item.at("name").get<std::string>();
    // Spot checks of single items, each found by its name through named().
    EXPECT_EQ(named(d.at("commands"), "write_unit_parameter").at("number").get<double>(), 145);
    EXPECT_EQ(named(d.at("menus"), "root_menu").at("label").get<std::string>(), "Online|fr|Exploitation|de|Online|kt|onnrainn");
    EXPECT_EQ(named(d.at("unitRelations"), "dist_unit_relation").at("unitVariable").at("name").get<std::string>(), "dist_unit");
    // The order of relationList is fixed: the calibration relation comes first.
    EXPECT_EQ(d.at("relationList").at(0).at("name").get<std::string>(), "calibration_unit_relation");

    const Json& id = d.at("identity");
    EXPECT_EQ(keys(id), (std::vector<std::string>{"DeviceDescription", "DeviceIcon", "DeviceName", "ExternalHelpFile",
                                                   "ExtMenuEntry", "GetLocalVersion", "ManufacturerIcon",
                                                   "ManufacturerName", "ServerName", "ServerPath", "StdMenuEntry"}));
    EXPECT_EQ(id.at("DeviceName").get<std::string>(), "Sondrel II / QTR 23x / V2.0");
    EXPECT_EQ(id.at("GetLocalVersion").get<std::string>(), " 1.4.188.39");
    // ServerPath is compared with the component's directory after lexical normalisation, so dot
    // segments or doubled separators in QBX_COMPONENT_PATH do not break the comparison.
    EXPECT_EQ(id.at("ServerPath").get<std::string>(), std::filesystem::path(QBX_COMPONENT_PATH).lexically_normal().parent_path().string());
    EXPECT_EQ(id.at("DeviceIcon").at("width").get<double>(), 48);
    EXPECT_EQ(id.at("ManufacturerIcon").at("bitsPerPixel").get<double>(), 24);
    // Both menu-entry tables are expected to have exactly 15 keys, -1 through 13 written as
    // decimal text, in that order.
    std::vector<std::string> ids;
    for (int i = -1; i <= 13; ++i) ids.push_back(std::to_string(i));
    EXPECT_EQ(keys(id.at("StdMenuEntry")), ids);
    EXPECT_EQ(keys(id.at("ExtMenuEntry")), ids);
    EXPECT_EQ(id.at("StdMenuEntry").at("12").get<std::string>(), "__QBX__connection_menu");
    EXPECT_EQ(id.at("StdMenuEntry").at("6").get<std::string>(), "__QBX__status_display");
    EXPECT_EQ(id.at("StdMenuEntry").at("-1").get<std::string>(), "");
    // In ExtMenuEntry the entries are numbers, while StdMenuEntry holds strings.
    EXPECT_EQ(id.at("ExtMenuEntry").at("13").get<double>(), 0);
}

// The values are set before anything is computed, so every attribute that reads them follows them.
TEST_F(DdhostCommands, DumpSetsTheValuesBeforeComputing) {
    // The baseline dump with nothing set, against which the dump with values is compared.
    Json plain = json({"dump"});
    // This uses both the two-word form and the --set=NAME=VALUE form, and it gives service_index=3
    // twice. --force skips the write-policy check.
    Json set = json({"dump", "--force", "--set", "service_index=3", "--set", "tag=PUMP 7", "--set=vmax=2.5", "--set",
                     "device_id=100000", "--set", "service_index=3"});
    const Json& values = set.at("values");
    // The repeated service_index is listed once, at the place where it was first set.
    EXPECT_EQ(keys(values), (std::vector<std::string>{"service_index", "tag", "vmax", "device_id"}));
    auto vt = [&](const char* name) { return values.at(name).at("vt").get<std::string>(); };
    // The types follow parseValue. 3 fits 16 bits and becomes I2. 100000 is above 32767 and
    // becomes I4. 2.5 has a decimal point and becomes R8. "PUMP 7" is not a number and becomes
    // BSTR.
    EXPECT_EQ(vt("service_index"), "I2");
    EXPECT_EQ(values.at("service_index").at("v").get<double>(), 3);
    EXPECT_EQ(vt("tag"), "BSTR");
    EXPECT_EQ(values.at("tag").at("v").get<std::string>(), "PUMP 7");
    EXPECT_EQ(vt("vmax"), "R8");
    EXPECT_EQ(vt("device_id"), "I4");

    // Attributes that depend on service_index change with it.
    for (const char* name : {"module_type", "record_tvg", "uncorrected_distance"}) {
        EXPECT_TRUE(named(plain.at("variables"), name).at("valid").get<bool>()) << name;
        EXPECT_FALSE(named(set.at("variables"), name).at("valid").get<bool>()) << name;
    }
    EXPECT_EQ(named(plain.at("variables"), "tank_status").at("type").at("displayFormat").get<std::string>(), "9.0f");
    // The display format is also an attribute that reads service_index: 9.0f becomes 9.2f.
    EXPECT_EQ(named(set.at("variables"), "tank_status").at("type").at("displayFormat").get<std::string>(), "9.2f");
    // SERVICES picks other collection members for a non-zero service_index; both pairs name the same variables.
    std::vector<std::string> entries;
    // Collects the reference name of each SERVICES item. An item without a reference would make
    // at() throw and fail the test.
    for (const Json& item : named(set.at("menus"), "SERVICES").at("items")) entries.push_back(item.at("reference").at("name").get<std::string>());
    // ASSERT on the size, so the indexed checks below stay in range.
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[1], "z_distance");
    EXPECT_EQ(entries[2], "type_of_antenna");
}

// --set takes what a write would take, in the form the write policy stores; --force sets the
// value as written, for the broken states that tests look at.
TEST_F(DdhostCommands, SetIsCheckedByTheWritePolicyUnlessForced) {
    // set is the argument given to --set. error is a text that stderr must contain; for some cases
    // it is the whole rule, for others only a distinctive part.
    struct Case {
        std::string set, error;
    };
    const Case rejected[] = {
        {"level_damping=5000", "--set level_damping=5000: level_damping must be from 0 to 255; 5000 is outside"},
        {"tag=lt-101", "'l' is not one of them"},
        {"z_distance=1.2345", "z_distance takes at most 3 decimals"},
        {"date=31.02.2024", "date takes a date DD.MM.YYYY"},
        {"select_distance_unit=yd", "select_distance_unit"},
        {"format_table_index=text", "format_table_index takes one of its index values"},
    };
    // Each value is run twice. Without --force it must be refused with exit code 2, on a single
    // stderr line that gives the rule and the --force hint. With --force the same value must be
    // accepted and the dump must succeed.
    for (const Case& c : rejected) {
        HostRun r = run({"dump", "--set", c.set});
        EXPECT_EQ(r.exitCode, 2) << c.set;
        EXPECT_TRUE(oneLine(r.err)) << r.err;
        EXPECT_THAT(r.err, ::testing::HasSubstr(c.error));
        EXPECT_THAT(r.err, ::testing::HasSubstr("(--force sets it anyway)"));
        HostRun forced = run({"dump", "--force", "--set", c.set});
        EXPECT_EQ(forced.exitCode, 0) << c.set << ": " << forced.err;
    }

    // Accepted values are stored as the policy gives them: an entry's value for its text, a
    // double for a float written as a whole number. A read-only variable takes a device's value.
    Json set = json({"dump", "--set", "select_distance_unit=ft", "--set", "z_distance=1", "--set", "manufacturer_id=17"});
    const Json& values = set.at("values");
    // The entry text "ft" is stored as its entry's value, 44, not as the text.
    EXPECT_EQ(values.at("select_distance_unit").at("v").get<double>(), 44);
    // "1" alone would parse as I2. It is stored as R8 because the policy gives the float variable
    // a double.
    EXPECT_EQ(values.at("z_distance").at("vt").get<std::string>(), "R8");
    // manufacturer_id is read-only and still takes 17 through --set, the way a value read from a
    // device would.
    EXPECT_EQ(values.at("manufacturer_id").at("v").get<double>(), 17);
    // Forced, the values keep their parsed form: "ft" stays text and "1" stays I2.
    Json forced = json({"dump", "--force", "--set", "select_distance_unit=ft", "--set", "z_distance=1"});
    EXPECT_EQ(forced.at("values").at("select_distance_unit").at("v").get<std::string>(), "ft");
    EXPECT_EQ(forced.at("values").at("z_distance").at("vt").get<std::string>(), "I2");
}

TEST_F(DdhostCommands, DumpShowsWhatDropsBreak) {
    // One element drop (name[index]) and one member drop (name.member). Neither makes the dump
    // fail: the exit code stays 0.
    HostRun r = run({"dump", "--drop", "hart_var[0]", "--drop", "DTMData.TAG"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Json d = Json::parse(r.out);
    // Both diagnostics, in a fixed order, as the texts defined at the top of the file.
    EXPECT_EQ(texts(d.at("diagnostics")), (std::vector<std::string>{deviceData0, uploadVariables0}));
    const Json& hartVar = named(d.at("arrays"), "hart_var").at("elements");
    // Once element 0 is dropped, hart_var has one element left, and that element keeps its own
    // index, 1.
    ASSERT_EQ(hartVar.size(), 1u);
    EXPECT_EQ(hartVar.at(0).at("index").get<double>(), 1);
    // device_data still has its 10 entries, the first without a reference.
    const Json& deviceData = named(d.at("menus"), "device_data").at("items");
    // ASSERT on the size before indexing into the items.
    ASSERT_EQ(deviceData.size(), 10u);
    EXPECT_FALSE(deviceData.at(0).contains("reference"));

    // The collection member that __QBX__connection_menu takes unchecked is gone: the menu fails,
    // is still listed with the error, and the dump goes on to the end.
    const Json& menu = named(d.at("menus"), "__QBX__connection_menu");
    // ASSERT, so the error text is searched only when it is present.
    ASSERT_TRUE(menu.contains("error"));
    // The error text carries the code 0x80004003. The full text is printed when the check fails.
    EXPECT_NE(menu.at("error").get<std::string>().find("0x80004003"), std::string::npos) << menu.at("error").get<std::string>();
    // The failing menu does not remove any collection: the collections section still has its full
    // count.
    EXPECT_EQ(d.at("collections").size(), expected_items::count(QBXHartComps::KindCollection));
    // stderr is exactly one warning line, and it repeats the same error text that the JSON shows
    // for the menu.
    EXPECT_EQ(r.err, "ddhost: warning: computing __QBX__connection_menu failed: " + menu.at("error").get<std::string>() + "\n");
    std::vector<std::string> dtm;
    for (const Json& m : named(d.at("collections"), "DTMData").at("members")) dtm.push_back(m.at("name").get<std::string>());
    // The dropped TAG member no longer appears among DTMData's members.
    EXPECT_EQ(std::count(dtm.begin(), dtm.end(), "TAG"), 0);
}

// ---------------------------------------------------------------- menu

TEST_F(DdhostCommands, MenuPrintsTheTreeDownToVariablesAndMethods) {
    HostRun r = run({"menu", "root_menu"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // lines() splits the captured stdout into lines; each is compared below without its line end.
    std::vector<std::string> lines = r.lines();
    // root, matrix_parameters with 7 groups of 48 variables, device_data with 10, hart_specific with 4, the PV.
    ASSERT_EQ(lines.size(), 1u + 1 + 7 + 48 + 1 + 10 + 1 + 4 + 1) << r.out;
    // Each nesting level indents by two more spaces. A line is the label followed by the item name
    // in brackets, and a variable also gets " = " and its value.
    EXPECT_EQ(lines[0], "Online [root_menu]");
    EXPECT_EQ(lines[1], "  MATRIX GROUP SEL. [matrix_parameters]");
    EXPECT_EQ(lines[2], "    CALIBRATION [CALIBRATION]");
    EXPECT_EQ(lines[3], "      MEASURED VALUE [measured_parameter] = (no value)");
    EXPECT_EQ(lines.back(), "  MEASURED VALUE [measured_parameter] = (no value)");
    // These lines are searched for anywhere in the output. They check the unit suffix ("s"), the
    // "(invalid)" marker, and a variable at the second level.
    for (std::string line : {"      OUTPUT DAMPING [level_damping] = (no value) s",
                                    "      SIM. VALUE [simulation_value] = (no value) (invalid)",
                                    "    Dev id [device_id] = (no value)"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\nin:\n" << r.out;

    HostRun diagnosis = run({"menu", "menu_Diagnosis"});
    ASSERT_EQ(diagnosis.exitCode, 0) << diagnosis.err;
    // ASSERT_GE, so that lines()[1] below is in range.
    ASSERT_GE(diagnosis.lines().size(), 2u);
    // A method entry is marked "(method)" after its name.
    EXPECT_NE(diagnosis.lines()[1].find("[__QBX__ResetCCFMethod] (method)"), std::string::npos) << diagnosis.out;
}

// Labels in the chosen language, values with the unit that the unit variable's value names, and
// validity that follows the values.
TEST_F(DdhostCommands, MenuShowsLanguageUnitsAndValidity) {
    // German labels, a unit set through dist_unit, and service_index=3, which also makes
    // module_type invalid.
    HostRun de = run({"menu", "SERVICES", "--lang", "de", "--set", "dist_unit=45", "--set", "z_distance=1.5", "--set",
                      "service_index=3"});
    ASSERT_EQ(de.exitCode, 0) << de.err;
    std::vector<std::string> lines = de.lines();
    // 11 lines: the menu's own title plus its 10 items.
    ASSERT_EQ(lines.size(), 11u) << de.out;
    EXPECT_EQ(lines[0], "SERVICE [SERVICES]");
    // Numbers in their display format, as the page shows them.
    EXPECT_EQ(lines[1], "  SERVICE EBENE [service_index] = 003");
    // With dist_unit=45 the value is shown with the unit m. In the next run, 44 gives ft, so the
    // unit text comes from the unit variable's value.
    EXPECT_EQ(lines[2], "  Z-DISTANZ [z_distance] = 1.500 m");
    // The host's own words in the same language as the labels.
    EXPECT_EQ(lines[4], "  HF-MODULTYP [module_type] = (kein Wert) (ungültig)");

    // No --lang gives English. Without service_index set, module_type stays valid, so there is no
    // "(invalid)".
    HostRun feet = run({"menu", "SERVICES", "--set", "dist_unit=44", "--set", "z_distance=3"});
    ASSERT_EQ(feet.exitCode, 0) << feet.err;
    ASSERT_GE(feet.lines().size(), 5u);
    EXPECT_EQ(feet.lines()[2], "  Z-DISTANCE [z_distance] = 3.000 ft");
    EXPECT_EQ(feet.lines()[4], "  HF-MODULE TYPE [module_type] = (no value)");

    // root_menu's label has sections for fr, de and kt. "it" has none, so it falls back to the
    // default text, "Online".
    for (const auto& [language, first] : std::map<std::string, std::string>{
             {"en", "Online [root_menu]"}, {"fr", "Exploitation [root_menu]"}, {"kt", "onnrainn [root_menu]"},
             {"it", "Online [root_menu]"}}) {
        // This uses the --lang=xx form, where the previous run used two separate words.
        HostRun r = run({"menu", "root_menu", "--lang=" + language});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.lines().at(0), first) << language;
    }
}

TEST_F(DdhostCommands, MenuShowsUnresolvedEntriesAndTheirDiagnostics) {
    // Dropping element 1 of dynamic_variables leaves the last entry of root_menu without anything
    // to resolve to.
    HostRun r = run({"menu", "root_menu", "--drop", "dynamic_variables[1]"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The unresolved entry is still printed, at the first level of indent.
    EXPECT_EQ(r.lines().back(), "  (unresolved)");
    const std::string nothing = "ddhost: diagnostic: 11\\\\0C\\\\0101\\\\QTR23X:2088, 49: reference evaluates to Nothing\n";
    // stderr holds exactly two copies of the same diagnostic line and nothing else.
    EXPECT_EQ(r.err, nothing + nothing);
}

// ---------------------------------------------------------------- run

std::vector<std::string> callNames(const Json& calls) {
    // The names of the recorded host calls, in order, for comparing call sequences.
    std::vector<std::string> out;
    for (const Json& c : calls) out.push_back(c.at("call").get<std::string>());
    return out;
}

TEST_F(DdhostCommands, RunListsTheHostCallsOfASingleWrite) {
    // With --json, run prints the host calls as a JSON array, one object per call.
    Json calls = json({"run", "post_edit_V7H1", "--json"});
    EXPECT_EQ(callNames(calls),
              (std::vector<std::string>{"ComponentModel.CreateMethodExecution", "MethodExecution.SetCommErrorHandling",
                                        "MethodExecution.SetResponseCodeHandling",
                                        "MethodExecution.SetDeviceStatusHandling", "MethodExecution.AssignInteger",
                                        "MethodExecution.SendCommand", "MethodExecution.Aborted"}));
    // ASSERT on the count, so the at(n) lookups below stay in range.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(texts(calls.at(0).at("args")), (std::vector<std::string>{"post_edit_V7H1"}));
    // SetResponseCodeHandling is given 255.
    EXPECT_EQ(calls.at(2).at("args").at(0).get<double>(), 255);
    EXPECT_EQ(calls.at(4).at("args").at(0).get<std::string>(), "variable_array_index");
    // AssignInteger sets variable_array_index to 113 before the send, so the request below reads
    // element 113.
    EXPECT_EQ(calls.at(4).at("args").at(1).get<double>(), 113);
    const Json& send = calls.at(5);
    // The command sent is 145, whose dump entry is write_unit_parameter. Its request lists the
    // variables it carries, and its answer is response code 0.
    EXPECT_EQ(send.at("args").at(0).get<double>(), 145);
    EXPECT_EQ(texts(send.at("request")), (std::vector<std::string>{"variable_array_index", "dist_unit", "z_distance"}));
    EXPECT_EQ(send.at("response").get<double>(), 0);
    // Aborted answers with a boolean, false here, so the body goes on to its end.
    EXPECT_TRUE(calls.at(6).at("result").is_boolean());
    EXPECT_FALSE(calls.at(6).at("result").get<bool>());

    // A request item whose element is gone is null.
    Json dropped = json({"run", "post_edit_V7H1", "--json", "--drop", "variable_array_unit[113]"});
    ASSERT_EQ(dropped.size(), 7u);
    EXPECT_EQ(texts(dropped.at(5).at("request")), (std::vector<std::string>{"variable_array_index", "null", "z_distance"}));
}

TEST_F(DdhostCommands, RunReportsResponseCodes) {
    // --code 145=16 makes command 145 answer with response code 16, and the run is expected to
    // exit with code 7.
    Json calls = json({"run", "post_edit_V2H2", "--json", "--code", "145=16"}, 7);
    EXPECT_EQ(callNames(calls),
              (std::vector<std::string>{
                  "ComponentModel.CreateMethodExecution", "MethodExecution.SetCommErrorHandling",
                  "MethodExecution.SetResponseCodeHandling", "MethodExecution.SetDeviceStatusHandling",
                  "MethodExecution.AssignInteger", "MethodExecution.SendCommand", "MethodExecution.Aborted",
                  "MethodExecution.DisplayResponseStatus", "MethodExecution.Aborted", "MethodExecution.AssignInteger",
                  "MethodExecution.SendCommand", "MethodExecution.Aborted"}));
    ASSERT_EQ(calls.size(), 12u);
    // The send records the code it got back.
    EXPECT_EQ(calls.at(5).at("response").get<double>(), 16);
    EXPECT_EQ(calls.at(7).at("args").at(0).get<double>(), 145);
    // DisplayResponseStatus is given the command and the code, 145 and 16.
    EXPECT_EQ(calls.at(7).at("args").at(1).get<double>(), 16);
    // After the refusal the method goes on: it sends command 142 with format_table_index, and that
    // command is answered with 0.
    EXPECT_EQ(calls.at(10).at("args").at(0).get<double>(), 142);
    EXPECT_EQ(texts(calls.at(10).at("request")), (std::vector<std::string>{"format_table_index"}));
    EXPECT_EQ(calls.at(10).at("response").get<double>(), 0);
}

// Aborted after the first send: the abort methods run with their own execution objects (not
// aborted), then each is looked up once more, and the aborted body sends nothing else.
TEST_F(DdhostCommands, RunFollowsTheAbortProtocol) {
    // --abort-after-send 1 makes the Aborted query after the first send answer true. The named
    // method then runs as the abort method, and the run is expected to exit with code 9.
    Json calls = json({"run", "post_edit_V2H2", "--json", "--code", "145=16", "--abort-after-send", "1",
                       "--abort-methods", "__QBX__ResetCCFMethod"},
                      9);
    EXPECT_EQ(callNames(calls),
              (std::vector<std::string>{
                  "ComponentModel.CreateMethodExecution", "MethodExecution.SetCommErrorHandling",
                  "MethodExecution.SetResponseCodeHandling", "MethodExecution.SetDeviceStatusHandling",
                  "MethodExecution.AssignInteger", "MethodExecution.SendCommand", "MethodExecution.Aborted",
                  "MethodExecution.AbortMethods", "ItemDictionary.Item", "ComponentModel.CreateMethodExecution",
                  "MethodExecution.SetCommErrorHandling", "MethodExecution.SetNoDeviceHandling",
                  "MethodExecution.SetResponseCodeHandling", "MethodExecution.SetDeviceStatusHandling",
                  "MethodExecution.SendCommand", "MethodExecution.Aborted", "MethodExecution.AbortMethods",
                  "Kernel.GetMethod"}));
    ASSERT_EQ(calls.size(), 18u);
    EXPECT_TRUE(calls.at(6).at("result").get<bool>());
    // The abort method is looked up by name through ItemDictionary.Item before its execution is
    // created.
    EXPECT_EQ(texts(calls.at(8).at("args")), (std::vector<std::string>{"__QBX__ResetCCFMethod"}));
    // The abort method sends command 38 with an empty request.
    EXPECT_EQ(calls.at(14).at("args").at(0).get<double>(), 38);
    EXPECT_TRUE(calls.at(14).at("request").empty());
    // Its own execution object answers Aborted with false, so the abort method itself runs
    // through.
    EXPECT_FALSE(calls.at(15).at("result").get<bool>());
    // At the end the abort method's name is looked up once more, through Kernel.GetMethod.
    EXPECT_EQ(texts(calls.at(17).at("args")), (std::vector<std::string>{"__QBX__ResetCCFMethod"}));

    // An abort method that is no method: the aborted run fails at its lookup; the calls made are
    // still printed, and the failure is one line with exit code 1.
    HostRun failed = run({"run", "post_edit_V7H1", "--json", "--abort-after-send", "1", "--abort-methods", "tag"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(oneLine(failed.err)) << failed.err;
    EXPECT_NE(failed.err.find("run: post_edit_V7H1 failed: "), std::string::npos) << failed.err;
    // stdout is still a complete JSON array of the calls made before the failure, and the last of
    // them is the lookup that failed.
    Json partial = Json::parse(failed.out);
    ASSERT_FALSE(partial.empty());
    EXPECT_EQ(partial.back().at("call").get<std::string>(), "Kernel.GetMethod");
}

// A run as a person reads it: each command with its answer, then how it ended; a run that did
// not do its job ends with its own exit code and one line on stderr.
TEST_F(DdhostCommands, RunSaysHowItEndedAndExitsByItsOutcome) {
    // args is the whole command line, exitCode and out are expected exactly, and err is all of
    // stderr, which is empty on success.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;
    };
    // The three outcomes with their exit codes: finished gives 0, refused gives 7, aborted gives
    // 9.
    const std::vector<Case> cases = {
        {{"run", "post_edit_V7H1"}, 0, "-> command 145 write_unit_parameter: done\npost_edit_V7H1: finished\n", ""},
        {{"run", "post_edit_V7H1", "--code", "145=16"}, 7,
         "-> command 145 write_unit_parameter: refused, response code 16 \"Access restricted\"\npost_edit_V7H1: refused\n",
         "ddhost: run: post_edit_V7H1 refused: the device answered command 145 with response code 16 \"Access restricted\"\n"},
        {{"run", "post_edit_V7H1", "--abort-after-send", "1"}, 9,
         "-> command 145 write_unit_parameter: done\npost_edit_V7H1: aborted\n", "ddhost: run: post_edit_V7H1 aborted\n"},
    };
    for (const Case& c : cases) {
        HostRun r = run(c.args);
        // args[1] is the method name, which identifies the case in a failure.
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// ---------------------------------------------------------------- bad input

TEST_F(DdhostCommands, BadInputGivesOneLineAndExitCode2) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Each case must fail before anything is printed on stdout. Examples: 4294967296 is 2^32,
    // above the I4 maximum of 2147483647. Root_menu shows that names are case-sensitive. root_menu
    // and tag exist, but they are the wrong kind of item for the option.
    const Case cases[] = {
        {{"dump", "--set", "service_index"}, "--set service_index: expected NAME=VALUE"},
        {{"dump", "--set", "=3"}, "--set =3: the variable name is missing"},
        {{"dump", "--set"}, "--set needs a value"},
        {{"dump", "--set", "no_such_variable=1"}, "no variable named no_such_variable"},
        {{"dump", "--set", "root_menu=1"}, "no variable named root_menu"},
        {{"dump", "--set", "tag=4294967296"}, "does not fit in 32 bits"},
        {{"dump", "--verbose"}, "dump: unknown option --verbose"},
        {{"dump", "root_menu"}, "dump: unexpected argument root_menu"},
        {{"dump", "--drop", "hart_var"}, "--drop hart_var: neither [ nor ."},
        {{"dump", "--drop", "hart_var[x]"}, "--drop hart_var[x]: the index is not a whole number"},
        {{"dump", "--drop", "no_array[0]"}, "no array named no_array"},
        {{"dump", "--drop", "DTMData[0]"}, "no array named DTMData"},
        {{"menu", "root_menu", "--drop", "no_collection.TAG"}, "no collection named no_collection"},
        {{"menu"}, "menu: no menu name given"},
        {{"menu", "Root_menu"}, "menu: no menu named Root_menu"},
        {{"menu", "tag"}, "menu: no menu named tag"},
        {{"menu", "root_menu", "--lang", "es"}, "menu: --lang es: expected en (English), de (Deutsch), fr (Français), it (Italiano) or kt (Nihongo, "
                                                 "Japanese in Latin letters)"},
        {{"menu", "root_menu", "SERVICES"}, "menu: unexpected argument SERVICES"},
        {{"run"}, "run: no method name given"},
        {{"run", "post_edit_V7H"}, "run: no method named post_edit_V7H"},
        {{"run", "root_menu"}, "run: no method named root_menu"},
        {{"run", "post_edit_V7H1", "--code", "145"}, "run: --code 145: expected COMMAND=RESPONSE"},
        {{"run", "post_edit_V7H1", "--code", "145=256"}, "run: response code 256 is not a whole number from 0 to 255"},
        {{"run", "post_edit_V7H1", "--abort-after-send", "0"}, "--abort-after-send 0 is not a whole number"},
        {{"run", "post_edit_V7H1", "--abort-methods", "a,,b"}, "an empty name"},
        {{"run", "post_edit_V7H1", "--abort-methods", "no_such_item"}, "no item named no_such_item"},
        {{"run", "post_edit_V7H1", "--set", "no_such_variable=1"}, "no variable named no_such_variable"},
    };
    for (const Case& c : cases) {
        std::string joined;
        // The arguments joined with spaces become the trace, so a failure names its case.
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        HostRun r = run(c.args);
        // Every case ends with exit code 2, no stdout and exactly one stderr line that contains
        // says.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(oneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// ---------------------------------------------------------------- argument parsing

TEST(DdhostArguments, ValuesBecomeI2I4R8OrText) {
    using platform::VarType;
    struct Case {
        std::string text;
        VarType type;
        double number;  // for the numeric types
    };
    // The edges of the ranges: 32767 and -32768 are the last I2 values, and 32768 and -32769 are
    // the first I4 values. A decimal point or an exponent makes R8. Anything else, such as an
    // empty string, hex, a trailing space or a lone sign, stays text.
    const Case cases[] = {
        {"3", VarType::I2, 3},
        {"+7", VarType::I2, 7},
        {"-32768", VarType::I2, -32768},
        {"32767", VarType::I2, 32767},
        {"32768", VarType::I4, 32768},
        {"-32769", VarType::I4, -32769},
        {"2147483647", VarType::I4, 2147483647.0},
        {"-2147483648", VarType::I4, -2147483648.0},
        {"1.5", VarType::R8, 1.5},
        {"3.", VarType::R8, 3},
        {".25", VarType::R8, 0.25},
        {"-2e3", VarType::R8, -2000},
        {"1E-2", VarType::R8, 0.01},
        {"0.0", VarType::R8, 0},
        {"abc", VarType::Bstr, 0},
        {"", VarType::Bstr, 0},
        {"1e", VarType::Bstr, 0},
        {"0x10", VarType::Bstr, 0},
        {"12 ", VarType::Bstr, 0},
        {"-", VarType::Bstr, 0},
        {".", VarType::Bstr, 0},
        {"1.2.3", VarType::Bstr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        platform::Variant v = ddhost::parseValue(c.text);
        EXPECT_EQ(v.type(), c.type);
        // Text must come back unchanged. For numbers only the numeric value is compared.
        if (c.type == VarType::Bstr)
            EXPECT_EQ(v.text(), c.text);
        else
            EXPECT_EQ(v.number(), c.number);
    }
    // Whole numbers beyond the I4 range, and 1e400, which overflows a double, throw a Failure with
    // ExitUsage. They are not turned into R8 or text.
    for (const std::string tooBig : {"2147483648", "-2147483649", "99999999999999999999999", "1e400"}) {
        SCOPED_TRACE(tooBig);
        try {
            ddhost::parseValue(tooBig);
            ADD_FAILURE() << "accepted";
        } catch (const ddhost::Failure& f) {
            EXPECT_EQ(f.code(), ddhost::ExitUsage);
        }
    }
    // The assignment splits at the first '=', so the value keeps any later '='.
    ddhost::Assignment a = ddhost::parseAssignment("message=a=b");
    EXPECT_EQ(a.variable, "message");
    EXPECT_EQ(a.value.text(), "a=b");
}

TEST(DdhostArguments, DropsNameAnElementOrAMember) {
    ddhost::Drop element = ddhost::parseDrop("hart_var[0]");
    EXPECT_EQ(element.owner, "hart_var");
    // The index is an optional std::int16_t. Negative indices parse, as -3 shows.
    EXPECT_EQ(element.index, std::optional<std::int16_t>(0));
    EXPECT_EQ(ddhost::parseDrop("variable_array_val[-3]").index, std::optional<std::int16_t>(-3));
    ddhost::Drop member = ddhost::parseDrop("var_z_distance.Z_SERVICE");
    EXPECT_EQ(member.owner, "var_z_distance");
    // A member drop has no index; its member holds the name after the dot.
    EXPECT_FALSE(member.index);
    EXPECT_EQ(member.member, "Z_SERVICE");
    // Each of these must throw. 32768 is above the int16 maximum of 32767, 1.5 is not whole, text
    // after ']' is rejected, and so are an empty owner, an empty index and an empty member.
    for (const std::string bad : {"hart_var", "[0]", "hart_var[]", "hart_var[0", "hart_var[0]x", "hart_var[1.5]",
                                  "hart_var[32768]", ".TAG", "DTMData.", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ddhost::parseDrop(bad), ddhost::Failure);
    }
}

TEST(DdhostLanguage, PicksTheSectionOfTheLanguage) {
    struct Case {
        std::string text, language, shown;
    };
    // In padded every section has a marker, including en, and the trailing spaces of each section
    // are cut off. In joined, the text before the first marker is the default text.
    const std::string padded = "|en|CALIBRATION       |de|GRUNDABGLEICH     |fr|ETALONNAGE DE BASE|it|CALIBRAZIONE";
    const std::string joined = "Online|fr|Exploitation|de|Online|kt|onnrainn";
    const Case cases[] = {
        {padded, "en", "CALIBRATION"},
        {padded, "de", "GRUNDABGLEICH"},
        {padded, "fr", "ETALONNAGE DE BASE"},
        {padded, "it", "CALIBRAZIONE"},
        {padded, "kt", "CALIBRATION"},  // no default text: the English section
        {joined, "fr", "Exploitation"},
        {joined, "kt", "onnrainn"},
        {joined, "it", "Online"},  // missing: the default text
        {"Communication|de|Kommunikation", "de", "Kommunikation"},
        {"Communication|de|Kommunikation", "en", "Communication"},
        {"OFFLINE", "fr", "OFFLINE"},
        {"Dev id|fr|Id instrument|de|Gerätebezeichnung|kt|debaisu .b.ID.e.", "kt", "debaisu ID"},
        {"|de|nur deutsch", "fr", ""},
        {"a|b|c", "en", "a|b|c"},  // bars that are no markers
        {"", "de", ""},
    };
    // Each case is checked against languageSection, and the text and the language are shown when a
    // case fails.
    for (const Case& c : cases) EXPECT_EQ(session::languageSection(c.text, c.language), c.shown) << c.text << " " << c.language;
}

}  // namespace
