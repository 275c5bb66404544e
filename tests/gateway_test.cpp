// Sub-devices behind an I/O system: ddsim --gateway N over HART-IP. The gateway's commands 74 and
// 84 list them, command 77 reaches one, each with its identity checked; one session to the gateway
// serves every sub-device's link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "HostFixture.h"
#include "ddhost_support.h"
#include "ddsim_support.h"
#include "wire/HartDeviceUrl.h"
#include "wire/HartGateway.h"
#include "wire/HartIp.h"
#include "wire/HartLink.h"
#include "json_support.h"

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::hart;
using ddhost_support::HostRun;
using ddsim_support::Simulator;
using json_support::Json;
using ::testing::Contains;
using ::testing::HasSubstr;

// The identity that every link below expects: manufacturer 0x11, device type 0x0C, device revision
// 2.
const DeviceIdentity described{0x11, 0x0C, 2};

// Counts the exchanges on the gateway's one session, and whether it ever had to be opened again.
class CountingLine final : public Transport {
public:
    // The listener increments the test's counter each time the inner transport reports
    // Reconnecting, so the counter must outlive the transport.
    explicit CountingLine(std::unique_ptr<Transport> inner, std::atomic<int>& exchanges, std::atomic<int>& reopened)
        : inner_(std::move(inner)), exchanges_(exchanges) {
        inner_->setConnectionListener([&reopened](ConnectionState s) {
            if (s == ConnectionState::Reconnecting) ++reopened;
        });
    }
    // Every exchange passed through is counted before it is forwarded.
    Bytes exchange(const Bytes& request) override {
        ++exchanges_;
        return inner_->exchange(request);
    }

private:
    std::unique_ptr<Transport> inner_;
    std::atomic<int>& exchanges_;
};

class GatewayLinks : public testing_support::HostFixture {};

// A 64-sub-device gateway is opened over one HART-IP session that counts its traffic; each
// sub-device then gets its own link through that session.
TEST_F(GatewayLinks, SixtyFourSubDevicesAreUploadedOverOneSessionAndTheForeignOnesNeverDriven) {
    Simulator sim({"--gateway", "64"});
    std::atomic<int> exchanges = 0, reopened = 0;
    std::shared_ptr<Gateway> gateway =
        Gateway::open(std::make_unique<CountingLine>(std::make_unique<HartIpClient>(parseHartIpUrl(sim.url())), exchanges, reopened));
    ASSERT_EQ(gateway->subDevices().size(), 64u);
    int uploaded = 0, refused = 0;
    for (const SubDevice& sub : gateway->subDevices()) {
        SCOPED_TRACE("sub-device " + std::to_string(sub.index));
        // Taking a snapshot before each link makes exchanges minus before this sub-device's share
        // of the session's traffic.
        const int before = exchanges;
        LinkOptions options;
        options.expected = described;
        DeviceLink link(host, gateway->transportTo(sub), options);
        if (!(sub.identity == described)) {
            // Listed with its own identity; command 0 alone reaches it, then nothing more.
            EXPECT_THROW(link.upload(), IdentityError);
            EXPECT_THROW(link.read("tag"), IdentityError);
            // The identity is checked on the command 0 answer, and the second refusal adds no
            // exchange of its own.
            EXPECT_EQ(exchanges - before, 1);
            ++refused;
            continue;
        }
        link.upload();
        // Every exchange of the upload went over the gateway's one session.
        EXPECT_GT(link.log().size(), 40u);
        // The link's log and the session's count must match, so no exchange went around the shared
        // session.
        EXPECT_EQ(static_cast<std::size_t>(exchanges - before), link.log().size());
        EXPECT_EQ(host.value("tag").text(), sub.tag);
        EXPECT_EQ(host.value("device_id").number(), sub.deviceId);
        ++uploaded;
    }
    // Of the 64 sub-devices, 56 match the expected identity and 8 do not.
    EXPECT_EQ(uploaded, 56);
    EXPECT_EQ(refused, 8);
    // The session was never reconnected during all 64 uploads.
    EXPECT_EQ(reopened, 0);
}

