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
using ::testing::HasSubstr;
using ::testing::StartsWith;

class DdhostDataset : public ddhost_support::RegisteredHost<DdhostDataset> {
protected:
    static HostRun device(const Simulator& sim, std::vector<std::string> args) {
        args.insert(args.begin(), {"--device", sim.url()});
        return run(args);
    }
    // `file` with `change` applied to its JSON, written to `out`.
    template <class Change>
    static std::string edited(const std::filesystem::path& file, const std::string& out, Change change) {
        nlohmann::json j = nlohmann::json::parse(shell_support::readText(file));
        change(j);
        shell_support::writeText(*dir / out, j.dump(1));
        return (*dir / out).string();
    }
};

TEST_F(DdhostDataset, SaveChangeDiffDownloadDiffIsARoundTrip) {
    Simulator sim;
    const std::string saved = (*dir / "round.json").string();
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

    for (auto [name, value] : {std::pair{"message", "HELLO"}, {"level_damping", "12"}, {"empty_value", "4.25"}})
        ASSERT_EQ(device(sim, {"write", name, value}).exitCode, 0) << name;

    HostRun diff = run({"diff", saved, "--device", sim.url()});
    EXPECT_EQ(diff.exitCode, 1) << diff.err;
    const auto lines = diff.lines();
    ASSERT_EQ(lines.size(), 4u) << diff.out;
    EXPECT_THAT(lines[1], StartsWith("EMPTY CALIBRATION (empty_value)\t5.50 m\t4.25 m\tvalue"));
    EXPECT_THAT(lines[2], StartsWith("OUTPUT DAMPING (level_damping)\t5 s\t12 s\tvalue"));
    EXPECT_THAT(lines[3], HasSubstr("(message)\tSONDREL II SIMULATED DEVICE\tHELLO\tvalue"));

    // Without a terminal to confirm on, --yes or --dry-run is asked for; the plan sends nothing.
    HostRun unconfirmed = device(sim, {"download", saved});
    EXPECT_EQ(unconfirmed.exitCode, 2);
    EXPECT_THAT(unconfirmed.err, HasSubstr("confirm with --yes"));
    HostRun plan = device(sim, {"download", saved, "--dry-run"});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    EXPECT_THAT(plan.out, HasSubstr("  OUTPUT DAMPING (level_damping): 12 s -> 5 s through command 34 write_pv_damping_value\n"));
    EXPECT_EQ(run({"diff", saved, "--device", sim.url()}).lines().size(), 4u);

    HostRun download = device(sim, {"download", saved, "--yes"});
    EXPECT_EQ(download.exitCode, 0) << download.out << download.err;
    EXPECT_THAT(download.out, HasSubstr("plan: 3 changes"));
    EXPECT_THAT(download.out, HasSubstr("written\t3\n"));

    HostRun after = run({"diff", "--device", sim.url(), saved});
    EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
    EXPECT_EQ(after.out, "");
}

TEST_F(DdhostDataset, ARefusedFileSendsNoWrite) {
    Simulator sim;
    const std::filesystem::path saved = *dir / "refused.json";
    ASSERT_EQ(device(sim, {"save", saved.string()}).exitCode, 0);
    auto changed = [](nlohmann::json& j) { j["configuration"]["message"]["value"] = "CHANGED"; };
    struct Case {
        std::string file, message;
    } cases[] = {
        {edited(saved, "other-type.json", [&](nlohmann::json& j) { changed(j); j["component"]["deviceType"] = 0x0D; }),
         "the dataset describes another device (manufacturer 0x11, device type 0x0D)"},
        {edited(saved, "newer.json", [&](nlohmann::json& j) { changed(j); j["schema"] = 2; }),
         "schema version 2 is newer than this host reads (1)"},
        {edited(saved, "limits.json", [&](nlohmann::json& j) { changed(j); j["configuration"]["level_damping"]["value"] = 99999; }),
         "level_damping: level_damping must be from 0 to 255"},
        {edited(saved, "unknown.json", [&](nlohmann::json& j) { changed(j); j["configuration"]["dummy_float"] = {{"value", 1.0}}; }),
         "dummy_float is not a configuration variable of this component"},
    };
    shell_support::writeText(*dir / "broken.json", "{\"schema\": 1, \"configuration\": {");
    HostRun broken = device(sim, {"download", (*dir / "broken.json").string(), "--yes"});
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_THAT(broken.err, HasSubstr("broken.json: not a dataset: "));
    for (const Case& c : cases) {
        HostRun r = device(sim, {"download", c.file, "--yes"});
        EXPECT_EQ(r.exitCode, 2) << c.file << r.out;
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_THAT(r.err, HasSubstr("nothing was written"));
    }
    // The device holds what it held: the message of every file above never reached it.
    HostRun diff = run({"diff", saved.string(), "--device", sim.url()});
    EXPECT_EQ(diff.exitCode, 0) << diff.out;
}

