// The transports by URL scheme.
#include "hostlib/HartDeviceUrl.h"

#include <stdexcept>

namespace QBXHartComps::hart {

// Turns a device address string into a DeviceUrl and back, and opens the matching transport for
// it. Addresses starting with serial: go to the serial parser; all others go to the HART-IP
// parser, which also reads at most one sub-device option from the query after '?'. openTransport
// builds one of three transports: a serial transport, a plain HART-IP session, or, when a
// sub-device is chosen, a Gateway that owns the session and gives a transport to that device.
std::string DeviceUrl::text() const {
    if (const SerialEndpoint* port = serial()) return port->text();
    // The HART-IP form adds "?" and the sub-device text only when a choice is set.
    return "hart-ip://" + std::get<HartIpEndpoint>(where).text() + (sub ? "?" + sub->text() : "");
}

DeviceUrl parseDeviceUrl(std::string_view url) {
    // Serial addresses take no query: the whole string goes to parseSerialUrl and sub stays empty.
    if (url.starts_with("serial:")) return DeviceUrl{parseSerialUrl(url), std::nullopt};
    // The sub-device options; the server's address before them.
    const std::size_t question = url.find('?');
    // With no '?', find gives npos, substr keeps the whole string, the query stays empty and the
    // loop does not run.
    DeviceUrl parsed{parseHartIpUrl(url.substr(0, question)), std::nullopt};
    std::string_view query = question == std::string_view::npos ? std::string_view() : url.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // Each pass takes one &-separated pair off the front; "sub-id=5&" leaves an empty query
        // after its first pair, so a trailing '&' is accepted.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        // A pair without '=', such as the empty one in "a&&b", counts as unknown without asking
        // parseSubDeviceOption.
        const std::optional<SubDeviceChoice> choice =
            eq == std::string_view::npos ? std::nullopt : parseSubDeviceOption(pair.substr(0, eq), pair.substr(eq + 1));
        if (!choice) throw std::invalid_argument("unknown option " + std::string(pair) + " (sub, sub-id and sub-tag are known)");
        // A second valid option, even the same one repeated, fails here, so sub holds at most one
        // choice.
        if (parsed.sub) throw std::invalid_argument("one of sub, sub-id and sub-tag, once");
        parsed.sub = choice;
    }
    return parsed;
}

std::unique_ptr<Transport> openTransport(const DeviceUrl& url, const HartIpTimeouts& timeouts) {
    // A serial transport gets only the reply timeout.
    if (const SerialEndpoint* port = url.serial()) return std::make_unique<SerialTransport>(*port, timeouts.reply);
    auto session = std::make_unique<HartIpClient>(std::get<HartIpEndpoint>(url.where), timeouts);
    // Without a sub-device the HART-IP session itself is the transport.
    if (!url.sub) return session;
    // The gateway takes ownership of the session; find resolves the chosen sub-device before a
    // transport to it is made.
    std::shared_ptr<Gateway> gateway = Gateway::open(std::move(session));
    return gateway->transportTo(gateway->find(*url.sub));
}

}  // namespace QBXHartComps::hart
