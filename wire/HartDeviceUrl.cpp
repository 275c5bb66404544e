// The transports by URL scheme.
#include "wire/HartDeviceUrl.h"

#include <stdexcept>

namespace QBXHartComps::hart {

std::string DeviceUrl::text() const {
    if (const SerialEndpoint* port = serial()) return port->text();
    return "hart-ip://" + std::get<HartIpEndpoint>(where).text();
}

DeviceUrl parseDeviceUrl(std::string_view url) {
    if (url.starts_with("serial:")) return DeviceUrl{parseSerialUrl(url)};
    return DeviceUrl{parseHartIpUrl(url)};
}

std::unique_ptr<Transport> openTransport(const DeviceUrl& url, const HartIpTimeouts& timeouts) {
    if (const SerialEndpoint* port = url.serial()) return std::make_unique<SerialTransport>(*port, timeouts.reply);
    return std::make_unique<HartIpClient>(std::get<HartIpEndpoint>(url.where), timeouts);
}

}  // namespace QBXHartComps::hart
