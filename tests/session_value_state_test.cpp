// What the host knows about each value besides the value: source, quality, time.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "session/ValueState.h"

namespace {

using session::Clock;
using session::Quality;
using session::Source;
using session::ValueStore;

Clock::time_point at(std::int64_t millisecondsSinceEpoch) {
    return Clock::time_point(std::chrono::milliseconds(millisecondsSinceEpoch));
}

TEST(ValueState, TimesAreUtcWithMilliseconds) {
    EXPECT_EQ(session::isoTime(at(1797174245123)), "2026-12-13T15:04:05.123Z");
    EXPECT_EQ(session::isoTime(at(0)), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(session::clockTime(at(1797174245123)).size(), 8u);
}

// Each way a value comes to the host, and what a lost link, a failed read and an action do to it.
TEST(ValueState, SourceQualityAndTimeFollowWhatHappenedToTheValue) {
    ValueStore store;
    EXPECT_EQ(store.state("z_distance").source, Source::Default);
    EXPECT_FALSE(store.state("z_distance").time);
    EXPECT_TRUE(store.state("z_distance").doubtful()) << "a default is not the device's value";

    store.read({"z_distance", "dist_unit"}, at(1000));
    store.written({"level_damping"}, at(2000));
    store.fromDataset({"tag"});
    store.edited("message");
    EXPECT_EQ(store.state("z_distance").source, Source::Device);
    EXPECT_EQ(store.state("z_distance").time, at(1000));
    EXPECT_FALSE(store.state("z_distance").doubtful());
    EXPECT_EQ(store.state("level_damping").source, Source::Write);
    EXPECT_TRUE(store.state("tag").doubtful());

    // Only what came from the device can be out of date with it; the time stays that of the read.
    store.allStale();
    for (const char* name : {"z_distance", "dist_unit", "level_damping"}) EXPECT_EQ(store.state(name).quality, Quality::Stale) << name;
    EXPECT_EQ(store.state("z_distance").time, at(1000));
    EXPECT_EQ(store.state("tag").quality, Quality::Good);
    EXPECT_EQ(store.state("message").quality, Quality::Good);

    store.bad({"dist_unit"});
    store.read({"z_distance"}, at(3000));
    EXPECT_EQ(store.notCurrent(), (std::vector<std::string>{"dist_unit", "level_damping"}));
    EXPECT_EQ(store.state("dist_unit").quality, Quality::Bad);
    EXPECT_EQ(store.state("z_distance").quality, Quality::Good);
    EXPECT_EQ(store.state("z_distance").time, at(3000));
}

class ValueStateHost : public testing_support::HostFixture {};

// A write command's reply confirms what it wrote; any other reply is a read.
TEST_F(ValueStateHost, ExchangesRecordAWriteCommandsValuesAsWritten) {
    host.compute("write_unit_parameter");
    host.compute("read_dynamic_variables_and_pv_current");
    QBXHartComps::hart::Exchange write, read;
    write.command = 145;
    write.name = "write_unit_parameter";
    write.updated = {"z_distance"};
    read.command = 3;
    read.name = "read_dynamic_variables_and_pv_current";
    read.updated = {"measured_parameter"};
    ValueStore store;
    store.record(host, {write, read}, at(5000));
    EXPECT_EQ(store.state("z_distance").source, Source::Write);
    EXPECT_EQ(store.state("measured_parameter").source, Source::Device);
    EXPECT_EQ(store.state("measured_parameter").time, at(5000));

    const nlohmann::json json = session::valueStateJson(platform::Variant(2.75), store.state("measured_parameter"));
    EXPECT_EQ(json, nlohmann::json::parse(R"({"value":2.75,"source":"device","quality":"good","time":"1970-01-01T00:00:05.000Z"})"));
    EXPECT_EQ(session::valueStateJson(platform::Variant(), store.state("tag"))["time"], nullptr);
}

}  // namespace

namespace {

// While the status byte says the device has failed or the PV is outside its limits, the PV is bad
// however fresh its read; other values stay good.
TEST_F(ValueStateHost, ThePrimaryVariableIsBadWhileTheStatusByteDoubtsIt) {
    for (std::uint8_t status : {std::uint8_t{0x80}, std::uint8_t{0x01}}) {
        QBXHartComps::hart::Exchange read;
        read.command = 3;
        read.name = "read_dynamic_variables_and_pv_current";
        read.updated = {"measured_parameter", "output_current"};
        read.deviceStatus = status;
        ValueStore store;
        store.record(host, {read});
        EXPECT_EQ(store.state("measured_parameter").quality, Quality::Bad) << int(status);
        EXPECT_EQ(store.state("output_current").quality, Quality::Good) << int(status);
        read.deviceStatus = 0;
        store.record(host, {read});
        EXPECT_EQ(store.state("measured_parameter").quality, Quality::Good) << int(status);
    }
}

}  // namespace
