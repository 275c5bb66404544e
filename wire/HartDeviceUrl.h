#pragma once
// Where a device is reached, as a URL names it: a HART-IP server (hart-ip://HOST:PORT) or a HART
// modem on a serial port (serial:///dev/ttyUSB0?...), and the transport that reaches it.
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "wire/HartIp.h"
#include "wire/HartSerial.h"

namespace QBXHartComps::hart {

struct DeviceUrl {
    std::variant<HartIpEndpoint, SerialEndpoint> where;

    const SerialEndpoint* serial() const { return std::get_if<SerialEndpoint>(&where); }
    std::string text() const;  // the URL again
};

// Throws std::invalid_argument saying what is wrong.
DeviceUrl parseDeviceUrl(std::string_view url);

// Connects to the device: a HART-IP session, or the serial port opened and set up. The reply
// timeout of `timeouts` serves both. Throws TransportError.
std::unique_ptr<Transport> openTransport(const DeviceUrl& url, const HartIpTimeouts& timeouts);

}  // namespace QBXHartComps::hart
