// Dataset files as the session reads and writes them: crafted files refused with a clear reason,
// floats kept as the 4-byte values a device stores, texts escaped for a terminal, and files
// written without following a link planted beside them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "session/Dataset.h"
#include "session/DatasetDownload.h"
#include "session/TextEscape.h"
#include "shell_support.h"

namespace {

using ::testing::HasSubstr;
using session::DatasetError;

TEST(TextEscape, ControlCharactersNeverReachATerminal) {
    const std::pair<std::string, std::string> cases[] = {
        {"5 s", "5 s"},
        {"\r\x1b[2K5 s", "\\r\\x1B[2K5 s"},
        {"a\nb\tc\x7f", "a\\nb\\tc\\x7F"},
        {"\xc2\x9b" "2K", "\\u009B2K"},           // the C1 control sequence introducer in UTF-8
        {"M\xc3\xa4\xc3\x9f", "M\xc3\xa4\xc3\x9f"},  // letters of other languages stay
        {"\xff\xc3", "\\xFF\\xC3"},                // no UTF-8: each byte escaped
        {"\xe0\x80\x9b", "\\xE0\\x80\\x9B"},       // an overlong form is no UTF-8 either
        {"C:\\x1B", "C:\\x1B"},                    // a backslash stays: escaping twice changes nothing
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(session::escapeControls(text), shown) << shown;
        EXPECT_EQ(session::escapeControls(session::escapeControls(text)), shown) << shown;
    }
}

TEST(DatasetFloats, AFileHoldsTheShortestTextOfTheDevicesFloat) {
    EXPECT_EQ(session::shortestFloat(0.30000001192092896), 0.3);
    EXPECT_EQ(session::shortestFloat(0.4000000059604645), 0.4);
    EXPECT_EQ(session::shortestFloat(static_cast<float>(16.4042)), 16.4042);
    EXPECT_EQ(session::shortestFloat(1e39), 1e39);  // beyond a float: left for the write policy to refuse
    // The same 4-byte float is the same value; whole numbers are compared exactly.
    const struct {
        nlohmann::json a, b;
        bool same;
    } cases[] = {
        {0.3, 0.30000001192092896, true}, {0.3, 0.3001, false}, {5, 5.0, true},
        {16777217, 16777216, false},      {"LT-101", "LT-101", true}, {"5", 5, false},
    };
    for (const auto& c : cases) EXPECT_EQ(session::sameValue(c.a, c.b), c.same) << c.a << " " << c.b;
}

class DatasetFile : public ::testing::Test {
protected:
    const session::DatasetComponent component{"Sondrel", "Orvane", "1", 0x11, 0x0C, 2};

    // A valid dataset of `component` with `change` applied, as text.
    std::string crafted(const std::function<void(nlohmann::json&)>& change) const {
        session::Dataset d;
        d.component = component;
        d.configuration["level_damping"] = {5, "5", "s", "device", "2026-12-13T15:04:05.123Z"};
        nlohmann::json j = session::datasetJson(d);
        change(j);
        return j.dump();
    }
};

TEST_F(DatasetFile, CraftedFilesAreRefusedWithTheirReason) {
    using J = nlohmann::json;
    const struct {
        const char* what;
        std::function<void(J&)> change;
        const char* reason;
    } cases[] = {
        {"fraction in the manufacturer", [](J& j) { j["component"]["manufacturerId"] = 17.9; }, "manufacturerId is not a whole number: 17.9"},
        {"manufacturer beyond 16 bits", [](J& j) { j["component"]["manufacturerId"] = 4294967313ULL; }, "manufacturerId 4294967313 is out of range"},
        {"device type beyond 16 bits", [](J& j) { j["component"]["deviceType"] = 4294967308ULL; }, "deviceType 4294967308 is out of range"},
        {"manufacturer as a text", [](J& j) { j["component"]["manufacturerId"] = "17"; }, "manufacturerId is not a whole number"},
        {"no revision", [](J& j) { j["component"].erase("deviceRevision"); }, "component has no deviceRevision"},
        {"another revision", [](J& j) { j["component"]["deviceRevision"] = 3; }, "device revision 3; this component describes revision 2"},
        {"revision beyond 8 bits", [](J& j) { j["component"]["deviceRevision"] = 258; }, "deviceRevision 258 is out of range"},
        {"schema beyond 32 bits", [](J& j) { j["schema"] = 4294967297ULL; }, "schema version 4294967297 is not one this host reads"},
        {"schema 0", [](J& j) { j["schema"] = 0; }, "schema version 0 is not one this host reads"},
        {"schema as a fraction", [](J& j) { j["schema"] = 1.5; }, "schema version 1.5 is not one"},
        {"device revision in the device", [](J& j) { j["device"]["deviceRevision"] = -1; }, "device.deviceRevision -1 is out of range"},
        {"a source nobody knows", [](J& j) { j["configuration"]["level_damping"]["source"] = "guess"; }, "source \"guess\" is no source"},
        {"a unit that is no text", [](J& j) { j["configuration"]["level_damping"]["unit"] = 5; }, "level_damping.unit is not a text"},
    };
    for (const auto& c : cases) {
        try {
            session::parseDataset(crafted(c.change), component);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const DatasetError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.reason)) << c.what;
        }
    }
    // The valid file itself is taken, with each value's source and time.
    const session::Dataset d = session::parseDataset(crafted([](J&) {}), component);
    EXPECT_EQ(d.configuration.at("level_damping").source, "device");
    EXPECT_EQ(d.configuration.at("level_damping").time, "2026-12-13T15:04:05.123Z");
}

