#pragma once
// Who a HART device is, as command 0 tells it: manufacturer, device type and device revision.
// Command numbers from 128 up mean something else on every device type, so a host talks to a
// device only when this identity is the one its device description describes.
#include <cstdint>
#include <cstdio>
#include <string>

namespace QBXHartComps::hart {

struct DeviceIdentity {
    std::uint8_t manufacturer = 0;    // command 0, byte 1 (the high byte of an expanded device type)
    std::uint8_t deviceType = 0;      // command 0, byte 2
    std::uint8_t deviceRevision = 0;  // command 0, byte 5

    bool operator==(const DeviceIdentity&) const = default;

    // "manufacturer 0x11, device type 0x0C, device revision 2"
    std::string text() const {
        char buffer[80];
        std::snprintf(buffer, sizeof buffer, "manufacturer 0x%02X, device type 0x%02X, device revision %u", manufacturer,
                      deviceType, static_cast<unsigned>(deviceRevision));
        return buffer;
    }
};

}  // namespace QBXHartComps::hart
