/*
 * Keeps a JSON file of recently used devices, newest first. Each entry holds a URL, a polling
 * address, an optional tag, an identity and a time string. rememberDevice reads the list and puts
 * the new device in front. It then drops any older entry with the same URL and address, caps the
 * list at kMostRecentDevices and replaces the file. readRecentDevices turns a missing file into an
 * empty list and a damaged one into a runtime_error.
 */
#include "session/RecentDevices.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "session/DeviceScan.h"
#include "session/FileReplace.h"
#include "session/StateFolder.h"
#include "session/TextEscape.h"

namespace session {

using nlohmann::json;

json recentDeviceJson(const RecentDevice& device) {
    // An absent tag is written as null, which readRecentDevices reads back as no tag.
    return {{"url", device.url},
            {"address", device.address},
            {"tag", device.tag ? json(*device.tag) : json()},
            {"identity", identityJson(device.identity)},
            {"time", device.time}};
}

std::optional<std::filesystem::path> recentDevicesFile() {
    auto folder = stateFolder();
    if (!folder) return std::nullopt;
    return *folder / "recent-devices.json";
}

std::vector<RecentDevice> readRecentDevices(const std::filesystem::path& file) {
    std::error_code missing;
    // The error_code form makes an inaccessible path count as missing instead of throwing.
    if (!std::filesystem::exists(file, missing)) return {};
    const std::string name = escapeControls(file.string());
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) throw std::runtime_error(name + ": cannot be read");
    std::vector<RecentDevice> out;
    try {
        const json list = json::parse(text.str());
        for (const json& e : list.at("devices")) {
            RecentDevice device;
            device.url = e.at("url").get<std::string>();
            device.address = e.at("address").get<std::uint8_t>();
            if (!e.at("tag").is_null()) device.tag = e.at("tag").get<std::string>();
            device.identity = identityFromJson(e.at("identity"));
            device.time = e.at("time").get<std::string>();
            out.push_back(std::move(device));
        }
    } catch (const json::exception& e) {
        // Any JSON error, including a missing key or a wrong type, becomes a runtime_error that
        // names the file.
        throw std::runtime_error(name + ": not a list of recent devices: " + escapeControls(e.what()));
    }
    return out;
}

void rememberDevice(const std::filesystem::path& file, const RecentDevice& device) {
    std::vector<RecentDevice> known;
    try {
        known = readRecentDevices(file);
    } catch (const std::runtime_error&) {
        // Only a convenience: a damaged list is replaced by the new one.
    }
    json devices = json::array({recentDeviceJson(device)});
    for (const RecentDevice& d : known) {
        // The new device counts toward the cap, so at most kMostRecentDevices - 1 older entries
        // follow it.
        if (devices.size() == kMostRecentDevices) break;
        if (d.url != device.url || d.address != device.address) devices.push_back(recentDeviceJson(d));
    }
    std::error_code made;
    // A failure to create the folder is not reported here.
    std::filesystem::create_directories(file.parent_path(), made);
    replaceFile(file, json{{"devices", std::move(devices)}}.dump(2) + "\n");
}

}  // namespace session
