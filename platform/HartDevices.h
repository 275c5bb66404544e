#pragma once
// Where the registry records which component describes which HART device, as a host's library of
// device descriptions does: one key per device identity,
//   HARTDevice\MM-TT-RR   (manufacturer, device type, device revision; two hexadecimal digits each)
// whose default value is the ProgID of the component's KernelInformation class.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct HartDeviceKey {
    std::uint8_t manufacturer = 0, deviceType = 0, deviceRevision = 0;

    std::string key() const {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "HARTDevice\\%02X-%02X-%02X", manufacturer, deviceType, deviceRevision);
        return buffer;
    }

    // The identity a key names; nullopt for any other key.
    static std::optional<HartDeviceKey> parse(std::string_view key) {
        constexpr std::string_view prefix = "HARTDevice\\";
        if (!key.starts_with(prefix) || key.size() != prefix.size() + 8) return std::nullopt;
        key.remove_prefix(prefix.size());
        unsigned values[3];
        for (int i = 0; i < 3; ++i) {
            const std::string_view digits = key.substr(static_cast<std::size_t>(i) * 3, 2);
            if (i < 2 && key[static_cast<std::size_t>(i) * 3 + 2] != '-') return std::nullopt;
            values[i] = 0;
            for (char c : digits) {
                const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                if (v < 0) return std::nullopt;
                values[i] = values[i] * 16 + static_cast<unsigned>(v);
            }
        }
        return HartDeviceKey{static_cast<std::uint8_t>(values[0]), static_cast<std::uint8_t>(values[1]),
                             static_cast<std::uint8_t>(values[2])};
    }
};

}  // namespace platform
