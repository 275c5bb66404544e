// ddhost against ddsim over each HART-IP transport: plain TCP and UDP, TLS with a pre-shared key;
// a wrong key, a key file others may read and a plaintext peer where security was asked all fail
// before any request reaches the device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ddhost_support.h"
#include "ddsim_support.h"
#include "shell_support.h"

namespace {

using ddhost_support::HostRun;
using ddsim_support::Simulator;
using ::testing::HasSubstr;

const std::string key = "00112233445566778899aabbccddeeff";
const std::string otherKey = "ffeeddccbbaa99887766554433221100";

class HartIpTransports : public ddhost_support::RegisteredHost<HartIpTransports> {
protected:
    static HostRun device(const std::string& url, std::vector<std::string> args) {
        args.insert(args.begin(), {"--device", url});
        return run(args);
    }
    // A key file with `text`, readable as `mode` says.
    static std::string keyFile(const std::string& name, const std::string& text, mode_t mode = 0600) {
        const std::filesystem::path file = *dir / name;
        shell_support::writeText(file, text + "\n");
        ::chmod(file.c_str(), mode);
        return file.string();
    }
    static std::string secure(const Simulator& sim, const std::string& file, const std::string& scheme = "hart-ips") {
        return scheme + "://127.0.0.1:" + std::to_string(sim.port()) + "?psk-identity=host1&psk-key-file=" + file;
    }
    static std::string udp(const Simulator& sim) { return "hart-ip+udp://127.0.0.1:" + std::to_string(sim.port()); }
};

// The same upload, value for value, whatever carries it.
TEST_F(HartIpTransports, TheUploadIsTheSameOverEveryTransport) {
    const std::string file = keyFile("ddsim.key", key);
    Simulator plain({"--udp"});
    Simulator secured({"--psk-identity", "host1", "--psk-key-file", file});
    const HostRun reference = device(plain.url(), {"upload"});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    ASSERT_THAT(reference.out, HasSubstr("Z-DISTANCE [z_distance] = 0.250 m"));
    for (const std::string& url : {udp(plain), secure(secured, keyFile("host.key", key))}) {
        const HostRun r = device(url, {"upload"});
        EXPECT_EQ(r.exitCode, 0) << url << ": " << r.err;
        EXPECT_EQ(r.out, reference.out) << url;
    }
}

// A write with the wrong key never reaches the device: the handshake fails first, and the device
// still holds its old tag when read with the right key.
TEST_F(HartIpTransports, AWrongKeyFailsClearlyAndSendsNothing) {
    const std::string file = keyFile("ddsim.key", key);
    Simulator sim({"--psk-identity", "host1", "--psk-key-file", file});
    const HostRun before = device(secure(sim, file), {"read", "tag"});
    ASSERT_EQ(before.exitCode, 0) << before.err;

    const HostRun wrong = device(secure(sim, keyFile("wrong.key", otherKey)), {"write", "tag", "WRONGKEY"});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_THAT(wrong.err, HasSubstr("the secure session with 127.0.0.1:" + std::to_string(sim.port()) +
                                     " could not be opened"));

    const HostRun after = device(secure(sim, file), {"read", "tag"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.out, before.out);
}

// Security asked on one side is never given up for plaintext: a secure client does not talk to a
// plaintext server, and a server with a key closes a plaintext session unless it allows them.
TEST_F(HartIpTransports, PlaintextIsRefusedWhereSecurityWasAsked) {
    const std::string file = keyFile("ddsim.key", key);
    Simulator plain;
    const HostRun toPlain = device(secure(plain, file), {"--timeout", "500", "read", "tag"});
    EXPECT_NE(toPlain.exitCode, 0);
    EXPECT_THAT(toPlain.err, HasSubstr("could not be opened"));

    Simulator strict({"--psk-identity", "host1", "--psk-key-file", file});
    const HostRun plainToStrict = device(strict.url(), {"--timeout", "500", "read", "tag"});
    EXPECT_NE(plainToStrict.exitCode, 0);

    Simulator lenient({"--psk-identity", "host1", "--psk-key-file", file, "--allow-plaintext"});
    const HostRun plainToLenient = device(lenient.url(), {"read", "tag"});
    EXPECT_EQ(plainToLenient.exitCode, 0) << plainToLenient.err;
}

// A key file is used only when it is the user's own and nobody else may read it, and only when it
// holds a key; ddhost and ddsim both say which file and why.
TEST_F(HartIpTransports, KeyFilesThatCannotBeUsedAreRefusedByName) {
    Simulator sim({"--psk-identity", "host1", "--psk-key-file", keyFile("ddsim.key", key)});
    struct Case {
        std::string name, text;
        mode_t mode;
        std::string why;
    };
    const Case cases[] = {
        {"group.key", key, 0640, "may be read or written by others (mode 0640): allow its owner only (chmod 600)"},
        {"world.key", key, 0644, "may be read or written by others (mode 0644)"},
        {"short.key", "0011", 0600, "holds a key of 2 bytes (16 to 64 expected)"},
        {"text.key", "not a key at all, not hex", 0600, "does not hold a key in hex digits"},
    };
    for (const Case& c : cases) {
        const std::string file = keyFile(c.name, c.text, c.mode);
        const HostRun r = device(secure(sim, file), {"read", "tag"});
        EXPECT_NE(r.exitCode, 0) << c.name;
        EXPECT_THAT(r.err, HasSubstr("the key file " + file + " " + c.why)) << c.name;
    }
    const std::string open = keyFile("open.key", key, 0644);
    try {
        Simulator refused({"--psk-identity", "host1", "--psk-key-file", open});
        ADD_FAILURE() << "ddsim started with a key file others may read";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("the key file " + open + " may be read or written by others"));
    }
}

}  // namespace
