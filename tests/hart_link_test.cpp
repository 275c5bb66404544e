// The device link against a fake transport whose replies are written out by hand from the HART
// byte layouts: identification and long addressing, replies stored as host values, malformed
// replies refused with nothing changed, reads, writes and the upload, and method runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HostFixture.h"
#include "wire/HartCodec.h"
#include "wire/HartLink.h"

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::hart;
using testing_support::HostFixture;

// The frame with its checksum (XOR of every byte) appended.
Bytes withChecksum(Bytes frame) {
    std::uint8_t sum = 0;
    for (std::uint8_t b : frame) sum ^= b;
    frame.push_back(sum);
    return frame;
}

// The device's long address: manufacturer 17 with the master bit, device type 12, device id 0x012345.
const Bytes kAddress = {0x91, 0x0C, 0x01, 0x23, 0x45};

// A long-frame reply from our device to `command` with `payload` (status bytes and data).
Bytes reply(std::uint8_t command, const Bytes& payload) {
    Bytes frame{0x86};
    frame.insert(frame.end(), kAddress.begin(), kAddress.end());
    frame.push_back(command);
    frame.push_back(static_cast<std::uint8_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return withChecksum(frame);
}

// Command 0 to polling address 0: 254, manufacturer 17, device type 12, 5 request preambles,
// universal revision 5, device revision 2, software revision 3, hardware revision 3 with
// physical signaling 1 in one byte, flags 1, device id 0x012345.
const Bytes kIdentity = withChecksum(
    {0x06, 0x80, 0x00, 0x0E, 0x00, 0x00, 0xFE, 0x11, 0x0C, 0x05, 0x05, 0x02, 0x03, 0x19, 0x01, 0x01, 0x23, 0x45});

// Answers each request with the next scripted reply, or with `answer` when none is left.
class FakeTransport final : public Transport {
public:
    Bytes exchange(const Bytes& request) override {
        requests.push_back(request);
        if (!replies.empty()) {
            Bytes next = replies.front();
            replies.pop_front();
            return next;
        }
        if (answer) return answer(request);
        throw TransportError("no reply scripted");
    }
    std::vector<Bytes> requests;
    std::deque<Bytes> replies;
    std::function<Bytes(const Bytes&)> answer;
};

class HartLink : public HostFixture {
protected:
    HartLink() {
        auto fake = std::make_unique<FakeTransport>();
        device = fake.get();
        link = std::make_shared<DeviceLink>(host, std::move(fake));
    }

    void identify() {
        device->replies.push_back(kIdentity);
        link->identify();
        device->requests.clear();
    }

    // Every variable's value as the host holds it.
    std::vector<std::pair<std::string, Variant>> values() const {
        std::vector<std::pair<std::string, Variant>> out;
        for (const auto& view : host.registered())
            if (auto* v = dynamic_cast<memory::VariableDefinitionObject*>(view.get()))
                out.emplace_back(memory::state<memory::ItemReferenceObject>(v->reference)->name, v->value);
        return out;
    }

    static bool same(const Variant& a, const Variant& b) { return a.type() == b.type() && a == b; }

    void expectValue(const char* variable, const Variant& expected) {
        const Variant got = host.value(variable);
        EXPECT_TRUE(same(got, expected)) << variable << ": " << Variant::typeName(got.type());
    }

    FakeTransport* device;
    std::shared_ptr<DeviceLink> link;
};

TEST_F(HartLink, IdentifiesByPollingAddressThenUsesTheLongAddress) {
    device->replies = {kIdentity, reply(1, {0x00, 0x00, 0x2D, 0x41, 0x4C, 0x00, 0x00})};
    const Exchange pv = link->send(1);

    ASSERT_EQ(device->requests.size(), 2u);
    EXPECT_EQ(device->requests[0], (Bytes{0x02, 0x80, 0x00, 0x00, 0x82}));
    EXPECT_EQ(device->requests[1], (Bytes{0x82, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x01, 0x00, 0x79}));

    expectValue("manufacturer_id", Int16{17});
    expectValue("device_type", Int16{12});
    expectValue("request_preambles", Int16{5});
    expectValue("universal_revision", Int16{5});
    expectValue("transmitter_revision", Int16{2});
    expectValue("software_revision", Int16{3});
    expectValue("hardware_revision", Int16{3});
    expectValue("physical_signaling_code", Int16{1});
    expectValue("device_flags", Int16{1});
    expectValue("device_id", Int32{0x012345});
    expectValue("calibration_unit", Int16{45});
    expectValue("measured_parameter", 12.75);

    ASSERT_EQ(link->log().size(), 2u);
    const Exchange& id = link->log()[0];
    EXPECT_EQ(id.command, 0);
    EXPECT_EQ(id.name, "read_unique_identifier");
    EXPECT_EQ(id.updated, (std::vector<std::string>{"response_code", "device_status", "manufacturer_id", "device_type",
                                                    "request_preambles", "universal_revision", "transmitter_revision",
                                                    "software_revision", "hardware_revision", "physical_signaling_code",
                                                    "device_flags", "device_id"}));
    EXPECT_EQ(pv.name, "read_pv");
    EXPECT_EQ(pv.responseCode, 0);
    EXPECT_EQ(pv.updated,
              (std::vector<std::string>{"response_code", "device_status", "calibration_unit", "measured_parameter"}));
}

// A link that knows the device it describes checks command 0 before anything else; another device
// gets nothing more, however often it is asked.
TEST_F(HartLink, AnotherDeviceGetsNothingAfterCommand0) {
    auto fake = std::make_unique<FakeTransport>();
    FakeTransport* wire = fake.get();
    LinkOptions options;
    options.expected = DeviceIdentity{0x11, 0x0C, 3};  // our kIdentity is device revision 2
    options.componentFor = [](const DeviceIdentity& found) -> std::optional<std::string> {
        return found == DeviceIdentity{0x11, 0x0C, 2} ? std::optional<std::string>("Rev2.KernelInformation") : std::nullopt;
    };
    DeviceLink strict(host, std::move(fake), options);
    wire->replies = {kIdentity, kIdentity};
    for (int i = 0; i < 2; ++i) {
        try {
            strict.send(1);
            ADD_FAILURE() << "sent to another device";
        } catch (const IdentityError& e) {
            EXPECT_EQ(e.found(), (DeviceIdentity{0x11, 0x0C, 2}));
            EXPECT_STREQ(e.what(),
                         "the device is not the one this component describes: it is manufacturer 0x11, device type "
                         "0x0C, device revision 2, the component describes manufacturer 0x11, device type 0x0C, device "
                         "revision 3; the registered component Rev2.KernelInformation describes it");
        }
    }
    EXPECT_THROW(strict.upload(), IdentityError);
    EXPECT_EQ(wire->requests.size(), 1u);

    // The expected device at polling address 5.
    auto other = std::make_unique<FakeTransport>();
    wire = other.get();
    options.expected = DeviceIdentity{0x11, 0x0C, 2};
    options.pollingAddress = 5;
    DeviceLink matching(host, std::move(other), options);
    Bytes atFive = kIdentity;
    atFive[1] = 0x85;
    atFive.back() ^= 0x80 ^ 0x85;
    wire->replies = {atFive, reply(1, {0x00, 0x00, 0x2D, 0x41, 0x4C, 0x00, 0x00})};
    EXPECT_EQ(matching.send(1).responseCode, 0);
    EXPECT_EQ(wire->requests[0], (Bytes{0x02, 0x85, 0x00, 0x00, 0x87}));
    EXPECT_EQ(matching.identity(), (DeviceIdentity{0x11, 0x0C, 2}));
}

// With a tag, command 11 to the broadcast address finds the device.
TEST_F(HartLink, ATagFindsTheDeviceByBroadcast) {
    auto fake = std::make_unique<FakeTransport>();
    FakeTransport* wire = fake.get();
    LinkOptions options;
    options.tag = "LT-101";
    DeviceLink byTag(host, std::move(fake), options);
    // The reply from the broadcast address with command 0's data.
    Bytes found{0x86, 0x80, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x0E, 0x00, 0x00, 0xFE, 0x11, 0x0C, 0x05,
                0x05, 0x02, 0x03, 0x19, 0x01, 0x01, 0x23, 0x45};
    wire->replies = {withChecksum(found), reply(1, {0x00, 0x00, 0x2D, 0x41, 0x4C, 0x00, 0x00})};
    byTag.send(1);
    ASSERT_EQ(wire->requests.size(), 2u);
    // Long frame to address 0, command 11, six bytes of packed ASCII "LT-101  ".
    EXPECT_EQ(Bytes(wire->requests[0].begin(), wire->requests[0].begin() + 8),
              (Bytes{0x82, 0x80, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x06}));
    EXPECT_EQ(wire->requests[1], (Bytes{0x82, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x01, 0x00, 0x79}));
}

// Long work says how far it is; the connection's state follows the exchanges.
TEST_F(HartLink, UploadProgressAndConnectionState) {
    identify();
    std::vector<Progress> steps;
    link->setProgress([&](const Progress& p) { steps.push_back(p); });
    std::vector<ConnectionState> states;
    link->setConnectionListener([&](ConnectionState s) { states.push_back(s); });
    bool lost = true;
    device->answer = [&](const Bytes& request) -> Bytes {
        if (std::exchange(lost, false)) throw TransportError("no answer within 300 ms");
        return reply(request[6], {0x40, 0x00});  // an error code: status only, valid for every command
    };
    const auto exchanges = link->upload();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.size(), exchanges.size() + 1);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].done, i);
        EXPECT_EQ(steps[i].total, exchanges.size());
    }
    EXPECT_EQ(steps.front().text, "command 0 read_unique_identifier");
    EXPECT_EQ(steps.back().text, "done");
    EXPECT_EQ(states, (std::vector<ConnectionState>{ConnectionState::Lost, ConnectionState::Online}));
    EXPECT_EQ(link->connectionState(), ConnectionState::Online);
}

