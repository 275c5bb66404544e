// ddhost on a HART loop: ddsim --serial behind a pseudo-terminal, run as processes. The device
// session over the serial transport (upload, write and read back, a method run, a saved configuration
// downloaded back), the same values
// as over HART-IP, several devices on one loop, a bursting device, a noisy line, and the one
// check of the real 1200-baud line timing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <numeric>
#include <regex>
#include <thread>

#include "wire/HartLineTime.h"
#include "wire/HartSerial.h"

#include "ddhost_support.h"
#include "ddsim_support.h"
#include "json_support.h"
#include "loop_support.h"
#include "pty_support.h"
#include "shell_support.h"

namespace {

using ddhost_support::HostRun;
using json_support::Json;
using loop_support::LoopSimulator;
using ::testing::Contains;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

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
    const Json values = Json::parse(serial.out).at("values");
    EXPECT_GT(values.size(), 40u);
    // The values as one JSON text: the same names, in the same order, with the same values (their
    // states differ in the time they were read).
    auto valuesText = [](const std::string& out) {
        const std::size_t from = out.find("\"values\"");
        return out.substr(from, out.find("\"states\"") - from);
    };
    EXPECT_EQ(valuesText(serial.out), valuesText(hartIp.out));
    EXPECT_EQ(values.at("tag").get<std::string>(), "LT-101");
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
    EXPECT_THAT(run.out, HasSubstr("-> command 38 reset_configuration_change_flag: done\n"));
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
    const Json uploaded = Json::parse(upload.out);
    for (const Json& exchange : uploaded.at("exchanges")) EXPECT_EQ(exchange.at("retries").get<double>(), 0);
    HostRun other = device(loop.url(), {"--address", "1", "read", "tag"});
    EXPECT_THAT(other.lines(), Contains("  SET TAG NUMBER [tag] = \"LT-102\""));

    HostRun listen = device(loop.url(), {"listen", "--frames", "2", "--seconds", "10"});
    ASSERT_EQ(listen.exitCode, 0) << listen.err;
    const std::string heading =
        "burst frame from manufacturer 0x11, device type 0x0C, device id 0x01E240: command 1 read_pv: response code 0, "
        "device status 0x00";
    // In the device's display format, which listen reads first.
    EXPECT_EQ(listen.lines(), (std::vector<std::string>{heading, "  CURR CALIBR UNIT [calibration_unit] = 45 \"m\"",
                                                        "  MEASURED VALUE [measured_parameter] = 2.75 m", heading,
                                                        "  CURR CALIBR UNIT [calibration_unit] = 45 \"m\"",
                                                        "  MEASURED VALUE [measured_parameter] = 2.75 m"}));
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

// A request that broke off (here one claiming 255 data bytes) is dropped once its next character
// is overdue, and the next request is answered.
TEST_F(SerialLoop, DdsimDropsAHalfFrameAfterAGapBetweenCharacters) {
    LoopSimulator loop;
    const int port = ::open(loop.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(port, 0);
    const std::uint8_t halfFrames[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x80, 0x00, 0xFF, 0x01, 0x02,  // 255 bytes claimed
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x82, 0x91};                          // a long address begun
    ASSERT_EQ(::write(port, halfFrames, 11), 11);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(::write(port, halfFrames + 11, sizeof halfFrames - 11), ssize_t(sizeof halfFrames - 11));
    std::this_thread::sleep_for(300ms);  // ddsim has read it all before the host opens the port
    ::close(port);
    HostRun r = device(loop.url(), {"read", "tag"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.lines(), Contains("  SET TAG NUMBER [tag] = \"LT-101\""));
    EXPECT_EQ(retries(r), 0);
}

// A peer that floods the line with preambles ends every command within its deadline: a read and a
// scan fail (exit 6), listen ends on time.
TEST_F(SerialLoop, AFloodOfPreamblesEndsEveryCommandWithinItsDeadline) {
    pty_support::Pty pty;
    pty_support::HostilePeer flood(pty, pty_support::Bytes(256, 0xFF), false);
    const auto exchange = QBXHartComps::hart::SerialTransport::longestExchange(200ms);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::chrono::milliseconds within;
    };
    const Case cases[] = {
        // A read's identity exchange with its retries.
        {{"--timeout", "200", "read", "tag"}, 6, 4 * exchange},
        {{"--timeout", "200", "scan", "--addresses", "0-3"}, 6, 4 * exchange},
        // listen reads the device's context first (the identity exchange with its retries), then listens.
        {{"--timeout", "200", "listen", "--seconds", "1"},
         0,
         4 * exchange + 1s + std::chrono::ceil<std::chrono::milliseconds>(QBXHartComps::hart::longestReplyTime)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() > 2 ? 2 : 0]);
        const auto start = std::chrono::steady_clock::now();
        HostRun r = device("serial://" + pty.path(), c.args);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_LT(took, c.within + 2s);  // slack for starting ddhost on a loaded machine
    }
}

// At 1200 baud a reply to command 0 takes about 300 ms from the request's start: the scan's
// default wait finds every device, and --addresses bounds the scan.
TEST_F(SerialLoop, AScanAtLineSpeedFindsTheDevicesWithTheDefaultWait) {
    LoopSimulator loop({"--line", "1200", "--devices", "2"});
    HostRun scan = device(loop.url(), {"scan", "--addresses", "0-2"});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_THAT(scan.lines(), Contains(HasSubstr("polling address 0: tag LT-101,")));
    EXPECT_THAT(scan.lines(), Contains(HasSubstr("polling address 1: tag LT-102,")));
    EXPECT_EQ(scan.lines().back(), "2 devices answer at polling addresses 0 to 2");
    for (const char* bad : {"64", "5-3", "x", "1-", "-2", "0-15-20"}) {
        HostRun r = device("serial:///dev/null", {"scan", "--addresses", bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_THAT(r.err, HasSubstr("--addresses")) << bad;
    }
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

// One device-address grammar: --device URL with address=, or --address, before or after the
// command, means the same device for every command, also where the device is a side of diff.
TEST_F(SerialLoop, WhereADeviceOptionStandsDoesNotChangeWhichDeviceItNames) {
    LoopSimulator loop({"--devices", "2"});
    const std::string saved = (*dir / "address0.json").string();
    ASSERT_EQ(device(loop.url(), {"save", saved}).exitCode, 0);
    const std::vector<std::vector<std::string>> atAddress1 = {
        {"diff", saved, "--device", loop.url("?address=1")},
        {"diff", saved, "--device", loop.url(), "--address", "1"},
        {"--device", loop.url("?address=1"), "diff", saved},
        {"--address", "1", "diff", saved, "--device", loop.url()},
    };
    for (const std::vector<std::string>& args : atAddress1) {
        HostRun diff = ddhost_support::ddhost(args, registry());
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
        EXPECT_EQ(diff.exitCode, 1) << diff.out << diff.err;
        EXPECT_THAT(diff.out, HasSubstr("LT-102"));
    }
    HostRun same = ddhost_support::ddhost({"diff", saved, "--device", loop.url(), "--address", "0"}, registry());
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
    HostRun after = ddhost_support::ddhost({"read", "tag", "--device", loop.url(), "--address", "1"}, registry());
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_THAT(after.lines(), Contains("  SET TAG NUMBER [tag] = \"LT-102\""));
    EXPECT_EQ(ddhost_support::ddhost({"diff", saved, saved, "--address", "1"}, registry()).exitCode, 2)
        << "an address without a device to apply it to";
}
