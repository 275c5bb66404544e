// Dataset files against ddsim: save, diff, download (refused files, refused writes), new and set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ddhost_support.h"
#include "ddsim_support.h"
#include "shell_support.h"

namespace {

using ddhost_support::HostRun;
using ddsim_support::Simulator;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Test fixture for dataset commands. `dir` and `run` come from the `RegisteredHost` base. Each
// test saves a file from a fresh `Simulator`, edits it, and checks how the host plans, refuses or
// writes it.
class DdhostDataset : public ddhost_support::RegisteredHost<DdhostDataset> {
protected:
    // Puts `--device <url>` in front of the subcommand, so every call using this helper passes the
    // global option first. `args` is taken by value, so the caller's vector stays unchanged.
    static HostRun device(const Simulator& sim, std::vector<std::string> args) {
        args.insert(args.begin(), {"--device", sim.url()});
        return run(args);
    }
    // `file` with `change` applied to its JSON, written to `out`.
    template <class Change>
    static std::string edited(const std::filesystem::path& file, const std::string& out, Change change) {
        // Parses the saved file with nlohmann, which throws on malformed JSON. So the fixture can
        // only edit files that are valid JSON; broken files are written as raw text instead.
        nlohmann::json j = nlohmann::json::parse(shell_support::readText(file));
        change(j);
        // Writes the edited copy under `dir` with a one-space indent. The returned path is the one
        // the test then passes to the host.
        shell_support::writeText(*dir / out, j.dump(1));
        return (*dir / out).string();
    }
};

// Saves a dataset, changes three values on the device, and checks diff, the confirmation rule, the
// dry-run plan and the real download. The last diff must come out empty.
TEST_F(DdhostDataset, SaveChangeDiffDownloadDiffIsARoundTrip) {
    Simulator sim;
    const std::string saved = (*dir / "round.json").string();
    // The save goes through `device`, so the file describes the simulator's factory state with tag
    // LT-101.
    HostRun save = device(sim, {"save", saved});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    const nlohmann::json file = nlohmann::json::parse(shell_support::readText(saved));
    EXPECT_EQ(file["schema"], 1);
    EXPECT_EQ(file["device"]["tag"], "LT-101");
    EXPECT_EQ(file["configuration"]["level_damping"]["unit"], "s");
    // Helpers and dynamic values are no configuration; measured values are kept apart.
    for (const char* helper : {"variable_array_index", "nul_unit_a", "dummy_float", "fill_height"})
        EXPECT_FALSE(file["configuration"].contains(helper)) << helper;
    EXPECT_TRUE(file["snapshot"].contains("fill_height"));

    // Three writes of different kinds: a text, a value in seconds and a value in metres. All three
    // later differ from the file.
    for (auto [name, value] : {std::pair{"message", "HELLO"}, {"level_damping", "12"}, {"empty_value", "4.25"}})
        ASSERT_EQ(device(sim, {"write", name, value}).exitCode, 0) << name;

    // Diff exits with 1 when the file and the device disagree. The output is one header line plus
    // one line per differing variable, so three writes give 4 lines.
    HostRun diff = run({"diff", saved, "--device", sim.url()});
    EXPECT_EQ(diff.exitCode, 1) << diff.err;
    const auto lines = diff.lines();
    ASSERT_EQ(lines.size(), 4u) << diff.out;
    // Columns are tab-separated: label with the variable name, the file's value, the device's
    // value, then the kind of difference.
    EXPECT_THAT(lines[1], StartsWith("EMPTY CALIBRATION (empty_value)\t5.50 m\t4.25 m\tvalue"));
    EXPECT_THAT(lines[2], StartsWith("OUTPUT DAMPING (level_damping)\t5 s\t12 s\tvalue"));
    EXPECT_THAT(lines[3], HasSubstr("(message)\tSONDREL II SIMULATED DEVICE\tHELLO\tvalue"));

    // Without a terminal to confirm on, --yes or --dry-run is asked for; the plan sends nothing.
    HostRun unconfirmed = device(sim, {"download", saved});
    // Without `--yes` or `--dry-run` the download exits with 2 before planning any write.
    EXPECT_EQ(unconfirmed.exitCode, 2);
    EXPECT_THAT(unconfirmed.err, HasSubstr("confirm with --yes"));
    HostRun plan = device(sim, {"download", saved, "--dry-run"});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    // The plan reads from device to file: the device now holds 12 s, the file 5 s. Each line names
    // the command used to write the value.
    EXPECT_THAT(plan.out, HasSubstr("  OUTPUT DAMPING (level_damping): 12 s -> 5 s through command 34 write_pv_damping_value\n"));
    // Still 4 lines after the dry run, which shows the plan sent nothing to the device.
    EXPECT_EQ(run({"diff", saved, "--device", sim.url()}).lines().size(), 4u);

    HostRun download = device(sim, {"download", saved, "--yes"});
    EXPECT_EQ(download.exitCode, 0) << download.out << download.err;
    // Three changes planned and three written, matching the three writes made above.
    EXPECT_THAT(download.out, HasSubstr("plan: 3 changes"));
    EXPECT_THAT(download.out, HasSubstr("written\t3\n"));

    // The file argument comes after `--device` here, so diff takes the file and the option in
    // either order. Exit 0 with empty output means no difference.
    HostRun after = run({"diff", "--device", sim.url(), saved});
    EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
    EXPECT_EQ(after.out, "");
}

// Each malformed or inconsistent file must be refused whole, with exit 2, before any write is
// sent.
TEST_F(DdhostDataset, ARefusedFileSendsNoWrite) {
    Simulator sim;
    const std::filesystem::path saved = *dir / "refused.json";
    ASSERT_EQ(device(sim, {"save", saved.string()}).exitCode, 0);
    // Every edited file also changes the message. If any file were wrongly accepted, the final
    // diff would show that write.
    auto changed = [](nlohmann::json& j) { j["configuration"]["message"]["value"] = "CHANGED"; };
    // One refused file and the text the host must print for it on stderr.
    struct Case {
        std::string file, message;
    } cases[] = {
        {edited(saved, "other-type.json", [&](nlohmann::json& j) { changed(j); j["component"]["deviceType"] = 0x0D; }),
         "the dataset describes another device (manufacturer 0x11, device type 0x0D)"},
        {edited(saved, "newer.json", [&](nlohmann::json& j) { changed(j); j["schema"] = 2; }),
         "schema version 2 is newer than this host reads (1)"},
        {edited(saved, "limits.json", [&](nlohmann::json& j) { changed(j); j["configuration"]["level_damping"]["value"] = 99999; }),
         "level_damping 99999: level_damping must be from 0 to 255"},
        {edited(saved, "unknown.json", [&](nlohmann::json& j) { changed(j); j["configuration"]["dummy_float"] = {{"value", 1.0}}; }),
         "dummy_float is not a configuration variable of this component"},
    };
    // Truncated JSON that cannot parse, so it is refused as not a dataset rather than checked
    // value by value.
    shell_support::writeText(*dir / "broken.json", "{\"schema\": 1, \"configuration\": {");
    HostRun broken = device(sim, {"download", (*dir / "broken.json").string(), "--yes"});
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_THAT(broken.err, HasSubstr("broken.json: not a dataset: "));
    // A refused file must both explain the refusal and state that nothing was written.
    for (const Case& c : cases) {
        HostRun r = device(sim, {"download", c.file, "--yes"});
        EXPECT_EQ(r.exitCode, 2) << c.file << r.out;
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_THAT(r.err, HasSubstr("nothing was written"));
    }
    // The device holds what it held: the message of every file above never reached it.
    HostRun diff = run({"diff", saved.string(), "--device", sim.url()});
    // Exit 0 against the untouched saved file proves that no CHANGED message reached the device.
    EXPECT_EQ(diff.exitCode, 0) << diff.out;
}

// Changing the distance unit forces every value stored in that unit into the plan, right after the
// unit itself.
TEST_F(DdhostDataset, ThePlanWritesAUnitBeforeTheValuesExpressedInIt) {
    Simulator sim;
    const std::filesystem::path saved = *dir / "units.json";
    ASSERT_EQ(device(sim, {"save", saved.string()}).exitCode, 0);
    // Only two values are edited: the empty calibration, and the distance unit set to 44.
    const std::string wanted = edited(saved, "units-wanted.json", [](nlohmann::json& j) {
        j["configuration"]["empty_value"]["value"] = 4.0;
        j["configuration"]["select_distance_unit"]["value"] = 44;  // ft
    });
    // A dry run only, so the plan is checked without writing anything to the simulator.
    HostRun plan = device(sim, {"download", wanted, "--dry-run"});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    // Every value stored in the distance unit is written after it, changed or not: the device
    // converts what it stores when the unit changes.
    EXPECT_THAT(plan.lines(),
                ElementsAre(StartsWith("plan: 6 changes, 37 unchanged, 1 not valid where the file's values stand (simulation_value)"),
                            StartsWith("  SELECT DIST.UNIT (select_distance_unit): m -> ft through command 145"),
                            EndsWith("(distance_suppress): 0.00 m -> 0.00 ft through command 145 write_unit_parameter "
                                     "(again, as select_distance_unit changes)"),
                            StartsWith("  EMPTY CALIBRATION (empty_value): 5.50 m -> 4.00 ft through command 145"),
                            EndsWith("(full_value): 0.50 m -> 0.50 ft through command 145 write_unit_parameter "
                                     "(again, as select_distance_unit changes)"),
                            HasSubstr("(offset): 0.00 m -> 0.00 ft"), HasSubstr("(window_suppress): 0.00 m -> 0.00 ft")));
}

// The simulator answers command 145 with response code 16. Every value written through that
// command is refused; other commands still work.
TEST_F(DdhostDataset, ARefusedWriteStopsTheDownloadUnlessKeepGoing) {
    Simulator sim({"--code", "145=16"});
    const std::filesystem::path saved = *dir / "code145.json";
    ASSERT_EQ(device(sim, {"save", saved.string()}).exitCode, 0);
    // Two edits go through command 145 and one, the message, goes through another command. This
    // shows the difference between stopping and going on.
    const std::string wanted = edited(saved, "code145-wanted.json", [](nlohmann::json& j) {
        j["configuration"]["empty_value"]["value"] = 4.0;  // both through command 145
        j["configuration"]["full_value"]["value"] = 1.0;
        j["configuration"]["message"]["value"] = "CHANGED";
    });

    // With the default policy the first refusal stops the download. 0 written, 40 unchanged, 1
    // refused and 2 not sent make 43, plus the one invalid value gives the 44 configuration
    // entries.
    HostRun stopped = device(sim, {"download", wanted, "--yes"});
    EXPECT_EQ(stopped.exitCode, 7);
    EXPECT_THAT(stopped.out, HasSubstr("empty_value: refused: the device refused to write empty_value: response code 16 \"Access restricted\""));
    // After stopping, the host compares again and lists the file's values the device still lacks.
    EXPECT_THAT(stopped.out, HasSubstr("written\t0\nunchanged\t40\nrefused\t1\nnot sent\t2\n"
                                       "compare: 3 values of the file differ on the device\n  empty_value: 4.0 wanted, 5.50 m on the device\n"));
    // Nothing was written, so the device still equals the original save.
    EXPECT_EQ(run({"diff", saved.string(), "--device", sim.url()}).exitCode, 0);

    // With `--keep-going` the message is written after the refusal. The totals become 1 written,
    // 40 unchanged and 2 refused, still 43.
    HostRun onward = device(sim, {"download", wanted, "--yes", "--keep-going"});
    EXPECT_EQ(onward.exitCode, 7);
    EXPECT_THAT(onward.out, HasSubstr("message: written\nwritten\t1\nunchanged\t40\nrefused\t2\n"));
    HostRun diff = run({"diff", wanted, "--device", sim.url()});
    // The diff has 3 lines: the header plus the two values command 145 refused.
    EXPECT_EQ(diff.exitCode, 1);
    EXPECT_EQ(diff.lines().size(), 3u) << diff.out;  // the header and the two refused values
}

// A save followed by changes of units, floats and texts must download back to the saved values
// exactly.
TEST_F(DdhostDataset, ASavedConfigurationDownloadsBackEqualInEveryValue) {
    Simulator sim;
    // A value the device stores as 0.30000001192092896: the file keeps 0.3, which the 3-decimal
    // edit format takes back; so does the factory's type_of_antenna 0.4.
    ASSERT_EQ(device(sim, {"write", "z_distance", "0.3"}).exitCode, 0);
    const std::string saved = (*dir / "backup.json").string();
    ASSERT_EQ(device(sim, {"save", saved}).exitCode, 0);
    const nlohmann::json file = nlohmann::json::parse(shell_support::readText(saved));
    // 44 entries, the same total as the plan counts: changed, unchanged and not valid.
    EXPECT_EQ(file["configuration"].size(), 44u);
    EXPECT_EQ(file["configuration"]["z_distance"]["value"].dump(), "0.3");
    EXPECT_EQ(file["configuration"]["type_of_antenna"]["value"].dump(), "0.4");
    // Each saved value records its source and a UTC timestamp with milliseconds. The regex accepts
    // years 2000 to 2099.
    EXPECT_EQ(file["configuration"]["z_distance"]["source"], "device");
    EXPECT_THAT(file["configuration"]["z_distance"]["time"].get<std::string>(),
                ::testing::MatchesRegex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.[0-9][0-9][0-9]Z"));
    EXPECT_EQ(file["device"]["deviceRevision"], 2);

    // The device changed: units (the device converts what it stores), floats, texts.
    for (auto [name, value] : {std::pair{"calibration_unit", "ft"}, {"dist_unit", "ft"}, {"z_distance", "1.125"},
                               {"level_damping", "12"}, {"message", "CHANGED"}, {"tag", "LT-999"}})
        ASSERT_EQ(device(sim, {"write", name, value}).exitCode, 0) << name;
    // Exit 1 confirms the writes above made the device differ before the download.
    ASSERT_EQ(run({"diff", saved, "--device", sim.url()}).exitCode, 1);

    // One download must restore all six changed variables, including the unit changes that convert
    // what the device stores.
    HostRun download = device(sim, {"download", saved, "--yes"});
    EXPECT_EQ(download.exitCode, 0) << download.out << download.err;
    EXPECT_THAT(download.out, HasSubstr("compare: the device equals the file\n"));
    HostRun after = run({"diff", saved, "--device", sim.url()});
    // After the download, diff against the same file must find nothing.
    EXPECT_EQ(after.exitCode, 0) << after.out;
    // Downloaded again, nothing is left to write.
    // simulation_value is not valid while the simulation is off: kept in the file, never written.
    EXPECT_THAT(device(sim, {"download", saved, "--dry-run"}).out,
                StartsWith("plan: 0 changes, 43 unchanged, 1 not valid where the file's values stand (simulation_value)\n"));
}

// Values are saved on a device in feet and downloaded to one in metres. The download must rewrite
// values stored in a unit after that unit changes, even though the numbers match.
TEST_F(DdhostDataset, AUnitChangeRewritesEveryValueStoredInIt) {
    // Saved from a device in feet (20 mA value 5 ft, antenna 0.4 ft), downloaded to a factory
    // device in metres (5 m, 0.4 m): the same numbers, which the unit change makes wrong.
    Simulator feet, metres;
    // Writes the units and two values on the feet device only; `metres` keeps its factory state.
    for (auto [name, value] : {std::pair{"calibration_unit", "ft"}, {"display_value_at_20_mA", "5"}, {"dist_unit", "ft"},
                               {"type_of_antenna", "0.4"}})
        ASSERT_EQ(device(feet, {"write", name, value}).exitCode, 0) << name;
    const std::string saved = (*dir / "feet.json").string();
    ASSERT_EQ(device(feet, {"save", saved}).exitCode, 0);

    // The target device starts in metres, so the plan changes both units and then writes the
    // dependent values again.
    HostRun download = device(metres, {"download", saved, "--yes"});
    EXPECT_EQ(download.exitCode, 0) << download.out << download.err;
    // The 20 mA value depends on `calibration_unit` and is rewritten through command 145 after it.
    EXPECT_THAT(download.out, HasSubstr("(display_value_at_20_mA): 5.00 m -> 5.00 ft through command 145 "
                                        "write_unit_parameter (again, as calibration_unit changes)\n"));
    // `type_of_antenna` depends on `dist_unit` and goes through a post-edit method, not a command.
    EXPECT_THAT(download.out, HasSubstr("(type_of_antenna): 0.400 m -> 0.400 ft through post-edit method post_edit_V7H2 "
                                        "(again, as dist_unit changes)\n"));
    EXPECT_THAT(download.out, HasSubstr("compare: the device equals the file\n"));
    HostRun diff = run({"diff", saved, "--device", metres.url()});
    EXPECT_EQ(diff.exitCode, 0) << diff.out;
}

// A file's values are checked against each other, not against the device's current state. One mode
// is set on the device and a different one is put in the file.
TEST_F(DdhostDataset, AFileIsPlannedInItsOwnContext) {
    Simulator sim;
    const std::filesystem::path saved = *dir / "factory.json";
    ASSERT_EQ(device(sim, {"save", saved.string()}).exitCode, 0);
    ASSERT_EQ(device(sim, {"write", "simulation_mode", "3"}).exitCode, 0);  // the device simulates the current
    // Mode 1 allows at most 20: refused whole, though mode 3 (the device's) would take 21.
    const std::string inconsistent = edited(saved, "mode1-21.json", [](nlohmann::json& j) {
        j["configuration"]["simulation_mode"]["value"] = 1;
        j["configuration"]["simulation_value"]["value"] = 21.0;
    });
    // The inconsistent file is refused whole, with exit 2.
    HostRun refused = device(sim, {"download", inconsistent, "--yes"});
    EXPECT_EQ(refused.exitCode, 2) << refused.out;
    EXPECT_THAT(refused.err, HasSubstr("simulation_value 21.0: simulation_value must be"));
    EXPECT_THAT(refused.err, HasSubstr("nothing was written"));
    // The device still reads mode 3, which shows the mode write in the refused file was not sent.
    EXPECT_THAT(device(sim, {"read", "simulation_mode"}).out, HasSubstr("[simulation_mode] = 3"));
    // Mode 1 with 2.0 is consistent, whatever mode 3 would say of it (at least 3.8 mA).
    const std::string consistent = edited(saved, "mode1-2.json", [](nlohmann::json& j) {
        j["configuration"]["simulation_mode"]["value"] = 1;
        j["configuration"]["simulation_value"]["value"] = 2.0;
    });
    HostRun download = device(sim, {"download", consistent, "--yes"});
    EXPECT_EQ(download.exitCode, 0) << download.out << download.err;
    // Once downloaded, the device matches the consistent file in every value.
    EXPECT_EQ(run({"diff", consistent, "--device", sim.url()}).exitCode, 0);
}

// Only the message write is refused. With `--on-failure restore` the host lists what it wrote and
// writes the earlier values back; with `stop` it leaves the device half-written.
TEST_F(DdhostDataset, AHalfWrittenDownloadSaysWhatWasWrittenAndRestores) {
    Simulator sim({"--code", "17=16"});  // the message is refused, everything else written
    const std::filesystem::path saved = *dir / "before.json";
    ASSERT_EQ(device(sim, {"save", saved.string()}).exitCode, 0);
    // The unit, the damping and the message are changed. The first two go through, and the message
    // is refused.
    const std::string wanted = edited(saved, "half.json", [](nlohmann::json& j) {
        j["configuration"]["calibration_unit"]["value"] = 44;  // ft
        j["configuration"]["level_damping"]["value"] = 9;
        j["configuration"]["message"]["value"] = "REFUSED";
    });
    // The restore policy still exits with 7 because the download itself did not finish.
    HostRun stopped = device(sim, {"download", wanted, "--yes", "--on-failure", "restore"});
    EXPECT_EQ(stopped.exitCode, 7) << stopped.out << stopped.err;
    EXPECT_THAT(stopped.out, HasSubstr("message: refused: "));
    // MatchesRegex must match the whole output, so the pattern starts and ends with `(.|\n)*`. The
    // written list starts with `calibration_unit` and ends with `level_damping`, with any names in
    // between.
    EXPECT_THAT(stopped.out, ::testing::MatchesRegex("(.|\n)*\nwritten: calibration_unit, [A-Za-z_0-9, ]*level_damping\n"
                                                    "not written: message\n(.|\n)*"));
    EXPECT_THAT(stopped.out, HasSubstr("restore plan: "));
    EXPECT_THAT(stopped.out, HasSubstr("compare: the device equals the values it held before the download\n"));
    EXPECT_THAT(stopped.err, HasSubstr("not finished; the device holds the values it held before again"));
    // After the restore, the device equals the file saved before the download.
    HostRun diff = run({"diff", saved.string(), "--device", sim.url()});
    EXPECT_EQ(diff.exitCode, 0) << diff.out;
    // Stopped instead: the device is left as the download left it, and says so.
    HostRun left = device(sim, {"download", wanted, "--yes", "--on-failure", "stop"});
    EXPECT_EQ(left.exitCode, 7);
    // After stopping, only the refused message still differs from the file.
    EXPECT_THAT(left.out, HasSubstr("compare: 1 value of the file differs on the device\n"
                                    "  message: REFUSED wanted, SONDREL II SIMULATED DEVICE on the device\n"));
}

// A file saved from another device of the same type needs `--other-device`. A file from another
// device type is refused even with it.
TEST_F(DdhostDataset, ADownloadNamesWhoseFileItIsBeforeAnythingIsSent) {
    Simulator sim;
    const std::filesystem::path saved = *dir / "own.json";
    ASSERT_EQ(device(sim, {"save", saved.string()}).exitCode, 0);
    // The device id, the tag and one value are changed, so the file looks like it was saved from
    // another device.
    const std::string other = edited(saved, "other-device.json", [](nlohmann::json& j) {
        j["device"]["deviceId"] = "123457";
        j["device"]["tag"] = "LT-102";
        j["configuration"]["level_damping"]["value"] = 9;
    });
    // `--yes` alone is not enough. The identity lines go to stdout and the refusal to stderr.
    HostRun unconfirmed = device(sim, {"download", other, "--yes"});
    EXPECT_EQ(unconfirmed.exitCode, 2);
    EXPECT_THAT(unconfirmed.out, HasSubstr("identity: device id 123457 in the file, 123456 on the device\n"
                                           "identity: tag LT-102 in the file, LT-101 on the device\n"));
    EXPECT_THAT(unconfirmed.err, HasSubstr("saved from another device (device id 123457): confirm with --other-device"));
    // Diff with the original file still exits 0, so nothing was sent.
    EXPECT_EQ(run({"diff", saved.string(), "--device", sim.url()}).exitCode, 0);
    // With `--other-device` the same file downloads, and the device then matches it.
    EXPECT_EQ(device(sim, {"download", other, "--yes", "--other-device"}).exitCode, 0);
    EXPECT_EQ(run({"diff", other, "--device", sim.url()}).exitCode, 0);

    // Only the device type changes, from the device's 12 to 13.
    const std::string otherType = edited(saved, "other-type-device.json", [](nlohmann::json& j) { j["device"]["deviceType"] = 13; });
    // `--other-device` does not override a device type mismatch; the file is still refused with
    // exit 2.
    HostRun refused = device(sim, {"download", otherType, "--yes", "--other-device"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.out, HasSubstr("identity: device type 13 in the file, 12 on the device"));
    EXPECT_THAT(refused.err, HasSubstr("saved from another kind of device; nothing was written"));
}

// Texts read from a file must not reach the output raw. Control characters are printed as escapes,
// and the plan shows the component's own formatting of values.
TEST_F(DdhostDataset, TextsFromAFileReachNoTerminalRaw) {
    Simulator sim;
    const std::filesystem::path saved = *dir / "texts.json";
    ASSERT_EQ(device(sim, {"save", saved.string()}).exitCode, 0);
    const std::string hostile = edited(saved, "hostile.json", [](nlohmann::json& j) {
        // The value's text and unit hold carriage returns and terminal control sequences. Only the
        // value 200 may reach the plan.
        j["configuration"]["level_damping"] = {{"value", 200}, {"text", "\r\x1b[2K5"}, {"unit", "s\r\x1b[2K"}};
        // A tag holding an escape sequence ended by BEL.
        j["device"]["tag"] = "\x1b]0;owned\x07";
    });
    HostRun plan = device(sim, {"download", hostile, "--dry-run"});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    // The plan shows the component's text of the file's value, never the file's own text.
    EXPECT_THAT(plan.out, HasSubstr("(level_damping): 5 s -> 200 s through"));
    // ESC and BEL appear as `\x1B` and `\x07`, with uppercase hex, in the identity line.
    EXPECT_THAT(plan.out, HasSubstr("identity: tag \\x1B]0;owned\\x07 in the file"));
    // No raw ESC byte anywhere in stdout.
    EXPECT_EQ(plan.out.find('\x1b'), std::string::npos) << plan.out;

    const std::string named = edited(saved, "named.json", [](nlohmann::json& j) {
        // A configuration key whose name starts with a control sequence. It must be escaped when
        // named in the refusal.
        j["configuration"]["\x1b[31mevil"] = {{"value", 1}};
    });
    // The same check runs for diff and download. For the second command, `command[0]` is
    // `--device`, which is what the failure message shows.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"diff", named, "--device", sim.url()}, {"--device", sim.url(), "download", named, "--yes"}}) {
        HostRun r = run(command);
        EXPECT_EQ(r.exitCode, 2) << command[0];
        EXPECT_THAT(r.err, HasSubstr("\\x1B[31mevil is not a configuration variable"));
        // No raw ESC byte in stderr either.
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    }
}

// Values the write policy refuses are refused by every command that would send or save them.
// Commands that only show the file show it read-only.
TEST_F(DdhostDataset, EveryWayInRefusesAFileWhoseValuesTheWritePolicyRefuses) {
    Simulator sim;
    const std::filesystem::path saved = *dir / "policy.json";
    ASSERT_EQ(device(sim, {"save", saved.string()}).exitCode, 0);
    // Four kinds of bad value: a number out of range, a 40-character tag, text where a number
    // goes, and a date that cannot exist.
    const std::string bad = edited(saved, "bad-values.json", [](nlohmann::json& j) {
        j["configuration"]["level_damping"]["value"] = 5000;
        j["configuration"]["tag"]["value"] = std::string(40, 'a');
        j["configuration"]["empty_value"]["value"] = "abc";
        j["configuration"]["date"]["value"] = "99.99.9999";
    });
    // The file's exact text, so the test can check that no command rewrites it.
    const std::string before = shell_support::readText(bad);
    // Commands that send or save the file's values refuse it; those that only show it show it
    // read-only, with the refusals named.
    const std::vector<std::pair<std::vector<std::string>, int>> commands = {
        {{"set", bad, "message=HI"}, 2},
        {{"--device", sim.url(), "download", bad, "--dry-run"}, 2},
        {{"serve", "--dataset", bad, "--port", "0"}, 2},
        {{"report", bad}, 0},
        {{"diff", bad, "--device", sim.url()}, 1},
    };
    for (const auto& [command, exitCode] : commands) {
        HostRun r = run(command);
        EXPECT_EQ(r.exitCode, exitCode) << command[0] << r.err;
        // Refusing commands end with "; nothing was written", and showing commands with " (shown
        // read-only)". All of them name each of the four values.
        EXPECT_THAT(r.err, HasSubstr(exitCode == 2 ? "; nothing was written" : " (shown read-only)")) << command[0];
        for (const char* name : {"level_damping 5000:", "tag \"aaaa", "empty_value \"abc\":", "date \"99.99.9999\":"})
            EXPECT_THAT(r.err, HasSubstr(name)) << command[0];
        // Even `set`, which writes files, must leave the refused file byte for byte as it was.
        EXPECT_EQ(shell_support::readText(bad), before) << command[0];
    }
    // A number no double holds is a clear error that names the file, not a library's exception.
    std::string overflow = shell_support::readText(saved);
    // Finds the first `"value": ` after the `level_damping` key in the saved text. This relies on
    // the saved file's spacing after the colon.
    const std::size_t at = overflow.find("\"value\": ", overflow.find("\"level_damping\""));
    // Replaces the text from `"value": ` up to the next comma, so the number becomes 1e999, which
    // overflows a double.
    overflow.replace(at, overflow.find(',', at) - at, "\"value\": 1e999");
    shell_support::writeText(*dir / "overflow.json", overflow);
    HostRun r = device(sim, {"download", (*dir / "overflow.json").string(), "--yes"});
    EXPECT_EQ(r.exitCode, 2);
    // The host puts the file name and "not a dataset" in front of the parser's overflow text and
    // exits with 2.
    EXPECT_THAT(r.err, HasSubstr("overflow.json: not a dataset: number overflow parsing '1e999'"));
}

// A dataset made without a device is checked like a write. Checks that need values the file lacks
// say which ones.
TEST_F(DdhostDataset, ADatasetPreparedAtTheDeskIsCheckedAsAWrite) {
    const std::string file = (*dir / "desk.json").string();
    // `new` without a device leaves values such as the tag as null.
    ASSERT_EQ(run({"new", file}).exitCode, 0);
    EXPECT_TRUE(nlohmann::json::parse(shell_support::readText(file))["configuration"]["tag"]["value"].is_null());

    // One `set` call can take several name=value pairs.
    HostRun set = run({"set", file, "level_damping=7", "message=HI"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const std::string before = shell_support::readText(file);
    const nlohmann::json values = nlohmann::json::parse(before)["configuration"];
    // The value is stored as a number, and the component's unit is added to it.
    EXPECT_EQ(values["level_damping"]["value"], 7.0);
    EXPECT_EQ(values["level_damping"]["unit"], "s");
    EXPECT_EQ(values["message"]["value"], "HI");

    // Three bad arguments: a value out of range, a name that is no configuration variable, and a
    // pair with no `=`. Each must leave the file unchanged.
    for (const char* bad : {"level_damping=99999", "dummy_float=1", "level_damping"}) {
        HostRun r = run({"set", file, bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_EQ(shell_support::readText(file), before) << bad;
    }
    // A check made without values the file does not give says so: the display format is the
    // device's, which a dataset started from the device has.
    HostRun decimals = run({"set", file, "display_value_at_20_mA=4.5"});
    EXPECT_EQ(decimals.exitCode, 2);
    EXPECT_THAT(decimals.err, HasSubstr("(checked without values of calibration_unit, format, linearization_mode, which "
                                        "the file does not give; a dataset started from the device with `new "
                                        "--from-device` has them)"));
    Simulator sim;
    const std::string fromDevice = (*dir / "from-device.json").string();
    // `--from-device` fills the new file from the simulator, so the tag is LT-101.
    ASSERT_EQ(device(sim, {"new", fromDevice, "--from-device"}).exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(shell_support::readText(fromDevice))["configuration"]["tag"]["value"], "LT-101");
    // The same set now passes because the file has the values the check needs.
    HostRun planned = run({"set", fromDevice, "display_value_at_20_mA=4.5"});
    EXPECT_EQ(planned.exitCode, 0) << planned.err;
    // `--from-device` with no `--device` exits with 2.
    EXPECT_EQ(run({"new", fromDevice + "2", "--from-device"}).exitCode, 2) << "--from-device without a device";
}

}  // namespace

namespace {

// The text of a PDF, by pdftotext in its layout, with every run of blanks and line ends made one blank.
std::string pdfText(const std::filesystem::path& pdf) {
    // pdftotext writes its output next to the PDF, with ".txt" added to the path.
    const std::filesystem::path text = pdf.string() + ".txt";
    const std::string command = "pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'";
    // An empty result tells the caller that pdftotext failed or is missing; the test then fails
    // with a clear message.
    if (std::system(command.c_str()) != 0) return {};
    std::string out;
    for (char c : shell_support::readText(text)) {
        // Only space, newline and form feed (between pages) count as blanks. Other characters,
        // tabs included, are kept.
        const bool blank = c == ' ' || c == '\n' || c == '\f';
        // A blank is added only after a non-blank, so leading blanks are dropped and runs of
        // blanks become one space.
        if (!blank) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

// A German PDF report must contain the tag, the device id, page numbers and every label that the
// `menu root_menu` command prints.
TEST_F(DdhostDataset, APdfReportHoldsTheTagTheDeviceIdAndEveryLabelOfTheRootMenu) {
    Simulator sim;
    const std::string pdf = (*dir / "report.pdf").string();
    // The report is asked for in German; the expected words below are the German ones.
    HostRun report = device(sim, {"report", "--lang", "de", "--pdf", pdf});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    const std::string text = pdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext read nothing from " << pdf;
    // The report's own words in the language asked for, as the description's.
    EXPECT_THAT(text, HasSubstr("Messstelle LT-101"));
    EXPECT_THAT(text, HasSubstr("Geräte-ID 123456"));
    EXPECT_THAT(text, HasSubstr("Seite 1 von "));

    // Every menu and variable label that `menu root_menu` shows in German (methods are actions, not values).
    HostRun menu = run({"menu", "root_menu", "--lang", "de"});
    // The menu listing gives the labels to look for.
    ASSERT_EQ(menu.exitCode, 0) << menu.err;
    std::size_t labels = 0;
    // Each label runs from a line's first non-space character to " [". Lines marked "(Methode)"
    // are skipped.
    for (const std::string& line : menu.lines()) {
        if (line.find("(Methode)") != std::string::npos) continue;
        const std::size_t from = line.find_first_not_of(' '), to = line.find(" [");
        // Lines without " [" after text, such as headings, give no label.
        if (to == std::string::npos || to <= from) continue;
        const std::string label = line.substr(from, to - from);
        EXPECT_THAT(text, HasSubstr(label));
        ++labels;
    }
    // More than 30 labels guards against a menu parse that finds nothing and passes trivially.
    EXPECT_GT(labels, 30u);

    // A file refused for the report is refused as for a download.
    shell_support::writeText(*dir / "not-json.json", "report me");
    // Text that is not JSON is refused by report with exit 2, as it is by download.
    EXPECT_EQ(run({"report", (*dir / "not-json.json").string()}).exitCode, 2);
}

}  // namespace