TEST_F(HartLink, ADeviceThatDoesNotIdentifyItselfGetsNoOtherCommand) {
    device->replies = {withChecksum({0x06, 0x80, 0x00, 0x02, 0x10, 0x00})};
    EXPECT_THROW(link->send(1), TransportError);
    EXPECT_EQ(device->requests.size(), 1u);
    EXPECT_EQ(link->log().at(0).responseCode, 16);
}

struct ReplyCase {
    const char* what;
    Int16 command;
    std::vector<std::pair<const char*, Variant>> before;  // host values set before the send
    Bytes payload;
    std::vector<std::pair<const char*, Variant>> expected;
};

TEST_F(HartLink, RepliesAreStoredAsHostValues) {
    identify();
    const std::vector<ReplyCase> cases = {
        {"tag, descriptor, date",
         13,
         {},
         {0x00, 0x00, 0x31, 0x4B, 0x71, 0xC3, 0x18, 0x01, 0x48, 0x11, 0x01, 0x4A,
          0x03, 0x05, 0x58, 0x53, 0x20, 0x82, 0x08, 0x20, 0x18, 0x0C, 0x7B},
         {{"tag", "LT-101 A"}, {"descriptor", "RADAR LEVEL"}, {"date", "24.12.2023"}}},
        {"current, unit and value",
         3,
         {},
         {0x00, 0x40, 0x41, 0x60, 0x00, 0x00, 0x2C, 0xC1, 0x48, 0x00, 0x00},
         {{"device_status", Int16{0x40}},
          {"output_current", 14.0},
          {"calibration_unit", Int16{44}},
          {"measured_parameter", -12.5}}},
        {"six status bytes",
         48,
         {},
         {0x00, 0x00, 0x02, 0x04, 0x81, 0x00, 0x00, 0xFF},
         {{"xmtr_specific_status_0", Int16{2}},
          {"xmtr_specific_status_1", Int16{4}},
          {"xmtr_specific_status_2", Int16{0x81}},
          {"xmtr_specific_status_5", Int16{255}}}},
        {"final assembly number", 16, {}, {0x00, 0x00, 0x01, 0xE2, 0x40}, {{"final_assembly_number", Int32{123456}}}},
        {"matrix position 113",
         144,
         {{"variable_array_index", Int16{113}}},
         {0x00, 0x00, 0x71, 0x2C, 0x40, 0x20, 0x00, 0x00},
         {{"variable_array_index", Int16{113}}, {"dist_unit", Int16{44}}, {"z_distance", 2.5}}},
        {"matrix position 121, two bytes",
         144,
         {{"variable_array_index", Int16{121}}},
         {0x00, 0x00, 0x79, 0xFB, 0x02, 0x11},
         {{"nul_unit_b", Int16{251}}, {"service_locking", Int32{529}}}},
        {"format table position 5",
         142,
         {{"format_table_index", Int16{5}}},
         {0x00, 0x00, 0x05, 0x02},
         {{"format", Int16{2}}}},
        {"warning with data",
         34,
         {{"level_damping", 3.0}},
         {0x08, 0x00, 0x40, 0xA0, 0x00, 0x00},
         {{"response_code", Int16{8}}, {"level_damping", 5.0}}},
    };
    for (const ReplyCase& c : cases) {
        for (const auto& [name, value] : c.before) host.setValue(name, value);
        device->replies = {reply(static_cast<std::uint8_t>(c.command), c.payload)};
        const Exchange e = link->send(c.command);
        EXPECT_EQ(e.responseCode, c.payload[0]) << c.what;
        EXPECT_EQ(e.deviceStatus, c.payload[1]) << c.what;
        for (const auto& [name, value] : c.expected) {
            SCOPED_TRACE(c.what);
            expectValue(name, value);
        }
    }
}

