// The URLs of the HART-IP schemes: host, port and each scheme's own options.
#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <vector>

#include "wire/HartIp.h"

namespace QBXHartComps::hart {

namespace {

// One row per URL scheme; url() rebuilds the same four names from the carrier and security.
struct Scheme {
    std::string_view name;
    HartIpCarrier carrier;
    bool secure;
};
constexpr Scheme schemes[] = {
    {"hart-ip", HartIpCarrier::Tcp, false},
    {"hart-ip+udp", HartIpCarrier::Udp, false},
    {"hart-ips", HartIpCarrier::Tcp, true},
    {"hart-ips+udp", HartIpCarrier::Udp, true},
};

// Letters, digits, dot and hyphen only: no IPv6 brackets and no underscore. An empty host also
// passes and becomes 127.0.0.1.
bool hostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

HartIpEndpoint parseHartIpUrl(std::string_view url) {
    auto bad = [&](const std::string& why) {
        return std::invalid_argument("bad device address \"" + std::string(url) + "\": " + why +
                                     " (expected hart-ip://HOST[:PORT], hart-ip+udp://, hart-ips:// or hart-ips+udp://)");
    };
    const std::size_t separator = url.find("://");
    const Scheme* scheme = nullptr;
    for (const Scheme& s : schemes)
        if (separator != std::string_view::npos && url.substr(0, separator) == s.name) scheme = &s;
    if (!scheme) throw bad("it does not start with a HART-IP scheme");
    // The query starts after the first '?', and the host and port are everything before it.
    std::string_view rest = url.substr(separator + 3), query;
    if (std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }

    HartIpEndpoint endpoint;
    endpoint.carrier = scheme->carrier;
    std::string_view host = rest;
    if (std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        std::string_view port = rest.substr(colon + 1);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars takes no sign, and the end check rejects trailing text, so "5094x", "host:"
        // and "0" are all refused.
        if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
            throw bad("the port must be a whole number from 1 to 65535, with nothing after it");
        }
        endpoint.port = static_cast<std::uint16_t>(value);
    }
    if (!std::all_of(host.begin(), host.end(), hostCharacter)) {
        throw bad("the host must be a name or a numeric IPv4 address");
    }
    endpoint.host = host.empty() || host == "localhost" ? "127.0.0.1" : std::string(host);

    HartIpSecurity security;
    while (!query.empty()) {
        // Options are split on '&'; a trailing '&' leaves an empty query and ends the loop, while
        // "a&&b" yields an empty key and throws.
        std::string_view option = query.substr(0, query.find('&'));
        query = option.size() < query.size() ? query.substr(option.size() + 1) : std::string_view();
        const std::size_t equals = option.find('=');
        const std::string_view key = option.substr(0, equals);
        const std::string value(equals == std::string_view::npos ? std::string_view() : option.substr(equals + 1));
        std::string* field = key == "psk-identity"   ? &security.pskIdentity
                             : key == "psk-key-file" ? &security.pskKeyFile
                             : key == "ca"           ? &security.caFile
                             : key == "cert"         ? &security.certFile
                             : key == "key"          ? &security.keyFile
                                                     : nullptr;
        if (!field || !scheme->secure) {
            throw bad(std::string(scheme->name) + ":// takes no option \"" + std::string(key) + "\"");
        }
        // A key with no '=' and a key with "=" but nothing after it are both refused.
        if (value.empty()) throw bad("the option \"" + std::string(key) + "\" needs a value");
        *field = value;
    }
    if (scheme->secure) {
        const bool psk = !security.pskIdentity.empty() || !security.pskKeyFile.empty();
        const bool certificates = !security.caFile.empty() || !security.certFile.empty() || !security.keyFile.empty();
        // Exactly one kind of security must be named: both kinds or neither throws.
        if (psk == certificates) throw bad("a secure session needs psk-identity and psk-key-file, or ca (with cert and key)");
        if (psk && (security.pskIdentity.empty() || security.pskKeyFile.empty())) {
            throw bad("psk-identity and psk-key-file go together");
        }
        // Certificates need ca; cert and key are optional but go together, so ca alone is
        // accepted.
        if (certificates && (security.caFile.empty() || security.certFile.empty() != security.keyFile.empty())) {
            throw bad("certificates need ca, and cert and key together");
        }
        // A secure UDP URL is checked in full first and only then refused.
        if (scheme->carrier == HartIpCarrier::Udp) throw bad("DTLS (hart-ips+udp://) is not offered yet");
        endpoint.security = security;
    }
    return endpoint;
}

// Rebuilds a URL from the endpoint; the host is the stored one, so a parsed "localhost" comes back
// as 127.0.0.1.
std::string HartIpEndpoint::url() const {
    std::string scheme = security ? "hart-ips" : "hart-ip";
    if (carrier == HartIpCarrier::Udp) scheme += "+udp";
    std::string text = scheme + "://" + this->text();
    if (!security) return text;
    // Options come out in this fixed order, and empty ones are left out; the first uses '?' and
    // the rest '&'.
    std::vector<std::pair<const char*, const std::string*>> options = {
        {"psk-identity", &security->pskIdentity}, {"psk-key-file", &security->pskKeyFile},
        {"ca", &security->caFile}, {"cert", &security->certFile}, {"key", &security->keyFile}};
    char separator = '?';
    for (auto& [key, value] : options) {
        if (value->empty()) continue;
        text += separator + std::string(key) + "=" + *value;
        separator = '&';
    }
    return text;
}

}  // namespace QBXHartComps::hart