TEST_F(DatasetFile, NumbersNoDoubleHoldsAndOversizedTextsAreClearErrors) {
    std::string overflow = crafted([](nlohmann::json&) {});
    overflow.replace(overflow.find("\"value\":5"), 9, "\"value\":1e999");
    EXPECT_THROW(
        {
            try {
                session::parseDataset(overflow, component);
            } catch (const DatasetError& e) {
                EXPECT_STREQ(e.what(), "not a dataset: number overflow parsing '1e999'");
                throw;
            }
        },
        DatasetError);
    const std::string huge(session::kDatasetFileLimit + 1, ' ');
    EXPECT_THROW(session::parseDataset(huge, component), DatasetError);

    shell_support::TempDir dir;
    shell_support::writeText(dir / "big.json", huge);
    try {
        session::readDatasetFile(dir / "big.json", component);
        ADD_FAILURE() << "a file over the cap was read";
    } catch (const DatasetError& e) {
        EXPECT_THAT(e.what(), HasSubstr("big.json: not a dataset: longer than 1048576 bytes"));
    }
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    EXPECT_THROW(session::readDatasetFile(dir / "fifo.json", component), DatasetError);  // never blocks on a pipe
}

TEST_F(DatasetFile, WritingNeverFollowsALinkPlantedBesideTheFile) {
    shell_support::TempDir dir;
    const std::filesystem::path file = dir / "saved.json", victim = dir / "victim.txt";
    shell_support::writeText(victim, "keep me");
    std::filesystem::create_symlink(victim, dir / "saved.json.tmp");
    session::Dataset d = session::parseDataset(crafted([](nlohmann::json&) {}), component);
    session::writeDatasetFile(file, d);
    session::writeDatasetFile(file, d);  // over a file that exists
    EXPECT_EQ(shell_support::readText(victim), "keep me");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    EXPECT_EQ(session::readDatasetFile(file, component).configuration.at("level_damping").value, 5);
    // Nothing but the file, the victim and the planted link is left in the folder.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 3u);
    // A folder that cannot take the temporary file is an error that names the file.
    EXPECT_THROW(session::writeDatasetFile(dir / "missing" / "x.json", d), DatasetError);
}

TEST(DatasetIdentity, TheDeviceAFileWasSavedFromIsComparedWithTheDevice) {
    session::DatasetDevice device{"123456", "LT-101", "", "", "", 0x11, 0x0C, 2};
    auto with = [&](const std::function<void(session::DatasetDevice&)>& change) {
        session::DatasetDevice d = device;
        change(d);
        return session::compareIdentity(d, device);
    };
    using V = session::IdentityVerdict;
    EXPECT_EQ(with([](auto&) {}).verdict, V::Same);
    EXPECT_EQ(with([](auto& d) { d = {}; }).verdict, V::Same);  // a dataset made at the desk names no device
    EXPECT_EQ(with([](auto& d) { d.tag = "LT-102"; }).verdict, V::Noted);
    const session::IdentityCheck other = with([](auto& d) { d.deviceId = "123457"; d.tag = "LT-\x1b[2K"; });
    EXPECT_EQ(other.verdict, V::OtherDevice);
    EXPECT_THAT(other.differences, ::testing::ElementsAre("device id 123457 in the file, 123456 on the device",
                                                          "tag LT-\\x1B[2K in the file, LT-101 on the device"));
    EXPECT_EQ(with([](auto& d) { d.deviceType = 0x0D; d.deviceId = "1"; }).verdict, V::Refused);
}

}  // namespace