// An error reply's data, whole, cut short or absent, is no value: only the status bytes are stored.
TEST_F(HartLink, AnErrorCodeStoresOnlyTheStatus) {
    identify();
    const Bytes replies[] = {
        reply(1, {0x06, 0x80}),
        reply(1, {0x06, 0x80, 0x2C, 0x41, 0x4C, 0x00, 0x00}),
        reply(1, {0x06, 0x80, 0x2C}),
    };
    for (const Bytes& r : replies) {
        SCOPED_TRACE(r.size());
        host.setValue("calibration_unit", Int16{45});
        host.setValue("measured_parameter", 1.0);
        device->replies = {r};
        const Exchange e = link->send(1);
        EXPECT_EQ(e.responseCode, 6);
        EXPECT_EQ(e.deviceStatus, 0x80);
        EXPECT_EQ(e.updated, (std::vector<std::string>{"response_code", "device_status"}));
        expectValue("response_code", Int16{6});
        expectValue("device_status", Int16{0x80});
        expectValue("calibration_unit", Int16{45});
        expectValue("measured_parameter", 1.0);
    }
    // A warning's data is the device's: the command was carried out.
    device->replies = {reply(1, {0x08, 0x00, 0x2C, 0x41, 0x4C, 0x00, 0x00})};
    EXPECT_EQ(link->send(1).updated.size(), 4u);
    expectValue("calibration_unit", Int16{44});
    expectValue("measured_parameter", 12.75);
}

