#pragma once
// Where a device is reached, as a URL names it: a HART-IP server (hart-ip://, hart-ip+udp://,
// hart-ips://) or a HART modem on a serial port (serial:///dev/ttyUSB0?...), perhaps a sub-device
// behind an I/O system there (hart-ip://HOST:PORT?sub=N), and the transport that reaches it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "wire/HartGateway.h"
#include "wire/HartIp.h"
#include "wire/HartSerial.h"

namespace QBXHartComps::hart {

struct DeviceUrl {
    std::variant<HartIpEndpoint, SerialEndpoint> where;
    // A sub-device behind the I/O system there (`?sub=N`, `?sub-id=HEX`, `?sub-tag=TAG`).
    std::optional<SubDeviceChoice> sub;

    const SerialEndpoint* serial() const { return std::get_if<SerialEndpoint>(&where); }
    std::string text() const;  // the URL again
};

// Throws std::invalid_argument saying what is wrong.
DeviceUrl parseDeviceUrl(std::string_view url);

// Connects to the device: a HART-IP session, or the serial port opened and set up; for a
// sub-device, to the I/O system, whose sub-devices are read first, and the transport passes
// each request through it. The reply timeout of `timeouts` serves both. Throws TransportError.
std::unique_ptr<Transport> openTransport(const DeviceUrl& url, const HartIpTimeouts& timeouts);

}  // namespace QBXHartComps::hart
