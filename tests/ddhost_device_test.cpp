// ddhost --device against ddsim, run as processes: upload, read, write (through a post-edit
// method), method runs over the wire, forced response codes with their descriptions, and the exit
// codes of a device that cannot be reached or does not answer.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "ddhost_support.h"
#include "ddsim_support.h"
#include "json_support.h"
#include "shell_support.h"

namespace {

using ddhost_support::HostRun;
using ddhost_support::oneLine;
using ddsim_support::Simulator;
using json_support::Json;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class DdhostDevice : public ddhost_support::RegisteredHost<DdhostDevice> {
protected:
    // ddhost with --device naming `sim` before `args`.
    static HostRun device(const Simulator& sim, std::vector<std::string> args) {
        args.insert(args.begin(), {"--device", sim.url()});
        return ddhost_support::ddhost(args, registry());
    }
};

const std::string ok = "response code 0 \"No specific error\", device status 0x00";

TEST_F(DdhostDevice, UploadShowsTheValuesByMenuThenWithVerboseEveryExchange) {
    Simulator sim;
    HostRun r = device(sim, {"upload", "--verbose"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> all = r.lines();
    auto exchanges = std::find(all.begin(), all.end(), "exchanges:");
    ASSERT_NE(exchanges, all.end()) << r.out;
    const std::vector<std::string> values(all.begin(), exchanges), lines(exchanges + 1, all.end());
    // The identification first (it is the read of command 0), then the read commands whose values
    // no other read carries in number order, then the indexed reads, each naming the parameter it
    // read: 42 matrix positions of 48.
    ASSERT_GE(lines.size(), 11u);
    const char* first[] = {"command 0 read_unique_identifier", "command 1 read_pv",
                           "command 2 read_pv_current_and_percent_range", "command 12 read_message",
                           "command 13 read_tag_descriptor_date", "command 14 read_pv_sensor_info",
                           "command 15 read_pv_output_info", "command 16 read_final_assembly_number",
                           "command 48 read_additional_transmitter_status", "command 142 read_display_format for format"};
    // The device status where it changes: here only in the first line.
    EXPECT_EQ(lines[0], std::string(first[0]) + ": " + ok);
    for (std::size_t i = 1; i < std::size(first); ++i) EXPECT_EQ(lines[i], std::string(first[i]) + ": response code 0 \"No specific error\"");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("command 144 "); }), 42);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("command 144 read_unit_parameter for "); }), 42);
    EXPECT_THAT(lines, Contains("command 144 read_unit_parameter for empty_value: response code 0 \"No specific error\""));
    // Values under their menus, with units: from a unit relation, a unit variable's enumeration, a
    // constant unit; texts and enumerations.
    auto under = [&](const std::string& menu, const std::string& line) {
        auto heading = std::find(values.begin(), values.end(), menu);
        auto next = std::find_if(heading == values.end() ? heading : heading + 1, values.end(),
                                 [](const std::string& l) { return !l.starts_with("  "); });
        return heading != values.end() && std::find(heading, next, line) != next;
    };
    EXPECT_TRUE(under("SERVICE [SERVICES]", "  Z-DISTANCE [z_distance] = 0.250 m")) << r.out;
    EXPECT_TRUE(under("Online [root_menu]", "  MEASURED VALUE [measured_parameter] = 2.75 m")) << r.out;
    EXPECT_TRUE(under("CALIBRATION [CALIBRATION]", "  OUTPUT DAMPING [level_damping] = 5 s")) << r.out;
    EXPECT_TRUE(under("COMMUNICATION [COMMUNICATION]", "  SET TAG NUMBER [tag] = \"LT-101\"")) << r.out;
    // The helpers that no menu shows are counted, not listed; --all lists them.
    EXPECT_THAT(r.out, Not(HasSubstr("[variable_array_index]")));
    EXPECT_THAT(values, Contains(::testing::MatchesRegex("\\([0-9]+ values that no menu shows left out; --all shows them\\)")));
    HostRun everything = device(sim, {"upload", "--all"});
    ASSERT_EQ(everything.exitCode, 0) << everything.err;
    EXPECT_THAT(everything.lines(), Contains("(in no menu)"));
    EXPECT_THAT(everything.lines(), Contains("  Manufacturer [manufacturer_id] = 17 \"Orvane\""));
    EXPECT_THAT(everything.out, Not(HasSubstr("command 0 ")));
    // The status bytes belong to each exchange and are not listed as values.
    EXPECT_THAT(r.out, Not(HasSubstr("[device_status] =")));
    EXPECT_EQ(r.err, "");
}