// Bit 7 of the first status byte: the device saw a communication error in the request.
TEST_F(HartLink, ACommunicationErrorReportIsNoResponseCode) {
    identify();
    host.setValue("response_code", Int16{0});
    device->replies = {reply(1, {0x88, 0x00})};
    try {
        link->send(1);
        ADD_FAILURE() << "a communication error was taken as a reply";
    } catch (const CommunicationError& error) {
        EXPECT_EQ(error.status(), 0x88);
        EXPECT_STREQ(error.what(),
                     "the device reported a communication error to command 1: status 0x88 (longitudinal parity "
                     "error); the command was not carried out");
    }
    const Exchange& e = link->log().back();
    EXPECT_EQ(e.commStatus, 0x88);
    EXPECT_EQ(e.updated, (std::vector<std::string>{"comm_status", "device_status"}));
    expectValue("comm_status", Int16{0x08});
    expectValue("response_code", Int16{0});

    // A write's value stays the host's old one.
    device->replies = {reply(17, {0xD2, 0x00})};
    host.setValue("message", "OLD");
    EXPECT_THROW(link->write("message", "NEW"), CommunicationError);
    expectValue("message", "OLD");

    // A method run's send: the run ends with the error, and the link keeps it for the host.
    device->replies = {reply(145, {0x90, 0x00})};
    host.setValue("variable_array_index", Int16{113});
    host.setValue("dist_unit", Int16{45});
    host.setValue("z_distance", 1.0);
    EXPECT_THROW(link->transact(145, host.state().computeCommand("write_unit_parameter")), CommunicationError);
    EXPECT_THROW(std::rethrow_exception(link->lastSendFailure()), CommunicationError);
    EXPECT_EQ(device->requests.size(), 3u);  // nothing was sent again
}

struct Malformed {
    const char* what;
    Bytes frame;
    const char* message;
};

