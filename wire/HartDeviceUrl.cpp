// The transports by URL scheme, registered here and nowhere else: each scheme's parser takes its
// own options.
#include "wire/HartDeviceUrl.h"

#include <stdexcept>

namespace QBXHartComps::hart {

namespace {

// A URL prefix and the parser that takes whole URLs starting with it; no prefix in the table
// begins another, so the order in which parseDeviceUrl tries them decides nothing.
struct Scheme {
    std::string_view prefix;
    DeviceUrl (*parse)(std::string_view url);
};

// Takes the sub-device options (sub, sub-id, sub-tag) off a HART-IP URL's query, so that the
// scheme's own parser sees only its own options.
DeviceUrl hartIp(std::string_view url) {
    // Without a '?' the find gives npos, the substr keeps the whole URL and the query stays empty.
    const std::size_t question = url.find('?');
    std::string serverUrl(url.substr(0, question));
    std::string_view query = question == std::string_view::npos ? std::string_view() : url.substr(question + 1);
    std::optional<SubDeviceChoice> sub;
    char separator = '?';
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        const std::optional<SubDeviceChoice> choice =
            eq == std::string_view::npos ? std::nullopt : parseSubDeviceOption(pair.substr(0, eq), pair.substr(eq + 1));
        if (!choice) {
            serverUrl += separator + std::string(pair);
            separator = '&';
            continue;
        }
        // A second sub-device option throws whatever its name or value, so only one way of
        // choosing is ever kept.
        if (sub) throw std::invalid_argument("one of sub, sub-id and sub-tag, once");
        sub = choice;
    }
    return DeviceUrl{parseHartIpUrl(serverUrl), sub};
}
// Serial URLs carry no sub-device; parseSerialUrl sees the whole URL, query included.
DeviceUrl serial(std::string_view url) { return DeviceUrl{parseSerialUrl(url), std::nullopt}; }

constexpr Scheme schemes[] = {
    {"hart-ip://", hartIp}, {"hart-ip+udp://", hartIp}, {"hart-ips://", hartIp}, {"hart-ips+udp://", hartIp},
    {"serial:", serial},
};

}  // namespace

// The sub-device option is appended after any options the server URL keeps, with '&' when it
// already has a query, so it may come back in another place than it was written.
std::string DeviceUrl::text() const {
    if (const SerialEndpoint* port = serial()) return port->text();
    const std::string server = std::get<HartIpEndpoint>(where).url();
    if (!sub) return server;
    return server + (server.find('?') == std::string::npos ? "?" : "&") + sub->text();
}

DeviceUrl parseDeviceUrl(std::string_view url) {
    for (const Scheme& scheme : schemes)
        if (url.starts_with(scheme.prefix)) return scheme.parse(url);
    // The error lists every known prefix, comma-separated, in table order.
    std::string known;
    for (const Scheme& scheme : schemes) known += (known.empty() ? "" : ", ") + std::string(scheme.prefix);
    throw std::invalid_argument("bad device address \"" + std::string(url) + "\": no transport for its scheme (known: " +
                                known + ")");
}

// A serial port uses only the reply timeout; with a sub-device the HART-IP session is handed to
// the gateway, and the transport returned reaches the sub-device that gateway finds.
std::unique_ptr<Transport> openTransport(const DeviceUrl& url, const HartIpTimeouts& timeouts) {
    if (const SerialEndpoint* port = url.serial()) return std::make_unique<SerialTransport>(*port, timeouts.reply);
    auto session = std::make_unique<HartIpClient>(std::get<HartIpEndpoint>(url.where), timeouts);
    if (!url.sub) return session;
    std::shared_ptr<Gateway> gateway = Gateway::open(std::move(session));
    return gateway->transportTo(gateway->find(*url.sub));
}

}  // namespace QBXHartComps::hart
