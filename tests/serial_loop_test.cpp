// ddhost on a HART loop: ddsim --serial behind a pseudo-terminal, run as processes. The device
// session over the serial transport (upload, write and read back, a method run, a saved configuration
// downloaded back), the same values
// as over HART-IP, several devices on one loop, a bursting device, a noisy line, and the one
// check of the real 1200-baud line timing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <regex>

#include "ddhost_support.h"
#include "ddsim_support.h"
#include "json_reader.h"
#include "loop_support.h"
#include "shell_support.h"

namespace {

using ddhost_support::HostRun;
using json_support::Json;
using json_support::JsonReader;
using loop_support::LoopSimulator;
using ::testing::Contains;
using ::testing::HasSubstr;

class SerialLoop : public ddhost_support::RegisteredHost<SerialLoop> {
protected:
    static HostRun device(const std::string& url, std::vector<std::string> args) {
        args.insert(args.begin(), {"--device", url});
        return ddhost_support::ddhost(args, registry());
    }
    // The retries that the exchange lines report, summed.
    static int retries(const HostRun& r) {
        static const std::regex after("(?:, after |^\\()(\\d+) lost or garbled replies");
        int sum = 0;
        for (const std::string& line : r.lines()) {
            std::smatch m;
            if (std::regex_search(line, m, after)) sum += std::stoi(m[1]);
        }
        return sum;
    }
};

const std::string ok = "response code 0 \"No specific error\", device status 0x00";

TEST_F(SerialLoop, UploadGivesTheSameValuesAsOverHartIp) {
    LoopSimulator loop;
    ddsim_support::Simulator ip;
    HostRun serial = device(loop.url(), {"upload", "--json"});
    HostRun hartIp = device(ip.url(), {"upload", "--json"});
    ASSERT_EQ(serial.exitCode, 0) << serial.err;
    ASSERT_EQ(hartIp.exitCode, 0) << hartIp.err;
    const Json values = JsonReader::parse(serial.out)["values"];
    EXPECT_GT(values.members.size(), 40u);
    // The values as one JSON text: the same names, in the same order, with the same values.
    EXPECT_EQ(serial.out.substr(serial.out.find("\"values\"")), hartIp.out.substr(hartIp.out.find("\"values\"")));
    EXPECT_EQ(values["tag"].text, "LT-101");
    EXPECT_EQ(retries(device(loop.url(), {"upload"})), 0);
}

TEST_F(SerialLoop, AWriteIsReadBackAndAMethodRunSendsOnTheLoop) {
    LoopSimulator loop;
    HostRun write = device(loop.url(), {"write", "z_distance", "4.25"});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    EXPECT_THAT(write.lines(), Contains(HasSubstr("command 145 write_unit_parameter for z_distance: response code 0")));
    EXPECT_THAT(device(loop.url(), {"read", "z_distance"}).lines(), Contains("  Z-DISTANCE [z_distance] = 4.250 m"));

    EXPECT_THAT(device(loop.url(), {"read", "message"}).out, HasSubstr("device status 0x40"));
    HostRun run = device(loop.url(), {"run", "__QBX__ResetCCFMethod"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("\"reset_configuration_change_flag\""));
    EXPECT_THAT(device(loop.url(), {"read", "message"}).lines().at(1), "command 12 read_message: " + ok);
}

// A configuration kept on the loop: saved, changed on the device, downloaded back, compared.
TEST_F(SerialLoop, ASavedConfigurationIsDownloadedBackOverTheLoop) {
    LoopSimulator loop;
    const std::string saved = (*dir / "loop.json").string();
    HostRun save = device(loop.url(), {"save", saved});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    ASSERT_EQ(device(loop.url(), {"write", "level_damping", "12"}).exitCode, 0);
    ASSERT_EQ(device(loop.url(), {"write", "z_distance", "4.25"}).exitCode, 0);

    HostRun download = device(loop.url(), {"download", saved, "--yes"});
    EXPECT_EQ(download.exitCode, 0) << download.out << download.err;
    EXPECT_THAT(download.out, HasSubstr("written\t2\n"));
    EXPECT_THAT(device(loop.url(), {"read", "z_distance"}).lines(), Contains("  Z-DISTANCE [z_distance] = 0.250 m"));
    HostRun diff = ddhost_support::ddhost({"diff", saved, "--device", loop.url()}, registry());
    EXPECT_EQ(diff.exitCode, 0) << diff.out << diff.err;
}

TEST_F(SerialLoop, ThreeDevicesOnOneLoopAreScannedAndEachFoundByAddressAndByTag) {
    LoopSimulator loop({"--devices", "3"});
    HostRun scan = device(loop.url(), {"--timeout", "30", "scan"});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_EQ(scan.lines(), (std::vector<std::string>{
                                "polling address 0: tag LT-101, manufacturer 0x11, device type 0x0C, device revision 2, "
                                "device id 0x01E240, universal revision 5: described by QBXORV_Z110a0201.KernelInformation",
                                "polling address 1: tag LT-102, manufacturer 0x11, device type 0x0C, device revision 2, "
                                "device id 0x01E241, universal revision 5: described by QBXORV_Z110a0201.KernelInformation",
                                "polling address 2: tag LT-103, manufacturer 0x11, device type 0x0C, device revision 2, "
                                "device id 0x01E242, universal revision 5: described by QBXORV_Z110a0201.KernelInformation",
                                "3 devices answer at polling addresses 0 to 63",
                            }));
    struct Case {
        std::string url;
        std::vector<std::string> args;
        std::string tag;
    };
    const Case cases[] = {
        {loop.url(), {"--address", "1"}, "LT-102"},
        {loop.url("?address=2"), {}, "LT-103"},
        {loop.url(), {"--tag", "LT-103"}, "LT-103"},
        {loop.url(), {"--tag", "lt-101"}, "LT-101"},
        {loop.url("?address=1&master=secondary&preambles=7"), {}, "LT-102"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"read", "tag"});
        HostRun r = device(c.url, args);
        SCOPED_TRACE(c.url + " " + (c.args.empty() ? "" : c.args[0]));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_THAT(r.lines(), Contains("  SET TAG NUMBER [tag] = \"" + c.tag + "\""));
    }
    // A write reaches the addressed device only.
    ASSERT_EQ(device(loop.url(), {"--address", "1", "write", "message", "ONE"}).exitCode, 0);
    EXPECT_THAT(device(loop.url(), {"--address", "1", "read", "message"}).out, HasSubstr("= \"ONE\""));
    EXPECT_THAT(device(loop.url(), {"--address", "2", "read", "message"}).out, HasSubstr("= \"SONDREL II SIMULATED DEVICE\""));
    HostRun clash = device(loop.url("?address=2"), {"--address", "1", "read", "tag"});
    EXPECT_EQ(clash.exitCode, 2) << clash.err;
}

TEST_F(SerialLoop, ABurstingDevicesFramesAreNeverTakenForRepliesAndListenDecodesThem) {
    LoopSimulator loop({"--devices", "2", "--burst", "1", "--burst-period", "15"});
    HostRun upload = device(loop.url(), {"upload", "--json"});
    ASSERT_EQ(upload.exitCode, 0) << upload.err;
    const Json uploaded = JsonReader::parse(upload.out);
    for (const Json& exchange : uploaded["exchanges"].items) EXPECT_EQ(exchange["retries"].number, 0);
    HostRun other = device(loop.url(), {"--address", "1", "read", "tag"});
    EXPECT_THAT(other.lines(), Contains("  SET TAG NUMBER [tag] = \"LT-102\""));

    HostRun listen = device(loop.url(), {"listen", "--frames", "2", "--seconds", "10"});
    ASSERT_EQ(listen.exitCode, 0) << listen.err;
    const std::string heading =
        "burst frame from manufacturer 0x11, device type 0x0C, device id 0x01E240: command 1 read_pv: response code 0, "
        "device status 0x00";
    EXPECT_EQ(listen.lines(), (std::vector<std::string>{heading, "  CURR CALIBR UNIT [calibration_unit] = 45 \"m\"",
                                                        "  MEASURED VALUE [measured_parameter] = 3 m", heading,
                                                        "  CURR CALIBR UNIT [calibration_unit] = 45 \"m\"",
                                                        "  MEASURED VALUE [measured_parameter] = 3 m"}));
    // Over HART-IP a device out of burst mode publishes nothing.
    HostRun overIp = device(ddsim_support::Simulator().url(), {"listen", "--seconds", "1"});
    EXPECT_EQ(overIp.exitCode, 0) << overIp.err;
    EXPECT_EQ(overIp.out, "");
}

TEST_F(SerialLoop, ANoisyLineIsReadThroughRetriesAndTheyAreReported) {
    LoopSimulator loop({"--noise", "0.05"});
    HostRun upload = device(loop.url(), {"upload"});
    ASSERT_EQ(upload.exitCode, 0) << upload.err;
    EXPECT_GT(retries(upload), 0);
    EXPECT_THAT(upload.lines(), Contains("  SET TAG NUMBER [tag] = \"LT-101\""));
}

// The one test at line speed: each character 11 bits at 1200 baud. Command 0 and command 12: a
// request of 5 preambles and 5 (command 0) or 9 (command 12) bytes, replies of 5 preambles and 20
// or 33 bytes.
TEST_F(SerialLoop, TheRealLineTakesElevenBitsAt1200BaudForEachCharacter) {
    LoopSimulator loop({"--line", "1200"});
    const auto start = std::chrono::steady_clock::now();
    HostRun r = device(loop.url(), {"read", "message"});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int characters = (5 + 5) + (5 + 20) + (5 + 9) + (5 + 33);
    EXPECT_GE(took, std::chrono::microseconds(characters * 11 * 1000000 / 1200));
}

}  // namespace
