#pragma once
// The devices a host connected to, newest first, so that a front end offers them again: kept in
// the user's state folder (recent-devices.json), at most kMostRecentDevices.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "wire/HartIdentity.h"

namespace session {

inline constexpr std::size_t kMostRecentDevices = 10;

struct RecentDevice {
    std::string url;              // the line, as a device URL
    std::uint8_t address = 0;     // the polling address on it
    std::optional<std::string> tag;
    QBXHartComps::hart::DeviceIdentity identity;
    std::string time;             // when it was connected, ISO 8601 UTC
};

nlohmann::json recentDeviceJson(const RecentDevice& device);

// The file in the state folder; nullopt when there is no state folder.
std::optional<std::filesystem::path> recentDevicesFile();

// The devices in `file`, newest first; none when there is no such file. Throws
// std::runtime_error naming the file when it cannot be read or is no list of devices.
std::vector<RecentDevice> readRecentDevices(const std::filesystem::path& file);

// `device` first in `file`, an older entry for the same url and address dropped, the newest
// kMostRecentDevices kept; the state folder made when missing. A file that cannot be read is
// started afresh. Throws std::runtime_error when the file cannot be written.
void rememberDevice(const std::filesystem::path& file, const RecentDevice& device);

}  // namespace session
