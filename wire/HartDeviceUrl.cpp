// The transports by URL scheme, registered here and nowhere else: each scheme's parser takes its
// own options.
#include "wire/HartDeviceUrl.h"

#include <stdexcept>

namespace QBXHartComps::hart {

namespace {

struct Scheme {
    std::string_view prefix;
    DeviceUrl (*parse)(std::string_view url);
};

DeviceUrl hartIp(std::string_view url) { return DeviceUrl{parseHartIpUrl(url)}; }
DeviceUrl serial(std::string_view url) { return DeviceUrl{parseSerialUrl(url)}; }

constexpr Scheme schemes[] = {
    {"hart-ip://", hartIp}, {"hart-ip+udp://", hartIp}, {"hart-ips://", hartIp}, {"hart-ips+udp://", hartIp},
    {"serial:", serial},
};

}  // namespace

std::string DeviceUrl::text() const {
    if (const SerialEndpoint* port = serial()) return port->text();
    return std::get<HartIpEndpoint>(where).url();
}

DeviceUrl parseDeviceUrl(std::string_view url) {
    for (const Scheme& scheme : schemes)
        if (url.starts_with(scheme.prefix)) return scheme.parse(url);
    std::string known;
    for (const Scheme& scheme : schemes) known += (known.empty() ? "" : ", ") + std::string(scheme.prefix);
    throw std::invalid_argument("bad device address \"" + std::string(url) + "\": no transport for its scheme (known: " +
                                known + ")");
}

std::unique_ptr<Transport> openTransport(const DeviceUrl& url, const HartIpTimeouts& timeouts) {
    if (const SerialEndpoint* port = url.serial()) return std::make_unique<SerialTransport>(*port, timeouts.reply);
    return std::make_unique<HartIpClient>(std::get<HartIpEndpoint>(url.where), timeouts);
}

}  // namespace QBXHartComps::hart
