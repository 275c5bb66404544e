// The host and the simulated device end to end: the device link over the HART-IP client, against
// ddsim on a loopback port. The two sides are written independently (the host from the component's
// computed commands, ddsim from the HART command layouts), so a round trip checks both.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "ddsim_support.h"
#include "wire/HartIp.h"
#include "wire/HartLink.h"

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::hart;
using ddsim_support::Simulator;

// Passes the frames on and keeps each request with its reply.
class Recording final : public Transport {
public:
    explicit Recording(std::unique_ptr<Transport> inner) : inner_(std::move(inner)) {}
    Bytes exchange(const Bytes& request) override {
        Bytes reply = inner_->exchange(request);
        frames.emplace_back(request, reply);
        return reply;
    }
    std::vector<std::pair<Bytes, Bytes>> frames;

private:
    std::unique_ptr<Transport> inner_;
};

// The data of a long frame (delimiter, five address bytes, command, byte count, data, checksum);
// for a reply the two status bytes come first.
Bytes dataOf(const Bytes& frame) { return Bytes(frame.begin() + 8, frame.end() - 1); }

class DeviceOverHartIp : public testing_support::HostFixture {
protected:
    void connect(std::vector<std::string> options = {}) {
        sim = std::make_unique<Simulator>(std::move(options));
        auto recording = std::make_unique<Recording>(std::make_unique<HartIpClient>(parseHartIpUrl(sim->url())));
        wire = recording.get();
        link = std::make_shared<DeviceLink>(host, std::move(recording));
    }

    static bool same(const Variant& a, const Variant& b) { return a.type() == b.type() && a == b; }

    void expectValue(const std::string& variable, const Variant& expected) {
        const Variant got = host.value(variable);
        EXPECT_TRUE(same(got, expected)) << variable << " holds " << Variant::typeName(got.type()) << " "
                                         << (got.type() == platform::VarType::Bstr ? got.text() : std::to_string(got.number()));
    }

    std::unique_ptr<Simulator> sim;
    Recording* wire = nullptr;
    std::shared_ptr<DeviceLink> link;
};

using Values = std::vector<std::pair<std::string, Variant>>;

// One command's round trip: the values the host holds before it is sent, then what the host holds
// after its reply, and after the read command `readBack` (0: none) once those values were cleared.
struct RoundTrip {
    Int16 command;
    Values before;
    Values after;
    Int16 readBack = 0;
};

const Variant i2(int v) { return Variant(static_cast<Int16>(v)); }
const Variant i4(int v) { return Variant(static_cast<Int32>(v)); }
const Variant r8(double v) { return Variant(v); }
const Variant text(const char* v) { return Variant(std::string(v)); }

