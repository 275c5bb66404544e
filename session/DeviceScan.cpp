/*
 * Scans a line for devices and turns each device it finds into JSON for a front end. scanTimeouts
 * picks the reply wait by line kind. scanLine opens a transport just for one scan. foundDeviceJson
 * builds URLs from the line with its sub-device choice cleared, and asks the optional ComponentFor
 * callback which component describes each identity.
 */
#include "session/DeviceScan.h"

#include <cstdio>

#include "wire/HartLineTime.h"

namespace session {

namespace hart = QBXHartComps::hart;
using nlohmann::json;

namespace {

constexpr std::chrono::milliseconds hartIpScanReply{100};
// The slave timeout plus the inter-character timeout, rounded up to whole milliseconds.
constexpr auto loopScanReply = std::chrono::ceil<std::chrono::milliseconds>(hart::slaveTimeout + hart::interCharacterTimeout);

json orNull(const std::optional<std::string>& text) { return text ? json(*text) : json(); }

}  // namespace

hart::HartIpTimeouts scanTimeouts(const hart::DeviceUrl& line, hart::HartIpTimeouts timeouts) {
    // Only the reply timeout is replaced; every other field of `timeouts` is kept.
    timeouts.reply = line.serial() ? loopScanReply : hartIpScanReply;
    return timeouts;
}

std::vector<hart::PolledDevice> scanLine(const hart::DeviceUrl& line, const hart::HartIpTimeouts& timeouts,
                                         hart::AddressRange range, const hart::ProgressCallback& progress) {
    // The transport belongs to this call and is destroyed when scan returns or throws.
    std::unique_ptr<hart::Transport> transport = hart::openTransport(line, timeouts);
    return hart::scan(*transport, range, progress);
}

std::string deviceIdText(std::uint32_t deviceId) {
    char id[16];
    // At least six hex digits, with more for larger IDs. For example, 123456 gives "0x01E240".
    // Sixteen bytes hold any 32-bit ID.
    std::snprintf(id, sizeof id, "0x%06X", deviceId);
    return id;
}

json identityJson(const hart::DeviceIdentity& identity) {
    return {{"manufacturer", identity.manufacturer},
            {"deviceType", identity.deviceType},
            {"deviceRevision", identity.deviceRevision}};
}

hart::DeviceIdentity identityFromJson(const json& identity) {
    return {identity.at("manufacturer").get<std::uint8_t>(), identity.at("deviceType").get<std::uint8_t>(),
            identity.at("deviceRevision").get<std::uint8_t>()};
}

json foundDeviceJson(const hart::DeviceUrl& line, const hart::PolledDevice& device, const ComponentFor& componentFor,
                     const std::optional<hart::DeviceIdentity>& described) {
    auto component = [&](const hart::DeviceIdentity& identity) {
        // With no callback set, each "component" is null.
        return componentFor ? orNull(componentFor(identity)) : json();
    };
    hart::DeviceUrl top = line;
    // Clears any sub-device choice in `line`, so "url" names the polled device itself.
    top.sub.reset();
    // An identity equal to a default-constructed one counts as not identified. "identity" and
    // "component" are then null, and "described" is false.
    const bool identified = device.identity != hart::DeviceIdentity{};
    json out = {{"pollingAddress", device.pollingAddress},
                {"tag", orNull(device.tag)},
                {"identity", identified ? identityJson(device.identity) : json()},
                {"deviceId", deviceIdText(device.deviceId)},
                {"universalRevision", device.universalRevision},
                {"component", identified ? component(device.identity) : json()},
                {"described", identified && device.identity == described},
                {"url", top.text()},
                {"address", device.pollingAddress}};
    // Without sub-devices the key is left out entirely, which differs from a present but empty
    // list.
    if (!device.subDevices) return out;
    json subs = json::array();
    for (const hart::SubDevice& sub : *device.subDevices) {
        hart::DeviceUrl behind = top;
        // Each sub-device is reached by its index behind the same top URL, and its "address" stays
        // the parent's polling address.
        behind.sub = hart::SubDeviceChoice{hart::SubDeviceChoice::By::Index, sub.index, {}};
        subs.push_back({{"index", sub.index},
                        {"card", sub.card},
                        {"channel", sub.channel},
                        {"tag", sub.tag},
                        {"identity", identityJson(sub.identity)},
                        {"deviceId", deviceIdText(sub.deviceId)},
                        {"universalRevision", sub.universalRevision},
                        {"component", component(sub.identity)},
                        {"described", sub.identity == described},
                        {"url", behind.text()},
                        {"address", device.pollingAddress}});
    }
    out["subDevices"] = std::move(subs);
    return out;
}

}  // namespace session
