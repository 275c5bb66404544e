// The recent devices: newest first, each line and address once, the newest few kept, and a
// damaged list said so when read and replaced when a device is remembered.
#include <gtest/gtest.h>

#include "session/RecentDevices.h"
#include "shell_support.h"

namespace {

using session::RecentDevice;

// Only url, address and time vary; the tag is empty and the identity is always {0x11, 0x0C, 2},
// which the identity check below relies on.
RecentDevice at(const std::string& url, std::uint8_t address, const std::string& time) {
    return {url, address, std::nullopt, {0x11, 0x0C, 2}, time};
}

// url#address is the key a device is kept once by, so comparing these strings checks both order
// and uniqueness.
std::vector<std::string> urls(const std::vector<RecentDevice>& devices) {
    std::vector<std::string> out;
    for (const RecentDevice& d : devices) out.push_back(d.url + "#" + std::to_string(d.address));
    return out;
}

// Trace: t1 gives a#0; t2 puts b#0 in front; t3 puts a#1 in front; t4 moves a#0 to the front again
// with its tag and new time. The result is a#0, a#1, b#0.
TEST(RecentDevices, NewestFirstEachOnceAndTheNewestKept) {
    shell_support::TempDir scratch;
    const auto file = scratch / "state" / "recent-devices.json";
    EXPECT_TRUE(session::readRecentDevices(file).empty()) << "no file: no devices";
    session::rememberDevice(file, at("hart-ip://a:5094", 0, "t1"));
    session::rememberDevice(file, at("hart-ip://b:5094", 0, "t2"));
    session::rememberDevice(file, at("hart-ip://a:5094", 1, "t3"));
    RecentDevice tagged = at("hart-ip://a:5094", 0, "t4");
    tagged.tag = "LT-101";
    session::rememberDevice(file, tagged);
    const auto devices = session::readRecentDevices(file);
    EXPECT_EQ(urls(devices), (std::vector<std::string>{"hart-ip://a:5094#0", "hart-ip://a:5094#1", "hart-ip://b:5094#0"}));
    EXPECT_EQ(devices[0].tag, "LT-101");
    EXPECT_EQ(devices[0].time, "t4");
    EXPECT_EQ(devices[0].identity, (QBXHartComps::hart::DeviceIdentity{0x11, 0x0C, 2}));

    // Addresses 0 to 19 are remembered in turn, so only the newest kMostRecentDevices survive and
    // address 19 leads.
    for (int i = 0; i < 20; ++i) session::rememberDevice(file, at("serial:///dev/ttyUSB0", std::uint8_t(i), "t"));
    const auto many = session::readRecentDevices(file);
    ASSERT_EQ(many.size(), session::kMostRecentDevices);
    EXPECT_EQ(many.front().address, 19);
}

// The damaged texts are not JSON, a url that is a number, and a bare array; reading each must
// throw instead of returning an empty list.
TEST(RecentDevices, ADamagedListIsSaidSoAndReplaced) {
    shell_support::TempDir scratch;
    const auto file = scratch / "recent-devices.json";
    for (const std::string text : {"not json", R"({"devices": [{"url": 5}]})", "[]"}) {
        shell_support::writeText(file, text);
        EXPECT_THROW(session::readRecentDevices(file), std::runtime_error) << text;
    }
    // The file still holds "[]" here; remembering a device overwrites it, so only the new device
    // is read back.
    session::rememberDevice(file, at("hart-ip://a:5094", 0, "t1"));
    EXPECT_EQ(urls(session::readRecentDevices(file)), (std::vector<std::string>{"hart-ip://a:5094#0"}));
}

}  // namespace