TEST_F(HartLink, MalformedRepliesAreRefusedAndChangeNothing) {
    identify();
    const std::vector<Malformed> cases = {
        {"empty", {}, "empty reply"},
        {"wrong checksum",
         {0x86, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x01, 0x07, 0x00, 0x00, 0x2D, 0x41, 0x4C, 0x00, 0x00, 0x00},
         "checksum 0x00"},
        {"byte count 1", withChecksum({0x86, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x01, 0x01, 0x00}), "byte count 1"},
        {"byte count 0", withChecksum({0x86, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x01, 0x00}), "byte count 0"},
        {"unknown delimiter", withChecksum({0x81, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x01, 0x02, 0x00, 0x00}),
         "unknown delimiter 0x81"},
        {"the request echoed", {0x82, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x01, 0x00, 0x79}, "unknown delimiter 0x82"},
        {"short frame to a long request", withChecksum({0x06, 0x80, 0x01, 0x02, 0x00, 0x00}),
         "answers a long-frame request"},
        {"truncated data", {0x86, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x01, 0x07, 0x00, 0x00, 0x2D, 0x41}, "truncated"},
        {"truncated header", {0x86, 0x91, 0x0C, 0x01}, "truncated"},
        {"bytes after the checksum",
         {0x86, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x01, 0x02, 0x00, 0x00, 0x7F, 0x00},
         "1 bytes after"},
        {"another device", withChecksum({0x86, 0x91, 0x0C, 0x01, 0x23, 0x46, 0x01, 0x02, 0x00, 0x00}),
         "another device"},
        {"another manufacturer", withChecksum({0x86, 0x92, 0x0C, 0x01, 0x23, 0x45, 0x01, 0x02, 0x00, 0x00}),
         "address byte 0x92"},
        {"master bit not as sent", withChecksum({0x86, 0x11, 0x0C, 0x01, 0x23, 0x45, 0x01, 0x02, 0x00, 0x00}),
         "address byte 0x11"},
        {"another command", withChecksum({0x86, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x02, 0x02, 0x00, 0x00}),
         "reply to command 2"},
        {"code 0 with the float cut short", reply(1, {0x00, 0x00, 0x2D, 0x41, 0x4C, 0x00}), "its items need 7"},
        {"code 0 without data", reply(1, {0x00, 0x00}), "its items need 7"},
    };
    host.setValue("calibration_unit", Int16{44});
    const auto before = values();
    for (const Malformed& c : cases) {
        // A read is tried again after a malformed reply: three more times.
        device->replies = {c.frame, c.frame, c.frame, c.frame};
        device->requests.clear();
        try {
            link->send(1);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const FrameError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(device->requests.size(), 4u) << c.what;
        const auto after = values();
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_TRUE(same(before[i].second, after[i].second)) << c.what << " changed " << before[i].first;
    }
    EXPECT_EQ(link->log().size(), 1u);  // the identification only
}

// HART masters try a read again when its reply is lost or garbled; the exchange says how often.
TEST_F(HartLink, AReadIsTriedAgainAfterALostOrGarbledReply) {
    identify();
    Bytes garbled = reply(1, {0x00, 0x00, 0x2D, 0x41, 0x4C, 0x00, 0x00});
    garbled[10] ^= 0x01;
    int calls = 0;
    device->answer = [&](const Bytes&) -> Bytes {
        if (++calls == 1) throw TransportError("no answer within 300 ms");
        if (calls == 2) return garbled;
        return reply(1, {0x00, 0x00, 0x2D, 0x41, 0x4C, 0x00, 0x00});
    };
    const Exchange e = link->send(1);
    EXPECT_EQ(e.retries, 2);
    EXPECT_EQ(device->requests.size(), 3u);
    EXPECT_EQ(device->requests[0], device->requests[2]);
    expectValue("measured_parameter", 12.75);

    // Lost every time: the fourth failure ends it.
    device->requests.clear();
    device->answer = nullptr;
    EXPECT_THROW(link->send(1), TransportError);
    EXPECT_EQ(device->requests.size(), 4u);
}

// A device in burst mode sets the burst bit of the address it answers from.
TEST_F(HartLink, TheBurstBitOfTheReplyAddressIsTheDevicesOwn) {
    identify();
    device->replies = {withChecksum({0x86, 0xD1, 0x0C, 0x01, 0x23, 0x45, 0x26, 0x02, 0x00, 0x00})};
    EXPECT_EQ(link->send(38).responseCode, 0);
}

TEST_F(HartLink, ARequestWithoutAUsableValueSendsNothing) {
    identify();
    EXPECT_THROW(link->send(17), CodecError);  // message has no value
    host.setValue("message",
                  "PR\xC3\x9C"
                  "FUNG");
    EXPECT_THROW(link->send(17), CodecError);
    EXPECT_TRUE(device->requests.empty());
}

// post_edit_V7H1 sets variable_array_index to 113 and sends command 145 with the index, the
// distance unit and z_distance.
TEST_F(HartLink, ZDistanceWrittenByItsPostEditMethod) {
    identify();
    host.connect(link);
    host.setValue("dist_unit", Int16{45});
    host.setValue("z_distance", 1.5);
    device->replies = {reply(145, {0x00, 0x00, 0x71, 0x2D, 0x3F, 0xC0, 0x00, 0x00})};
    host.runMethod("post_edit_V7H1");
    ASSERT_EQ(device->requests.size(), 1u);
    EXPECT_EQ(device->requests[0],
              (Bytes{0x82, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x91, 0x06, 0x71, 0x2D, 0x3F, 0xC0, 0x00, 0x00, 0x4C}));
    ASSERT_EQ(host.sends().size(), 1u);
    EXPECT_EQ(host.sends()[0].response, 0);
    EXPECT_EQ(link->log().back().name, "write_unit_parameter");

    // Write-protected: the code reaches the method, which reports it.
    host.clearCalls();
    device->replies = {reply(145, {0x07, 0x00})};
    host.runMethod("post_edit_V7H1");
    EXPECT_EQ(host.sends().back().response, 7);
    int reported = 0;
    for (const auto& call : host.calls())
        if (call.member == "MethodExecution.DisplayResponseStatus") {
            ++reported;
            EXPECT_TRUE(call.args.at(1) == Variant(Int32{7}));
        }
    EXPECT_EQ(reported, 1);

    // A send whose reply is lost ends the run with its own error type, and is not sent again.
    device->requests.clear();
    EXPECT_THROW(host.runMethod("post_edit_V7H1"), OutcomeUnknownError);
    EXPECT_EQ(device->requests.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(link->lastSendFailure()), OutcomeUnknownError);
    host.connect(nullptr);
}

// The first send of a method run identifies the device first.
TEST_F(HartLink, AMethodRunIdentifiesTheDeviceOnItsFirstSend) {
    host.connect(link);
    device->replies = {kIdentity, reply(38, {0x00, 0x00})};
    host.runMethod("__QBX__ResetCCFMethod");
    ASSERT_EQ(device->requests.size(), 2u);
    EXPECT_EQ(device->requests[0], (Bytes{0x02, 0x80, 0x00, 0x00, 0x82}));
    EXPECT_EQ(device->requests[1].at(6), 38);
    host.connect(nullptr);
}

TEST_F(HartLink, WritesGoThroughTheCommandThatCarriesTheVariable) {
    identify();
    device->replies = {reply(145, {0x00, 0x00, 0x71, 0x2C, 0x40, 0x20, 0x00, 0x00})};
    host.setValue("dist_unit", Int16{44});
    link->write("z_distance", 2.5);
    EXPECT_EQ(device->requests.back(),
              (Bytes{0x82, 0x91, 0x0C, 0x01, 0x23, 0x45, 0x91, 0x06, 0x71, 0x2C, 0x40, 0x20, 0x00, 0x00, 0xD2}));

    // A unit is written at the first position that carries it.
    device->replies = {reply(145, {0x00, 0x00, 0x71, 0x2D, 0x40, 0x20, 0x00, 0x00})};
    link->write("dist_unit", Int16{45});
    EXPECT_EQ(device->requests.back().at(8), 0x71);
    EXPECT_EQ(device->requests.back().at(9), 0x2D);

    // A universal variable goes with the others of its command.
    host.setValue("descriptor", "RADAR LEVEL");
    host.setValue("date", "24.12.2023");
    host.setValue("tag", "LT-100");
    device->replies = {reply(18, {0x07, 0x00})};
    const Exchange e = link->write("tag", "LT-101 A");
    EXPECT_EQ(e.command, 18);
    EXPECT_EQ(e.responseCode, 7);
    EXPECT_EQ(device->requests.back().at(7), 21);  // 6 + 12 + 3 data bytes
    expectValue("tag", "LT-100");  // write-protected: refused

    EXPECT_THROW(link->write("percent_range", 1.0), NotCarriedError);  // read only
}

TEST_F(HartLink, AWriteThatCannotBeEncodedKeepsTheOldValue) {
    identify();
    host.setValue("message", "OLD");
    EXPECT_THROW(link->write("message", "{NEW}"), CodecError);
    expectValue("message", "OLD");
    EXPECT_TRUE(device->requests.empty());
}

// Refused with an error code, the device keeps its value and so does the host; a warning means
// the device took it.
TEST_F(HartLink, AWriteTheDeviceRefusesKeepsTheOldValue) {
    identify();
    host.setValue("message", "OLD");
    device->replies = {reply(17, {0x10, 0x00})};  // 16: access restricted
    EXPECT_EQ(link->write("message", "NEW").responseCode, 16);
    expectValue("message", "OLD");
    device->replies = {reply(17, {0x08, 0x00})};  // 8: a warning, carried out
    EXPECT_EQ(link->write("message", "NEW").responseCode, 8);
    expectValue("message", "NEW");
}

// Whether the device took the value is not known: the host keeps the one it last had from it, and
// the write is never sent again.
TEST_F(HartLink, AWriteWithoutAWellFormedReplyHasAnUnknownOutcomeAndIsSentOnce) {
    identify();
    host.setValue("message", "OLD");
    const std::vector<std::pair<const char*, Bytes>> replies = {
        {"data cut short", reply(17, {0x00, 0x00, 0x01})},
        {"bad checksum", [] {
             Bytes r = reply(17, {0x00, 0x00});
             r.back() ^= 0xFF;
             return r;
         }()},
    };
    for (const auto& [what, answer] : replies) {
        SCOPED_TRACE(what);
        device->requests.clear();
        device->replies = {answer};
        EXPECT_THROW(link->write("message", "NEW"), OutcomeUnknownError);
        expectValue("message", "OLD");
        EXPECT_EQ(device->requests.size(), 1u);
    }
    // No reply at all.
    device->requests.clear();
    EXPECT_THROW(link->write("message", "NEW"), OutcomeUnknownError);
    expectValue("message", "OLD");
    EXPECT_EQ(device->requests.size(), 1u);
}

TEST_F(HartLink, ReadsGoThroughTheCommandsThatCarryTheVariable) {
    identify();
    device->replies = {reply(144, {0x00, 0x00, 0x71, 0x2D, 0x3F, 0xC0, 0x00, 0x00})};
    EXPECT_EQ(link->read("z_distance").size(), 1u);
    EXPECT_EQ(device->requests.back().at(6), 144);
    EXPECT_EQ(device->requests.back().at(8), 113);
    expectValue("z_distance", 1.5);

    device->replies = {reply(142, {0x00, 0x00, 0x00, 0x03})};
    link->read("format");
    EXPECT_EQ(device->requests.back().at(6), 142);
    EXPECT_EQ(device->requests.back().at(8), 0);
    expectValue("format", Int16{3});

    // calibration_unit is the digital unit of commands 1 and 3.
    device->replies = {reply(1, {0x00, 0x00, 0x2D, 0x41, 0x4C, 0x00, 0x00}),
                       reply(3, {0x00, 0x00, 0x41, 0x60, 0x00, 0x00, 0x2D, 0x41, 0x4C, 0x00, 0x00})};
    const auto reads = link->read("calibration_unit");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].command, 1);
    EXPECT_EQ(reads[1].command, 3);

    EXPECT_THROW(link->read("polling_address"), NotCarriedError);  // written only
}