// The reads answer from ddsim's factory state; every write is read back.
const RoundTrip roundTrips[] = {
    {0, {}, {{"manufacturer_id", i2(17)}, {"device_type", i2(12)}, {"request_preambles", i2(5)},
             {"universal_revision", i2(5)}, {"transmitter_revision", i2(2)}, {"software_revision", i2(3)},
             {"hardware_revision", i2(1)}, {"physical_signaling_code", i2(0)}, {"device_flags", i2(0)},
             {"device_id", i4(123456)}}},
    {1, {}, {{"calibration_unit", i2(45)}, {"measured_parameter", r8(2.75)}}},
    {2, {}, {{"output_current", r8(12)}, {"percent_range", r8(50)}}},
    {3, {}, {{"output_current", r8(12)}, {"calibration_unit", i2(45)}, {"measured_parameter", r8(2.75)}}},
    {6, {{"polling_address", i2(4)}}, {{"polling_address", i2(4)}}},
    {11, {{"tag", text("LT-101")}}, {{"manufacturer_id", i2(17)}, {"device_type", i2(12)}, {"device_id", i4(123456)}}},
    {12, {}, {{"message", text("SONDREL II SIMULATED DEVICE")}}},
    {13, {}, {{"tag", text("LT-101")}, {"descriptor", text("RADAR LEVEL")}, {"date", text("01.06.2024")}}},
    {14, {}, {{"sensor_serial_number", i4(654321)}, {"displayed_unit", i2(45)}, {"sensor_upper_limit", r8(20)},
              {"sensor_lower_limit", r8(0)}, {"sensor_minimum_span", r8(0.5)}}},
    {15, {}, {{"alarm_selection_code_1", i2(0)}, {"output_transfer_function", i2(0)}, {"displayed_unit", i2(45)},
              {"dummy_float", r8(0)}, {"level_damping", r8(5)}, {"write_protect", i2(0)},
              {"private_label_distributor", i2(17)}}},
    {16, {}, {{"final_assembly_number", i4(100200)}}},
    {17, {{"message", text("LEVEL TRANSMITTER ON TANK 7")}}, {{"message", text("LEVEL TRANSMITTER ON TANK 7")}}, 12},
    {18, {{"tag", text("LT-7")}, {"descriptor", text("SILO 3")}, {"date", text("24.12.2026")}},
     {{"tag", text("LT-7")}, {"descriptor", text("SILO 3")}, {"date", text("24.12.2026")}}, 13},
    {19, {{"final_assembly_number", i4(424242)}}, {{"final_assembly_number", i4(424242)}}, 16},
    {34, {{"level_damping", r8(7.5)}}, {{"level_damping", r8(7.5)}}, 15},
    {38, {}, {}},
    {40, {{"output_current", r8(4)}}, {{"output_current", r8(4)}}},
    {42, {}, {}},
    {44, {{"calibration_unit", i2(44)}}, {{"calibration_unit", i2(44)}}, 1},
    {48, {}, {{"xmtr_specific_status_0", i2(0)}, {"xmtr_specific_status_5", i2(0)}}},
    {59, {{"response_preambles", i2(7)}}, {{"response_preambles", i2(7)}}},
    {108, {{"burst_command_number", i2(3)}}, {{"burst_command_number", i2(3)}}},
    {109, {{"burst_mode_select", i2(1)}}, {{"burst_mode_select", i2(1)}}},
    {142, {{"format_table_index", i2(5)}}, {{"format_table_index", i2(5)}, {"format", i2(2)}}},
    {144, {{"variable_array_index", i2(113)}}, {{"variable_array_index", i2(113)}, {"dist_unit", i2(45)}, {"z_distance", r8(0.25)}}},
    {145, {{"variable_array_index", i2(113)}, {"dist_unit", i2(44)}, {"z_distance", r8(1.5)}},
     {{"variable_array_index", i2(113)}, {"dist_unit", i2(44)}, {"z_distance", r8(1.5)}}, 144},
};

TEST_F(DeviceOverHartIp, EveryCommandMakesItsRoundTrip) {
    std::vector<Int16> covered;
    for (const RoundTrip& trip : roundTrips) {
        SCOPED_TRACE("command " + std::to_string(trip.command));
        connect();  // a fresh device for every command
        for (const auto& [name, value] : trip.before) host.setValue(name, value);
        const Exchange e = link->send(trip.command);
        EXPECT_EQ(e.command, trip.command);
        EXPECT_EQ(e.responseCode, 0);
        for (const auto& [name, value] : trip.after) expectValue(name, value);
        if (trip.readBack != 0) {
            for (const auto& [name, value] : trip.after) {
                if (name != "variable_array_index") host.setValue(name, Variant());
            }
            EXPECT_EQ(link->send(trip.readBack).responseCode, 0);
            for (const auto& [name, value] : trip.after) expectValue(name, value);
        }
        covered.push_back(trip.command);
    }
    // Every command of the device, none twice.
    std::vector<Int16> numbers;
    for (const auto& [number, name] : host.state().commandsByNumber()) numbers.push_back(static_cast<Int16>(number));
    EXPECT_EQ(covered, numbers);
}

TEST_F(DeviceOverHartIp, Command38ClearsTheConfigurationChangedBitThatAWriteSet) {
    connect();
    host.setValue("level_damping", r8(2));
    EXPECT_EQ(link->send(34).deviceStatus & 0x40, 0x40);
    EXPECT_EQ(link->send(38).deviceStatus & 0x40, 0);
    EXPECT_EQ(link->send(1).deviceStatus & 0x40, 0);
}

