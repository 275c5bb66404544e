// ddhost --device as a session with a device, against ddsim and small in-test HART-IP servers: the
// identity checked before anything else, polling addresses, tags and the scan, retries of lost
// replies, communication errors, writes whose outcome is unknown, and the exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "ddhost_support.h"
#include "ddsim_support.h"
#include "hartip_server.h"
#include "platform/Registry.h"
#include "shell_support.h"

namespace {

using ddhost_support::HostRun;
using ddhost_support::oneLine;
using ddsim_support::Simulator;
using hartip_server::Bytes;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

Bytes withChecksum(Bytes frame) {
    std::uint8_t sum = 0;
    for (std::uint8_t b : frame) sum ^= b;
    frame.push_back(sum);
    return frame;
}

bool isShort(const Bytes& request) { return (request[0] & 0x80) == 0; }
std::uint8_t commandOf(const Bytes& request) { return request[isShort(request) ? 2 : 6]; }

// The reply to `request` from its own address: response code (or communication-error byte),
// device status and data.
Bytes replyTo(const Bytes& request, std::uint8_t first, std::uint8_t status, const Bytes& data = {}) {
    const std::size_t addressSize = isShort(request) ? 1 : 5;
    Bytes frame{static_cast<std::uint8_t>(isShort(request) ? 0x06 : 0x86)};
    frame.insert(frame.end(), request.begin() + 1, request.begin() + 1 + static_cast<std::ptrdiff_t>(addressSize));
    frame.push_back(commandOf(request));
    frame.push_back(static_cast<std::uint8_t>(2 + data.size()));
    frame.push_back(first);
    frame.push_back(status);
    frame.insert(frame.end(), data.begin(), data.end());
    return withChecksum(frame);
}

// Command 0's data: 254, the expanded device type (manufacturer and device type), 5 preambles,
// universal revision, device revision, software and hardware revisions, flags, device id; a
// revision-7 device adds the fields that follow.
Bytes identityData(std::uint8_t manufacturer, std::uint8_t deviceType, std::uint8_t universal, std::uint8_t revision) {
    Bytes data{254, manufacturer, deviceType, 5, universal, revision, 1, 0x08, 0, 0x00, 0x12, 0x34,
               5, 0, 0, 0, 0, 0x00, manufacturer, 0x00, manufacturer, 0};
    data.resize(universal >= 7 ? 22 : 12);
    return data;
}

// The flow device of another maker (universal revision 7), at polling address `address` only.
hartip_server::Server::Device foreignDevice(std::uint8_t address = 0) {
    return [address](const Bytes& request) -> std::optional<Bytes> {
        if (commandOf(request) != 0 || !isShort(request) || (request[1] & 0x3F) != address) return std::nullopt;
        return replyTo(request, 0, 0, identityData(0xF9, 0xFD, 7, 1));
    };
}

// Our device as far as the link needs it: command 0, and command 12 (the message, 24 bytes).
std::optional<Bytes> ourDevice(const Bytes& request) {
    if (commandOf(request) == 0) return replyTo(request, 0, 0, identityData(0x11, 0x0C, 5, 2));
    if (commandOf(request) == 12) return replyTo(request, 0, 0, Bytes(24, 0));
    return std::nullopt;
}

std::size_t sent(const hartip_server::Server& server, std::uint8_t command) {
    const auto frames = server.frames();
    return static_cast<std::size_t>(
        std::count_if(frames.begin(), frames.end(), [&](const Bytes& f) { return commandOf(f) == command; }));
}

const std::string ok = "response code 0 \"No specific error\", device status 0x00";

// Runs ddhost with stdout into `out` and stderr on a pseudo terminal; returns what the terminal
// showed.
std::string stderrOnATerminal(const std::vector<std::string>& args, const std::filesystem::path& out) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return "no pseudo terminal";
    const std::string side = ::ptsname(terminal);
    std::vector<std::string> strings = args;
    strings.insert(strings.begin(), QBX_DDHOST_PATH);
    std::vector<char*> argv;
    for (auto& a : strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(side.c_str(), O_RDWR | O_NOCTTY);
        const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, 1);
        ::dup2(err, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
    ::close(terminal);  // read fails (EIO) once ddhost closed its side
    int status = 0;
    ::waitpid(pid, &status, 0);
    return shown;
}

class DdhostDeviceSession : public ddhost_support::RegisteredHost<DdhostDeviceSession> {
protected:
    // ddhost with --device `url` before `args`.
    static HostRun device(const std::string& url, std::vector<std::string> args,
                          const std::filesystem::path& registryFile = registry()) {
        args.insert(args.begin(), {"--device", url});
        return ddhost_support::ddhost(args, registryFile);
    }
};

// Command numbers from 128 up mean something else on another device type: a device that is not the
// one described gets command 0 and nothing else, whatever the command line asked for.
TEST_F(DdhostDeviceSession, AForeignDeviceGetsExit6AndNothingAfterCommand0) {
    const std::string both =
        "the device is not the one this component describes: it is manufacturer 0xF9, device type 0xFD, device "
        "revision 1, the component describes manufacturer 0x11, device type 0x0C, device revision 2; ";
    const std::vector<std::vector<std::string>> commands = {
        {"upload"}, {"read", "measured_parameter"}, {"write", "z_distance", "4.25"}, {"run", "post_edit_V7H1"},
        {"serve", "--port", "0"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        hartip_server::Server server(foreignDevice());
        HostRun r = device(server.url(), args);
        EXPECT_EQ(r.exitCode, 6) << r.err;
        EXPECT_TRUE(oneLine(r.err)) << r.err;
        EXPECT_THAT(r.err, HasSubstr(both + "no registered component describes it"));
        // Its command 0 answer means something else than this device's: none of it is shown.
        EXPECT_THAT(r.out, Not(HasSubstr("[device_type]"))) << r.out;
        EXPECT_THAT(r.out, Not(HasSubstr("[device_id]"))) << r.out;
        EXPECT_EQ(server.frames(), (std::vector<Bytes>{{0x02, 0x80, 0x00, 0x00, 0x82}}));
    }

    // A registry that knows the device's component names it.
    const auto other = *dir / "other-registry.txt";
    std::filesystem::copy_file(registry(), other, std::filesystem::copy_options::overwrite_existing);
    platform::Registry(other).update([](platform::Registry::Keys& k) { k["HARTDevice\\F9-FD-01"][""] = "Flow.KernelInformation"; });
    hartip_server::Server server(foreignDevice(3));
    HostRun r = device(server.url(), {"--address", "3", "upload"}, other);
    EXPECT_EQ(r.exitCode, 6) << r.err;
    EXPECT_THAT(r.err, HasSubstr(both + "the registered component Flow.KernelInformation describes it"));
    EXPECT_EQ(server.frames(), (std::vector<Bytes>{{0x02, 0x83, 0x00, 0x00, 0x81}}));
}

TEST_F(DdhostDeviceSession, ScanShowsWhoAnswersAtEachPollingAddress) {
    // Our device at polling address 0, the other maker's at 3.
    hartip_server::Server server([](const Bytes& request) -> std::optional<Bytes> {
        if (isShort(request) && (request[1] & 0x3F) == 0) return ourDevice(request);
        return foreignDevice(3)(request);
    });
    HostRun r = device(server.url(), {"scan"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.lines(), (std::vector<std::string>{
                             "polling address 0: manufacturer 0x11, device type 0x0C, device revision 2, device id "
                             "0x001234, universal revision 5: described by QBXORV_Z110a0201.KernelInformation",
                             "polling address 3: manufacturer 0xF9, device type 0xFD, device revision 1, device id "
                             "0x001234, universal revision 7: no registered component describes it",
                             "2 devices answer at polling addresses 0 to 63",
                         }));
    // Command 0 at every address, and commands 13 (the tag) and 74 (whether it is an I/O system)
    // to each device that identified itself; neither of these two gives its tag or is one.
    std::vector<Bytes> polls, asked;
    for (const Bytes& frame : server.frames()) (isShort(frame) ? polls : asked).push_back(frame);
    ASSERT_EQ(polls.size(), 64u);
    for (std::uint8_t a = 0; a < 64; ++a) EXPECT_EQ(polls[a], withChecksum({0x02, static_cast<std::uint8_t>(0x80 | a), 0, 0}));
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(commandOf(asked[0]), 13);
    EXPECT_EQ(commandOf(asked[1]), 74);
    EXPECT_EQ(asked[0][1], 0x80 | 0x11);
    EXPECT_EQ(asked[2][1], 0x80 | (0xF9 & 0x3F));
}

TEST_F(DdhostDeviceSession, ATagFindsTheDeviceWithCommand11) {
    Simulator sim;
    HostRun r = device(sim.url(), {"--tag", "lt-101", "read", "message"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.lines().at(0), "command 11 read_unique_identifier_with_tag: " + ok);
    EXPECT_EQ(r.lines().at(1), "command 12 read_message: " + ok);

    HostRun none = device(sim.url(), {"--tag", "NOSUCH", "--timeout", "100", "read", "message"});
    EXPECT_EQ(none.exitCode, 6) << none.err;
    EXPECT_THAT(none.err, HasSubstr("within 100 ms"));
}

// HART masters retry: a lost reply to a read costs one more try, and the exchange says so.
TEST_F(DdhostDeviceSession, AnUploadSurvivesLostReplies) {
    Simulator sim({"--drop-every", "5"});
    HostRun r = device(sim.url(), {"--timeout", "100", "upload", "--verbose"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = r.lines();
    const auto retried = std::count_if(lines.begin(), lines.end(),
                                       [](const std::string& l) { return l.ends_with(", after 1 lost or garbled replies"); });
    EXPECT_GE(retried, 10);
    EXPECT_THAT(lines, Contains("  Z-DISTANCE [z_distance] = 0.250 m"));
}

// A communication-error report is no response code: the exchange failed and nothing was taken.
TEST_F(DdhostDeviceSession, ACommunicationErrorFailsReadAndWrite) {
    hartip_server::Server server([](const Bytes& request) -> std::optional<Bytes> {
        if (commandOf(request) == 1) return replyTo(request, 0x90, 0);  // framing error
        if (commandOf(request) == 17) return replyTo(request, 0x82, 0);  // buffer overflow
        return ourDevice(request);
    });
    HostRun read = device(server.url(), {"read", "measured_parameter"});
    EXPECT_EQ(read.exitCode, 6) << read.err;
    EXPECT_THAT(read.err, HasSubstr("communication error to command 1: status 0x90 (framing error)"));
    EXPECT_THAT(read.lines(), Contains("command 1 read_pv: communication error 0x90 (framing error), device status 0x00"));
    EXPECT_THAT(read.out, Not(HasSubstr("[measured_parameter] =")));

    HostRun write = device(server.url(), {"write", "message", "HELLO"});
    EXPECT_EQ(write.exitCode, 6) << write.err;
    EXPECT_THAT(write.err, HasSubstr("communication error to command 17: status 0x82 (buffer overflow)"));
    EXPECT_THAT(write.out, Not(HasSubstr("HELLO")));
    EXPECT_EQ(sent(server, 17), 1u);
}

// A write that went out and got no reply may have been carried out: it is never sent again.
TEST_F(DdhostDeviceSession, AWriteWithoutAReplyIsSentOnce) {
    for (bool hangUp : {true, false}) {
        SCOPED_TRACE(hangUp ? "the connection breaks" : "no reply");
        hartip_server::Server server(ourDevice);
        if (hangUp) server.hangUpOn(17);
        HostRun r = device(server.url(), {"--timeout", "200", "write", "message", "HELLO"});
        EXPECT_EQ(r.exitCode, 6) << r.err;
        EXPECT_TRUE(oneLine(r.err)) << r.err;
        EXPECT_THAT(r.err, HasSubstr("command 17 was sent but no well-formed reply came back"));
        EXPECT_THAT(r.err, HasSubstr("whether the device carried it out is unknown, and it is not sent again"));
        EXPECT_THAT(r.out, Not(HasSubstr("HELLO")));
        EXPECT_EQ(sent(server, 17), 1u);
    }
}

// The fault state rehearsed with ddsim reaches the host as any device's would.
TEST_F(DdhostDeviceSession, TheDiagnosticCodeOfDdsimIsRead) {
    Simulator sim({"--diagnostic", "513"});
    HostRun r = device(sim.url(), {"read", "diagnostic_code"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("[diagnostic_code] = 513"));
}

// Long work shows how far it is on one line of a terminal, cleared at the end; not with --json, and
// not in a pipe (the other tests see an empty stderr).
TEST_F(DdhostDeviceSession, ProgressOnATerminalOnly) {
    Simulator sim;
    const std::string shown =
        stderrOnATerminal({"--registry", registry().string(), "--device", sim.url(), "upload", "--verbose"}, *dir / "upload.out");
    EXPECT_THAT(shown, HasSubstr("\r\033[Kddhost: device 0/"));
    EXPECT_THAT(shown, HasSubstr(": command 144 read_unit_parameter 113"));
    EXPECT_TRUE(shown.ends_with("\r\033[K")) << shown;
    EXPECT_THAT(shell_support::readText(*dir / "upload.out"), HasSubstr("command 0 read_unique_identifier: " + ok));

    EXPECT_EQ(stderrOnATerminal({"--registry", registry().string(), "--device", sim.url(), "upload", "--json"},
                                *dir / "upload.json"),
              "");
}

// The link's own thread (the HART-IP keep-alive timer) leaves SIGTERM to serve, which ends cleanly.
TEST_F(DdhostDeviceSession, ServeWithADeviceEndsCleanlyOnSigterm) {
    Simulator sim;
    ddsim_support::Child serve({QBX_DDHOST_PATH, "--registry", registry().string(), "--device", sim.url(), "serve", "--port", "0"},
                               *dir / "serve.out", *dir / "serve.err");
    const auto line = ddsim_support::firstLine(*dir / "serve.out", serve);
    ASSERT_TRUE(line) << shell_support::readText(*dir / "serve.err");
    EXPECT_THAT(*line, HasSubstr("serving on http://127.0.0.1:"));
    EXPECT_EQ(serve.stop(SIGTERM), 0) << shell_support::readText(*dir / "serve.err");
}

TEST_F(DdhostDeviceSession, ExitCodes) {
    Simulator refusing({"--code", "144=16"});
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        // The run needs values that the device refused to give.
        {{"--device", refusing.url(), "run", "post_edit_V7H1"}, 7, "(the device refused 42 reads)"},
        {{"--device", refusing.url(), "--address", "64", "upload"}, 2, "--address 64: expected a polling address from 0 to 63"},
        {{"--device", refusing.url(), "--address", "1", "--tag", "LT-101", "upload"}, 2, "give one"},
        {{"--address", "1", "upload"}, 2, "--address and --tag need the device"},
        {{"--device", refusing.url(), "--tag", "LONGER-THAN-8", "upload"}, 2, "expected 1 to 8 characters"},
        {{"--device", refusing.url(), "scan", "extra"}, 2, "scan: unexpected argument extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        HostRun r = ddhost_support::ddhost(c.args, registry());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(oneLine(r.err)) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }

    // A registration that does not say which device the component describes: nothing is sent.
    const auto old = *dir / "old-registry.txt";
    std::filesystem::copy_file(registry(), old, std::filesystem::copy_options::overwrite_existing);
    platform::Registry(old).update([](platform::Registry::Keys& k) { k.erase("HARTDevice\\11-0C-02"); });
    hartip_server::Server server(ourDevice);
    HostRun r = device(server.url(), {"upload"}, old);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_THAT(r.err, HasSubstr("the registration of QBXORV_Z110a0201.KernelInformation names no HART device"));
    EXPECT_TRUE(server.frames().empty());
}

}  // namespace