// Of the reads offered (every read command, 142 and 144 at every index of their arrays), the
// upload sends the cheapest set that carries every value, each read once: command 0 only as the
// identity check, command 1 and 2 instead of 3, which carries nothing else, and no matrix position
// whose unit and value other reads carry (0 measured_parameter, 4 level_damping, 7
// alarm_selection_code_1, 130 select_distance_unit, 160 tag, 163 unit_after_lin). The three format
// positions stay: each holds another value of the same variable.
TEST_F(HartLink, UploadSendsTheCheapestReadsThatCarryEveryValueOnce) {
    device->replies.push_back(kIdentity);
    device->answer = [](const Bytes& request) { return reply(request.at(6), {0x02, 0x00}); };
    const auto exchanges = link->upload();

    std::vector<std::pair<int, int>> sent;  // command, first data byte or -1
    for (const Bytes& r : device->requests) {
        const bool longFrame = r.at(0) & 0x80;
        sent.emplace_back(r.at(longFrame ? 6 : 2), longFrame && r.at(7) ? r.at(8) : -1);
    }
    std::vector<std::pair<int, int>> expected = {{0, -1},  {1, -1},  {2, -1}, {12, -1}, {13, -1}, {14, -1},
                                                 {15, -1}, {16, -1}, {48, -1}, {142, 0}, {142, 5}, {142, 6}};
    for (int position : {1,   2,   3,   5,   6,   8,   9,   32,  33,  34,  35,  37,  48,  49,  50,  51,  52,
                         53,  54,  112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 129, 131, 133, 134, 144,
                         145, 147, 148, 149, 150, 151, 152, 153})
        expected.emplace_back(144, position);
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(exchanges.size(), expected.size() - 1);  // the identity check is in the log only

    // Planned for a device identified before, command 0 is one of the reads; nothing is sent.
    device->requests.clear();
    const UploadPlan plan = link->planUpload();
    EXPECT_TRUE(device->requests.empty());
    EXPECT_TRUE(plan.identity.empty());
    ASSERT_EQ(plan.reads.size(), exchanges.size() + 1);
    EXPECT_EQ(plan.reads.front().command, 0);
    EXPECT_EQ(plan.offered.size(), 61u);
    // Every value that any offered read carries, the plan carries too.
    std::set<std::string> offered, planned;
    for (const UploadRead& read : plan.offered) offered.insert(read.carries.begin(), read.carries.end());
    for (const UploadRead& read : plan.reads) planned.insert(read.carries.begin(), read.carries.end());
    EXPECT_TRUE(std::includes(planned.begin(), planned.end(), offered.begin(), offered.end()));
    EXPECT_TRUE(offered.count("format[5]"));
}

