/*
 * Maps between a component's ProgID and the HART device identity that it is registered for. Each
 * registry key that HartDeviceKey parses holds that component's ProgID in its default, empty-named
 * value.
 */
#include "tools/ddhost/DeviceRegistry.h"

#include "platform/HartDevices.h"

namespace ddhost {

using QBXHartComps::hart::DeviceIdentity;

// A linear search that returns the first parseable key whose default value equals progId, so when
// several keys name the same ProgID, the map's order decides.
std::optional<DeviceIdentity> registeredDevice(const platform::Registry::Keys& keys, const std::string& progId) {
    for (const auto& [key, values] : keys) {
        auto device = platform::HartDeviceKey::parse(key);
        auto named = values.find("");
        if (device && named != values.end() && named->second == progId)
            return DeviceIdentity{device->manufacturer, device->deviceType, device->deviceRevision};
    }
    return std::nullopt;
}

std::optional<std::string> componentFor(const platform::Registry::Keys& keys, const DeviceIdentity& identity) {
    // A direct lookup of the key built from the three identity numbers; a key without a default
    // value counts as unregistered.
    auto entry = keys.find(platform::HartDeviceKey{identity.manufacturer, identity.deviceType, identity.deviceRevision}.key());
    if (entry == keys.end() || !entry->second.contains("")) return std::nullopt;
    return entry->second.at("");
}

}  // namespace ddhost