// Hardware revision (bits 7-3) and physical signaling code (bits 2-0) share one byte of command 0.
TEST_F(DeviceOverHartIp, HardwareRevisionAndPhysicalSignalingShareOneByte) {
    connect();
    link->identify();
    ASSERT_EQ(wire->frames.size(), 1u);
    const Bytes& reply = wire->frames[0].second;  // a short frame: one address byte
    const Bytes data(reply.begin() + 4, reply.end() - 1);
    ASSERT_EQ(data.size(), 14u);  // the two status bytes and twelve of data
    const std::uint8_t shared = data[2 + 7];
    EXPECT_EQ(shared, 0x08);  // ddsim: hardware revision 1, Bell 202 current
    expectValue("hardware_revision", i2(shared >> 3));
    expectValue("physical_signaling_code", i2(shared & 0x07));
    expectValue("device_flags", i2(data[2 + 8]));  // the byte after it is the next item's own
}

TEST_F(DeviceOverHartIp, AFullEightCharacterTagInPackedAscii) {
    connect();
    link->send(13);  // the device's descriptor and date, sent along with the tag
    host.setValue("tag", text("FT-2024A"));
    EXPECT_EQ(link->send(18).responseCode, 0);
    // F T - 2 / 0 2 4 A as four 6-bit codes in three bytes each.
    const Bytes sent = dataOf(wire->frames.back().first);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 6), (Bytes{0x19, 0x4B, 0x72, 0xC3, 0x2D, 0x01}));

    host.setValue("tag", Variant());
    EXPECT_EQ(link->send(13).responseCode, 0);
    expectValue("tag", text("FT-2024A"));
    const Bytes replied = dataOf(wire->frames.back().second);
    EXPECT_EQ(Bytes(replied.begin() + 2, replied.begin() + 8), (Bytes{0x19, 0x4B, 0x72, 0xC3, 0x2D, 0x01}));
}

TEST_F(DeviceOverHartIp, ThePostEditWriteOfZDistanceIsStoredAtMatrixPosition113) {
    connect();
    host.connect(link);
    host.setValue("dist_unit", i2(45));
    host.setValue("z_distance", r8(4.25));
    host.runMethod("post_edit_V7H1");
    ASSERT_EQ(host.sends().size(), 1u);
    EXPECT_EQ(host.sends()[0].command, 145);
    EXPECT_EQ(host.sends()[0].response, 0);
    EXPECT_EQ(dataOf(wire->frames.back().first)[0], 113);

    // Another position keeps its value; position 113 gives back what the method wrote.
    host.setValue("z_distance", Variant());
    host.setValue("variable_array_index", i2(114));
    EXPECT_EQ(link->send(144).responseCode, 0);
    expectValue("z_distance", Variant());
    expectValue("type_of_antenna", r8(0.4f));  // a float on the wire
    host.setValue("variable_array_index", i2(113));
    EXPECT_EQ(link->send(144).responseCode, 0);
    expectValue("z_distance", r8(4.25));
    expectValue("dist_unit", i2(45));
}

TEST_F(DeviceOverHartIp, ForcedResponseCodesReachTheLogAndTheMethodRun) {
    connect({"--code", "145=16", "--code", "1=6", "--code", "34=8"});
    EXPECT_EQ(link->send(1).responseCode, 6);
    host.setValue("level_damping", r8(9));
    EXPECT_EQ(link->send(34).responseCode, 8);
    expectValue("level_damping", r8(9));  // a warning keeps the data

    host.connect(link);
    host.setValue("dist_unit", i2(45));
    host.setValue("z_distance", r8(4.25));
    host.runMethod("post_edit_V7H1");
    ASSERT_EQ(host.sends().size(), 1u);
    EXPECT_EQ(host.sends()[0].response, 16);

    std::vector<std::pair<Int16, Int32>> logged;
    for (const Exchange& e : link->log()) logged.emplace_back(e.command, e.responseCode);
    EXPECT_EQ(logged, (std::vector<std::pair<Int16, Int32>>{{0, 0}, {1, 6}, {34, 8}, {145, 16}}));
}

}  // namespace