// The plan of a device not identified yet sends the identity check alone, which counts as the
// read of command 0: a short frame of 5 bytes, a reply of 19, at 11 bits a character with 5
// preambles each and a turnaround of 20 ms.
TEST_F(HartLink, APlanSendsTheIdentityCheckAlone) {
    device->replies.push_back(kIdentity);
    const UploadPlan plan = link->planUpload();
    EXPECT_EQ(device->requests.size(), 1u);
    ASSERT_EQ(plan.identity.size(), 1u);
    EXPECT_EQ(plan.identity[0].requestFrame, 5u);
    EXPECT_EQ(plan.identity[0].replyFrame, 19u);
    EXPECT_EQ(plan.identity[0].lineTime, std::chrono::microseconds((5 + 5 + 5 + 19) * 11 * 1000000 / 1200 + 20000));
    EXPECT_EQ(plan.requestPreambles, 5);
    for (const UploadRead& read : plan.reads) EXPECT_NE(read.command, 0);
}

// The cover is exact: cheaper reads win over one that carries more, a value that one read alone
// carries forces it, known values need no read, and of equal line times the fewer reads win.
TEST(UploadPlanCover, TheCheapestSetThatCarriesEveryValue) {
    const auto read = [](std::vector<std::string> carries, long long microseconds) {
        UploadRead r;
        r.carries = std::move(carries);
        r.lineTime = std::chrono::microseconds(microseconds);
        return r;
    };
    struct Case {
        const char* what;
        std::vector<UploadRead> offered;
        std::vector<std::string> known;
        std::vector<std::size_t> chosen;
    };
    const std::vector<Case> cases = {
        {"two cheap reads beat one that carries both", {read({"x", "y"}, 10), read({"x"}, 3), read({"y"}, 3)}, {}, {1, 2}},
        {"one read beats two dearer ones", {read({"x", "y"}, 5), read({"x"}, 3), read({"y"}, 3)}, {}, {0}},
        {"equal time: the fewer reads", {read({"x", "y"}, 6), read({"x"}, 3), read({"y"}, 3)}, {}, {0}},
        {"the only reader of a value is sent, and then covers the rest",
         {read({"x", "z"}, 100), read({"x"}, 1), read({"y"}, 1)}, {}, {0, 2}},
        {"known values need no read", {read({"x"}, 1), read({"x", "y"}, 2)}, {"x", "y"}, {}},
        {"a chain of overlaps", {read({"a", "b"}, 4), read({"b", "c"}, 4), read({"c", "d"}, 4), read({"a"}, 1), read({"d"}, 1)},
         {}, {1, 3, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(cheapestCover(c.offered, c.known), c.chosen) << c.what;
}

}  // namespace