TEST_F(DdhostDataset, ThePlanWritesAUnitBeforeTheValuesExpressedInIt) {
    Simulator sim;
    const std::filesystem::path saved = *dir / "units.json";
    ASSERT_EQ(device(sim, {"save", saved.string()}).exitCode, 0);
    const std::string wanted = edited(saved, "units-wanted.json", [](nlohmann::json& j) {
        j["configuration"]["empty_value"]["value"] = 4.0;
        j["configuration"]["select_distance_unit"]["value"] = 44;  // ft
    });
    HostRun plan = device(sim, {"download", wanted, "--dry-run"});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    EXPECT_THAT(plan.lines(), ElementsAre("plan: 2 changes, 42 unchanged",
                                          StartsWith("  SELECT DIST.UNIT (select_distance_unit): m -> ft through command 145"),
                                          StartsWith("  EMPTY CALIBRATION (empty_value): 5.50 m -> 4.00 m through command 145")));
}

TEST_F(DdhostDataset, ARefusedWriteStopsTheDownloadUnlessKeepGoing) {
    Simulator sim({"--code", "145=16"});
    const std::filesystem::path saved = *dir / "code145.json";
    ASSERT_EQ(device(sim, {"save", saved.string()}).exitCode, 0);
    const std::string wanted = edited(saved, "code145-wanted.json", [](nlohmann::json& j) {
        j["configuration"]["empty_value"]["value"] = 4.0;  // both through command 145
        j["configuration"]["full_value"]["value"] = 1.0;
        j["configuration"]["message"]["value"] = "CHANGED";
    });

    HostRun stopped = device(sim, {"download", wanted, "--yes"});
    EXPECT_EQ(stopped.exitCode, 7);
    EXPECT_THAT(stopped.out, HasSubstr("empty_value: refused: the device refused to write empty_value: response code 16 \"Access restricted\""));
    EXPECT_THAT(stopped.out, HasSubstr("written\t0\nunchanged\t41\nrefused\t1\nnot sent\t2\n"));
    EXPECT_EQ(run({"diff", saved.string(), "--device", sim.url()}).exitCode, 0);

    HostRun onward = device(sim, {"download", wanted, "--yes", "--keep-going"});
    EXPECT_EQ(onward.exitCode, 7);
    EXPECT_THAT(onward.out, HasSubstr("message: written\nwritten\t1\nunchanged\t41\nrefused\t2\n"));
    HostRun diff = run({"diff", wanted, "--device", sim.url()});
    EXPECT_EQ(diff.exitCode, 1);
    EXPECT_EQ(diff.lines().size(), 3u) << diff.out;  // the header and the two refused values
}

TEST_F(DdhostDataset, ADatasetPreparedAtTheDeskIsCheckedAsAWrite) {
    const std::string file = (*dir / "desk.json").string();
    ASSERT_EQ(run({"new", file}).exitCode, 0);
    EXPECT_TRUE(nlohmann::json::parse(shell_support::readText(file))["configuration"]["tag"]["value"].is_null());

    HostRun set = run({"set", file, "level_damping=7", "message=HI"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const std::string before = shell_support::readText(file);
    const nlohmann::json values = nlohmann::json::parse(before)["configuration"];
    EXPECT_EQ(values["level_damping"]["value"], 7.0);
    EXPECT_EQ(values["level_damping"]["unit"], "s");
    EXPECT_EQ(values["message"]["value"], "HI");

    for (const char* bad : {"level_damping=99999", "dummy_float=1", "level_damping"}) {
        HostRun r = run({"set", file, bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_EQ(shell_support::readText(file), before) << bad;
    }
}

}  // namespace

namespace {

// The text of a PDF, by pdftotext in its layout, with every run of blanks and line ends made one blank.
std::string pdfText(const std::filesystem::path& pdf) {
    const std::filesystem::path text = pdf.string() + ".txt";
    const std::string command = "pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::string out;
    for (char c : shell_support::readText(text)) {
        const bool blank = c == ' ' || c == '\n' || c == '\f';
        if (!blank) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

TEST_F(DdhostDataset, APdfReportHoldsTheTagTheDeviceIdAndEveryLabelOfTheRootMenu) {
    Simulator sim;
    const std::string pdf = (*dir / "report.pdf").string();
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
    ASSERT_EQ(menu.exitCode, 0) << menu.err;
    std::size_t labels = 0;
    for (const std::string& line : menu.lines()) {
        if (line.find("(method)") != std::string::npos) continue;
        const std::size_t from = line.find_first_not_of(' '), to = line.find(" [");
        if (to == std::string::npos || to <= from) continue;
        const std::string label = line.substr(from, to - from);
        EXPECT_THAT(text, HasSubstr(label));
        ++labels;
    }
    EXPECT_GT(labels, 30u);

    // A file refused for the report is refused as for a download.
    shell_support::writeText(*dir / "not-json.json", "report me");
    EXPECT_EQ(run({"report", (*dir / "not-json.json").string()}).exitCode, 2);
}

}  // namespace