TEST_F(DdhostDevice, UploadVerboseShowsTheDeviceStatusWhereItChanges) {
    Simulator sim({"--status", "0x01"});
    HostRun r = device(sim, {"upload", "--verbose"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bits = "device status 0x01 (Process applied to the primary variable is outside the operating limits of the field device)";
    const std::vector<std::string> lines = r.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(bits); }), 1) << r.out;
}

// The device's health: its summary, the conditions set in the chosen language and the exit code
// that scripts and monitoring see.
TEST_F(DdhostDevice, StatusDecodesTheStatusBytesAndExits8OnAFailure) {
    struct Case {
        std::vector<std::string> device;  // ddsim's options
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{}, {}, 0, {"health: ok", "device status 0x00, additional status 0x00 0x00 0x00 0x00 0x00 0x00"}},
        {{"--status", "0x91"}, {}, 8,
         {"health: failure",
          "  warning: Process applied to the primary variable is outside the operating limits of the field device [device_status bit 0x01]",
          "  info: Field device has more status available [device_status bit 0x10]",
          "  failure: Field device has malfunctioned due to a hardware error or failure [device_status bit 0x80]"}},
        {{"--status48", "0x10"}, {"--lang", "de"}, 8,
         {"Zustand: Ausfall", "Gerätestatus 0x10, Zusatzstatus 0x10 0x00 0x00 0x00 0x00 0x00",
          "  Ausfall: HARDWARE-FEHLER SIEHE BETRIEBS- ANLEITUNG FEHLER NR. 115 [xmtr_specific_status_0 bit 0x10]"}},
        {{"--status48", "0x20"}, {}, 0,
         {"health: warning", "  warning: INITIALIZATION PLEASE WAIT WARNING NO. 103 [xmtr_specific_status_0 bit 0x20]"}},
        {{"--echo-loss"}, {}, 8,
         {"health: failure", "  failure: SIGNAL NOT USABLE ERROR NO. 641 [xmtr_specific_status_2 bit 0x20]"}},
        {{"--status", "0x40"}, {}, 0,
         {"health: ok", "  info: A modification has been made to the configuration of the field device [device_status bit 0x40]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.device));
        Simulator sim(c.device);
        std::vector<std::string> args = {"status"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        HostRun r = device(sim, args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        for (const std::string& line : c.lines) EXPECT_THAT(r.lines(), Contains(line)) << r.out;
        if (c.exitCode == 8) {
            EXPECT_EQ(r.err, "ddhost: status: the device reports a failure\n");
        }
    }
    Simulator failing({"--status", "0x80"});
    HostRun r = device(failing, {"status", "--json"});
    EXPECT_EQ(r.exitCode, 8);
    const Json status = Json::parse(r.out);
    EXPECT_EQ(status.at("health").get<std::string>(), "failure");
    EXPECT_EQ(status.at("deviceStatus").get<double>(), 128);
    ASSERT_EQ(status.at("conditions").size(), 1u);
    EXPECT_EQ(status.at("conditions").at(0).at("severity").get<std::string>(), "failure");
}

// The device converts what it stores in a unit when the unit changes: the same level, read back
// in the new unit.
TEST_F(DdhostDevice, AUnitChangeConvertsTheStoredValue) {
    Simulator sim;
    HostRun write = device(sim, {"write", "calibration_unit", "44"});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    HostRun read = device(sim, {"read", "measured_parameter", "--json"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const Json json = Json::parse(read.out);
    EXPECT_NEAR(json.at("values").at("measured_parameter").get<double>(), 2.75 / 0.3048, 1e-4);
    EXPECT_EQ(json.at("values").at("calibration_unit").get<double>(), 44);
}

// The tank fills: the level, the distance and the current move between two reads, together.
TEST_F(DdhostDevice, TheTankMovesBetweenReads) {
    Simulator sim({"--fill-rate", "30"});  // half a metre a second
    // Commands 2 and 3: the current, percent of range and the measured value, a few milliseconds apart.
    auto readAll = [&] {
        HostRun r = device(sim, {"read", "output_current", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return Json::parse(r.out).at("values");
    };
    const Json first = readAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const Json second = readAll();
    const double level = second.at("measured_parameter").get<double>();
    EXPECT_GT(level, first.at("measured_parameter").get<double>());
    // 4 to 20 mA over the span from empty (5.5 m) to full (0.5 m).
    EXPECT_NEAR(second.at("output_current").get<double>(), 4 + 16 * level / 5.0, 0.05);
    EXPECT_NEAR(second.at("percent_range").get<double>(), level / 5.0 * 100, 0.3);
}

TEST_F(DdhostDevice, AWriteThroughThePostEditMethodIsReadBack) {
    Simulator sim;
    HostRun write = device(sim, {"write", "z_distance", "4.25"});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    EXPECT_EQ(write.lines(), (std::vector<std::string>{
                                 "command 0 read_unique_identifier: " + ok,
                                 "command 144 read_unit_parameter for z_distance: " + ok,
                                 "command 145 write_unit_parameter for z_distance: response code 0 \"No specific error\", device status 0x40 "
                                 "(A modification has been made to the configuration of the field device)",
                                 "  VARIABLE_ARRAY_INDEX [variable_array_index] = 113",
                                 "  DISTANCE_UNIT [dist_unit] = 45 \"m\"",
                                 "  Z-DISTANCE [z_distance] = 4.250 m",
                             }));
    HostRun read = device(sim, {"read", "z_distance", "--json"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const Json json = Json::parse(read.out);
    EXPECT_EQ(json.at("values").at("z_distance").get<double>(), 4.25);
    EXPECT_EQ(json.at("exchanges").at(1).at("command").get<double>(), 144);
    EXPECT_EQ(json.at("exchanges").at(1).at("deviceStatus").get<double>(), 0x40);

    // Without a post-edit method: the command that carries the variable, after the one that reads it.
    HostRun tag = device(sim, {"write", "tag", "PUMP-7B"});
    ASSERT_EQ(tag.exitCode, 0) << tag.err;
    EXPECT_THAT(tag.out, HasSubstr("command 13 read_tag_descriptor_date: "));
    EXPECT_THAT(tag.out, HasSubstr("command 18 write_tag_descriptor_date: "));
    EXPECT_THAT(device(sim, {"read", "tag"}).lines(), Contains("  SET TAG NUMBER [tag] = \"PUMP-7B\""));
}

TEST_F(DdhostDevice, AMethodRunSendsOverTheWire) {
    Simulator sim;
    ASSERT_EQ(device(sim, {"write", "level_damping", "3"}).exitCode, 0);  // sets configuration changed
    EXPECT_THAT(device(sim, {"read", "message"}).out, HasSubstr("device status 0x40"));
    HostRun r = device(sim, {"run", "__QBX__ResetCCFMethod", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Json calls = Json::parse(r.out);
    const Json* send = nullptr;
    for (const Json& call : calls)
        if (call.at("call").get<std::string>() == "MethodExecution.SendCommand") send = &call;
    ASSERT_NE(send, nullptr);
    EXPECT_EQ((*send).at("response").get<double>(), 0);
    const Json& exchanges = (*send).at("exchanges");
    ASSERT_EQ(exchanges.size(), 1u);  // the device was identified by the upload before the run
    EXPECT_EQ(exchanges.at(0).at("name").get<std::string>(), "reset_configuration_change_flag");
    EXPECT_EQ(exchanges.at(0).at("deviceStatus").get<double>(), 0);
    EXPECT_EQ(exchanges.at(0).at("description").get<std::string>(), "No specific error");
}

// The run starts from the device's values: the unit that command 145 sends with z_distance is the
// device's, and a value given with --set is sent as given.
TEST_F(DdhostDevice, AMethodRunSendsTheDevicesValuesAndTheGivenOnes) {
    Simulator sim;
    HostRun r = device(sim, {"run", "post_edit_V7H1", "--set", "z_distance=3.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(device(sim, {"read", "z_distance"}).lines(), Contains(HasSubstr("[z_distance] = 3.500 m")));
}

// The PV is marked while the device's status says its process is outside the limits or the device
// has failed (status bits 0x01 and 0x80), in the lines and in the JSON; the other values are not.
TEST_F(DdhostDevice, ThePrimaryVariableIsMarkedBadWhileTheStatusFlagsIt) {
    for (const char* status : {"0x01", "0x80"}) {
        SCOPED_TRACE(status);
        Simulator sim({"--status", status});
        HostRun r = device(sim, {"read", "measured_parameter"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_THAT(r.lines(), Contains("  MEASURED VALUE [measured_parameter] = 2.75 m  (bad: see the device status above)"));
        EXPECT_THAT(r.lines(), Contains(HasSubstr("[linearization_mode] = 240 \"LEVEL\"")));
        EXPECT_THAT(r.out, ::testing::Not(HasSubstr("LEVEL\"  (bad")));
        const Json states = Json::parse(device(sim, {"read", "measured_parameter", "--json"}).out).at("states");
        EXPECT_EQ(states.at("measured_parameter").at("quality"), "bad");
        EXPECT_EQ(states.at("measured_parameter").at("source"), "device");
        EXPECT_EQ(states.at("format").at("quality"), "good");
        // The report marks it too, with the time it was read; the other values are not marked.
        const std::filesystem::path html = std::filesystem::temp_directory_path() / "ddhost-pv-report.html";
        ASSERT_EQ(device(sim, {"report", "--html", html.string()}).exitCode, 0);
        const std::string report = shell_support::readText(html);
        std::filesystem::remove(html);
        EXPECT_THAT(report, ::testing::ContainsRegex("<td>MEASURED VALUE</td><td class=\"value\">2\\.75 <span "
                                                     "class=\"doubt\">\\(bad, read [0-9:]{8}\\)</span>"));
        auto count = [&](const std::string& text) {
            std::size_t n = 0;
            for (std::size_t at = report.find(text); at != std::string::npos; at = report.find(text, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("doubt\">(bad"), count("<td>MEASURED VALUE</td>")) << "only the PV's rows are marked";
    }
    Simulator healthy;
    EXPECT_THAT(device(healthy, {"read", "measured_parameter"}).out, ::testing::Not(HasSubstr("(bad")));
}

TEST_F(DdhostDevice, ForcedResponseCodesAreShownWithTheirCommandsDescriptions) {
    struct Case {
        std::vector<std::string> args;
        std::string line;  // the exchange of the forced command
        int exitCode;
    };
    const Case cases[] = {
        {{"write", "z_distance", "4.25"}, "command 145 write_unit_parameter: response code 16 \"Access restricted\"", 7},
        {{"read", "measured_parameter"}, "command 1 read_pv: response code 6 \"Field device specific error\"", 7},
        {{"write", "level_damping", "7"}, "command 34 write_pv_damping_value: response code 8 \"Set to nearest possible value\"", 0},
        {{"read", "tag"}, "command 13 read_tag_descriptor_date: response code 8 (not defined for this command)", 0},
        // HART's error codes among 8 to 15 are errors for a command that does not define them.
        {{"read", "message"}, "command 12 read_message: response code 9 (not defined for this command)", 7},
    };
    Simulator sim({"--code", "145=16", "--code", "1=6", "--code", "34=8", "--code", "13=8", "--code", "12=9"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        HostRun r = device(sim, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_THAT(r.out, HasSubstr(c.line));
        if (c.exitCode != 0) {
            EXPECT_TRUE(oneLine(r.err)) << r.err;
        }
    }
    // An upload with a refused read shows every other value and fails.
    HostRun upload = device(sim, {"upload"});
    EXPECT_EQ(upload.exitCode, 7) << upload.err;
    EXPECT_THAT(upload.err, HasSubstr("upload: the device refused 2 of "));
    EXPECT_THAT(upload.lines(), Contains("  SET TAG NUMBER [tag] = \"LT-101\""));
    // A refused write reads the device's value again and says why, with what the device holds.
    HostRun refused = device(sim, {"write", "z_distance", "4.25"});
    EXPECT_THAT(refused.lines(), Contains("  Z-DISTANCE [z_distance] = 0.250 m"));
    EXPECT_THAT(refused.err, HasSubstr("write: the device refused to write z_distance: response code 16 \"Access restricted\"; "
                                       "it holds 0.250"));
}

TEST_F(DdhostDevice, DeviceFailuresAndWrongUseGiveOneLineAndTheirExitCodes) {
    Simulator sim({"--drop", "1"});
    const std::string closed = [] {
        Simulator gone;
        return gone.url();
    }();  // nothing listens there any more
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"--device", closed, "upload"}, 6, "ddhost: device: cannot connect to 127.0.0.1:"},
        {{"--device", closed, "serve", "--port", "0"}, 6, "ddhost: device: cannot connect to 127.0.0.1:"},
        {{"--device", sim.url(), "--timeout", "200", "read", "measured_parameter"}, 6, "within 200 ms"},
        {{"--device", "hart-ip://127.0.0.1:", "upload"}, 2, "the port must be a whole number from 1 to 65535"},
        {{"--device", "hart-ip://plant-gw.invalid:5094", "upload"}, 6, "cannot connect to plant-gw.invalid:5094"},
        {{"--device", "gopher://127.0.0.1", "upload"}, 2, "no transport for its scheme"},
        {{"--device", sim.url(), "--timeout", "0", "upload"}, 2, "--timeout 0: expected milliseconds"},
        {{"--device", sim.url(), "dump"}, 2, "dump does not talk to a device"},
        {{"upload"}, 2, "upload needs the device: --device hart-ip://HOST:PORT"},
        {{"--device", sim.url(), "write", "z_distance", "far"}, 2, "write: z_distance takes a number"},
        {{"--device", sim.url(), "write", "polling_address", "300"}, 2, "write: polling_address must be from 0 to 255 (1 byte)"},
        {{"--device", sim.url(), "read", "comm_status"}, 2, "read: no read command carries variable comm_status"},
        {{"--device", sim.url(), "read", "no_such_variable"}, 2, "read: no variable named no_such_variable"},
        {{"--device", sim.url(), "write", "tag"}, 2, "write: expected VARIABLE VALUE"},
        {{"--device", sim.url(), "run", "post_edit_V7H1", "--code", "145=16"}, 2, "--code gives the answers of the simulated device"},
    };
    for (const Case& c : cases) {
        HostRun r = run(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(oneLine(r.err)) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
}

// The command line writes what the page writes and rejects what the page rejects, with the same
// reasons, before any write command is sent: dates, enumerations by value or by entry text,
// matrix parameters whose command carries a unit; no read-only variable, no value outside the
// entries, no text changed behind the user's back.
TEST_F(DdhostDevice, TheCommandLineWritesAndRejectsWhatThePageDoes) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string shown;  // a line of stdout (exit 0) or the message on stderr
    };
    const Case cases[] = {
        {{"write", "date", "01.06.2024"}, 0, "  Date [date] = \"01.06.2024\""},
        {{"write", "alarm_selection_code_1", "MIN"}, 0, "  SAFETY ALARM [alarm_selection_code_1] = 1 \"MIN\""},
        {{"write", "alarm_selection_code_1", "239"}, 0, "  SAFETY ALARM [alarm_selection_code_1] = 239 \"HOLD\""},
        {{"write", "date", "2024-06-01"}, 2, "write: date takes a date DD.MM.YYYY from 01.01.1900 to 31.12.2155"},
        {{"write", "measured_parameter", "1"}, 2, "write: measured_parameter is read-only"},
        {{"write", "diagnostic_code", "1"}, 2, "write: diagnostic_code is read-only"},
        {{"write", "fill_height", "1"}, 2, "write: fill_height is read-only"},
        {{"write", "output_current", "12"}, 2, "write: output_current is read-only"},
        {{"write", "echo_suppress", "9"}, 2, "write: echo_suppress has no entry 9"},
        {{"write", "alarm_selection_code_1", "LOW"}, 2, "write: alarm_selection_code_1 has no entry LOW"},
        {{"write", "tag", "pump-7b"}, 2, "'p' is not one of them"},
        {{"write", "comm_status", "0"}, 2, "write: no write command of the device carries comm_status"},
    };
    Simulator sim;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        HostRun r = device(sim, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 0) {
            EXPECT_THAT(r.lines(), Contains(c.shown)) << r.out;
        } else {
            EXPECT_TRUE(oneLine(r.err)) << r.err;
            EXPECT_THAT(r.err, HasSubstr(c.shown));
            EXPECT_THAT(r.out, ::testing::Not(HasSubstr(" write_"))) << "a rejected value was sent";
        }
    }
}

// A write whose reply is lost is not sent again: its outcome is unknown, exit 6, and the user is
// told what the device now holds.
TEST_F(DdhostDevice, AWriteWithoutAnAnswerIsReadBackAndExits6) {
    Simulator sim({"--drop", "34"});
    HostRun r = device(sim, {"--timeout", "300", "write", "level_damping", "3"});
    EXPECT_EQ(r.exitCode, 6) << r.err;
    EXPECT_TRUE(oneLine(r.err)) << r.err;
    EXPECT_THAT(r.err, HasSubstr("no answer to the write of level_damping"));
    EXPECT_THAT(r.err, HasSubstr("the device now holds 3"));
}

}  // namespace

namespace {

double numberOf(const HostRun& run, const std::string& variable) {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return Json::parse(run.out).at("values").at(variable).get<double>();
}

}  // namespace

// A one-shot read or write reads the device's context first: the value in the device's display
// format, an edit checked against the device's edit format and validity, not against defaults.
TEST_F(DdhostDevice, OneShotCommandsReadTheDevicesContextFirst) {
    Simulator sim;
    EXPECT_THAT(device(sim, {"read", "measured_parameter"}).lines(), Contains(HasSubstr("[measured_parameter] = 2.75 m")));
    HostRun decimals = device(sim, {"write", "display_value_at_20_mA", "4.5"});
    EXPECT_EQ(decimals.exitCode, 0) << decimals.err;
    ASSERT_EQ(device(sim, {"write", "simulation_mode", "3"}).exitCode, 0);
    HostRun simulated = device(sim, {"write", "simulation_value", "12"});
    EXPECT_EQ(simulated.exitCode, 0) << simulated.err << "valid while the device simulates";
}

// Simulation starts from the output as it is and, when it ends, hands the output and the level
// back to the tank's process.
TEST_F(DdhostDevice, LeavingSimulationReturnsToTheProcess) {
    Simulator sim;
    const double current = numberOf(device(sim, {"read", "output_current", "--json"}), "output_current");
    const double level = numberOf(device(sim, {"read", "measured_parameter", "--json"}), "measured_parameter");
    ASSERT_EQ(device(sim, {"write", "simulation_mode", "3"}).exitCode, 0);
    EXPECT_NEAR(numberOf(device(sim, {"read", "simulation_value", "--json"}), "simulation_value"), current, 1e-3);

    struct Case {
        const char* mode;
        const char* value;
        const char* variable;
        double back;
    };
    // 4 to 20 mA over the span from empty (5.5 m) to full (0.5 m).
    const double processCurrent = 4 + 16 * level / 5.0;
    for (const Case& c : {Case{"3", "20", "output_current", processCurrent}, Case{"1", "0", "measured_parameter", level}}) {
        ASSERT_EQ(device(sim, {"write", "simulation_mode", c.mode}).exitCode, 0) << c.mode;
        ASSERT_EQ(device(sim, {"write", "simulation_value", c.value}).exitCode, 0) << c.mode;
        EXPECT_NEAR(numberOf(device(sim, {"read", c.variable, "--json"}), c.variable), std::stod(c.value), 1e-3) << c.mode;
        ASSERT_EQ(device(sim, {"write", "simulation_mode", "0"}).exitCode, 0) << c.mode;
        EXPECT_NEAR(numberOf(device(sim, {"read", c.variable, "--json"}), c.variable), c.back, 1e-3) << "after mode " << c.mode;
    }
}

// A unit change keeps every length the same length: the value that travels with a new unit in one
// command is sent converted (and the host says so), the device converts what it stores in a unit
// written on its own, and what the host shows afterwards is read again, in the new unit.
TEST_F(DdhostDevice, AUnitChangeKeepsTheQuantities) {
    Simulator sim;
    HostRun travelling = device(sim, {"write", "dist_unit", "44"});
    ASSERT_EQ(travelling.exitCode, 0) << travelling.err;
    EXPECT_THAT(travelling.lines(), Contains("z_distance sent in the new unit: 0.250 m is 0.820 ft"));
    EXPECT_NEAR(numberOf(device(sim, {"read", "z_distance", "--json"}), "z_distance"), 0.25 / 0.3048, 1e-4);

    ASSERT_EQ(device(sim, {"write", "select_distance_unit", "44"}).exitCode, 0);
    EXPECT_NEAR(numberOf(device(sim, {"read", "empty_value", "--json"}), "empty_value"), 5.5 / 0.3048, 1e-3);

    Simulator fresh;
    HostRun level = device(fresh, {"write", "calibration_unit", "44"});
    ASSERT_EQ(level.exitCode, 0) << level.err;
    EXPECT_THAT(level.lines(), Contains(HasSubstr("[measured_parameter] = 9.02 ft"))) << level.out;
}