// Links on several threads share the gateway's line: each exchange gets its own sub-device's answer.
TEST(Gateway, LinksOnSeveralThreadsTakeTurnsOnTheOneLine) {
    Simulator sim({"--gateway", "8"});
    std::shared_ptr<Gateway> gateway = Gateway::open(std::make_unique<HartIpClient>(parseHartIpUrl(sim.url())));
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (const SubDevice& sub : gateway->subDevices()) {
        // Each thread owns its transport through the shared_ptr, while sub refers into the
        // gateway's list, which stays alive until every thread has joined.
        threads.emplace_back([&wrong, &sub, transport = std::shared_ptr<Transport>(gateway->transportTo(sub))] {
            const Bytes request = shortRequest(0, 0, {});
            for (int i = 0; i < 25; ++i) {
                const Reply reply = parseReply(request, transport->exchange(request));
                // Command 0's device id, the last three data bytes.
                const auto& p = reply.payload;
                // For example, last bytes 0x01, 0xE3 and 0x45 give the id 0x01E345.
                const std::uint32_t id = static_cast<std::uint32_t>(p[p.size() - 3] << 16 | p[p.size() - 2] << 8 | p.back());
                // A wrong id would mean one thread got the answer meant for another sub-device.
                if (id != sub.deviceId) ++wrong;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}

TEST(GatewayUrl, ASubDeviceIsChosenByIndexDeviceIdOrTag) {
    struct Case {
        const char* url;
        SubDeviceChoice::By by;
        std::uint32_t number;
        const char* tag;
    };
    const Case cases[] = {
        {"hart-ip://:5094?sub=5", SubDeviceChoice::By::Index, 5, ""},
        {"hart-ip://:5094?sub-id=01E345", SubDeviceChoice::By::DeviceId, 0x01E345, ""},
        {"hart-ip://:5094?sub-tag=LT-203", SubDeviceChoice::By::Tag, 0, "LT-203"},
    };
    for (const Case& c : cases) {
        const DeviceUrl url = parseDeviceUrl(c.url);
        ASSERT_TRUE(url.sub) << c.url;
        EXPECT_EQ(url.sub->by, c.by) << c.url;
        EXPECT_EQ(url.sub->number, c.number) << c.url;
        EXPECT_EQ(url.sub->tag, c.tag) << c.url;
        EXPECT_EQ(url.text(), std::string(c.url).replace(10, 0, "127.0.0.1")) << c.url;
    }
    EXPECT_FALSE(parseDeviceUrl("hart-ip://:5094").sub);
    // Refused: index 0, an index that is not a number, a device id that is not hex, a device id
    // wider than three bytes, an empty tag, sub given twice, an unknown query key, and sub without
    // a value.
    for (const char* bad : {"hart-ip://:5094?sub=0", "hart-ip://:5094?sub=x", "hart-ip://:5094?sub-id=GG", "hart-ip://:5094?sub-id=1000000",
                            "hart-ip://:5094?sub-tag=", "hart-ip://:5094?sub=1&sub=2", "hart-ip://:5094?baud=1", "hart-ip://:5094?sub"}) {
        EXPECT_THROW(parseDeviceUrl(bad), std::invalid_argument) << bad;
    }
}

class GatewayCommands : public ddhost_support::RegisteredHost<GatewayCommands> {
protected:
    // Puts --device and the URL in front of the command and runs the host binary with the shared
    // registry.
    static HostRun device(const std::string& url, std::vector<std::string> args) {
        args.insert(args.begin(), {"--device", url});
        return ddhost_support::ddhost(args, registry());
    }
};

// The same values as from the device on its own, but for its id and tag (and when each was read).
bool sameExceptIdentity(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    // Arrays are counted as equal without comparing their contents.
    if (a.is_array()) return true;
    if (!a.is_object()) return a == b;
    if (a.size() != b.size()) return false;
    // Objects are walked in step, so the keys must appear in the same order; tag, device_id and
    // time are skipped at every depth.
    for (auto x = a.items().begin(), y = b.items().begin(); x != a.items().end(); ++x, ++y) {
        if (x.key() != y.key()) return false;
        if (x.key() == "tag" || x.key() == "device_id" || x.key() == "time") continue;
        if (!sameExceptIdentity(x.value(), y.value())) return false;
    }
    return true;
}

TEST_F(GatewayCommands, ScanListsTheSubDevicesAndASubDeviceIsReachedThroughTheGateway) {
    Simulator gateway({"--gateway", "16", "--code", "2/13=16"});
    HostRun scan = device(gateway.url(), {"scan", "--addresses", "0"});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    const std::vector<std::string> lines = scan.lines();
    // The gateway's own line, one line for each sub-device at indices 1 to 16, and two more, of
    // which index 17 is the summary.
    ASSERT_EQ(lines.size(), 1u + 16u + 2u) << scan.out;
    EXPECT_THAT(lines[0], HasSubstr("polling address 0: tag GATEWAY, manufacturer 0x11, device type 0x7E"));
    EXPECT_EQ(lines[5], "  sub-device 5 (card 0, channel 4): tag LT-205, manufacturer 0x11, device type 0x0C, device revision 2, "
                        "device id 0x01E345, universal revision 5: described by QBXORV_Z110a0201.KernelInformation");
    EXPECT_EQ(lines[8], "  sub-device 8 (card 0, channel 7): tag XT-208, manufacturer 0x11, device type 0x0D, device revision 2, "
                        "device id 0x01E348, universal revision 5: no registered component describes it");
    EXPECT_EQ(lines[17], "  16 sub-devices behind the I/O system at polling address 0 (?sub=N in the URL reaches one)");

    Simulator alone;
    HostRun direct = device(alone.url(), {"upload", "--json"});
    // The same component uploads from a standalone simulator and from sub-device 5 behind the
    // gateway, so the two sets of values can be compared.
    HostRun behind = device(gateway.url() + "?sub=5", {"upload", "--json"});
    ASSERT_EQ(direct.exitCode, 0) << direct.err;
    ASSERT_EQ(behind.exitCode, 0) << behind.err;
    const Json values = Json::parse(behind.out).at("values");
    EXPECT_GT(values.size(), 40u);
    EXPECT_TRUE(sameExceptIdentity(Json::parse(direct.out).at("values"), values));

    // Each way of naming it reaches the same sub-device; a write reaches that one alone.
    for (const std::string query : {"?sub=3", "?sub-id=01E343", "?sub-tag=LT-203"}) {
        EXPECT_THAT(device(gateway.url() + query, {"read", "tag"}).lines(), Contains("  SET TAG NUMBER [tag] = \"LT-203\"")) << query;
    }
    // The write to sub-device 3 must leave sub-device 4's message at the simulator's default.
    ASSERT_EQ(device(gateway.url() + "?sub=3", {"write", "message", "THREE"}).exitCode, 0);
    EXPECT_THAT(device(gateway.url() + "?sub=3", {"read", "message"}).out, HasSubstr("= \"THREE\""));
    EXPECT_THAT(device(gateway.url() + "?sub=4", {"read", "message"}).out, HasSubstr("= \"SONDREL II SIMULATED DEVICE\""));

    struct Refusal {
        std::string query;
        std::string says;
    };
    const Refusal refusals[] = {
        {"?sub=8", "the device is not the one this component describes: it is manufacturer 0x11, device type 0x0D"},
        {"?sub=17", "the I/O system has no sub-device sub=17 (16 sub-devices"},
    };
    for (const Refusal& r : refusals) {
        HostRun run = device(gateway.url() + r.query, {"read", "tag"});
        // An identity mismatch and an index beyond the sub-device count both exit with code 6.
        EXPECT_EQ(run.exitCode, 6) << r.query;
        EXPECT_THAT(run.err, HasSubstr(r.says)) << r.query;
    }
    // A fault of one sub-device is that one's alone.
    EXPECT_EQ(device(gateway.url() + "?sub=2", {"read", "tag"}).exitCode, 7);
    // Sub-device 1 still answers after sub-device 2's failure.
    EXPECT_EQ(device(gateway.url() + "?sub=1", {"read", "tag"}).exitCode, 0);
    // A query selecting a sub-device on a simulator without a gateway is refused, because that
    // simulator refuses command 74.
    HostRun notAGateway = device(alone.url() + "?sub=1", {"read", "tag"});
    EXPECT_EQ(notAGateway.exitCode, 6);
    EXPECT_THAT(notAGateway.err, HasSubstr("is no I/O system: it refuses command 74"));
}

}  // namespace
