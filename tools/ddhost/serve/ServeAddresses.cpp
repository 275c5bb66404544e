/*
 * Turns the address a server is bound to into addresses a client can type, and draws a link as a
 * terminal QR code. For a wildcard bind, it walks the interface list from getifaddrs and keeps the
 * addresses of the matching family; otherwise it returns the bound address itself.
 */
#include "tools/ddhost/serve/ServeAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace ddhost::serve {

std::vector<std::string> reachableAddresses(const std::string& bound) {
    const bool allV4 = bound == "0.0.0.0", allV6 = bound == "::" || bound == "[::]";
    // A specific address is returned alone, and an IPv6 literal is bracketed: "::1" becomes
    // "[::1]".
    if (!allV4 && !allV6) return {bound.find(':') != std::string::npos && bound.front() != '[' ? "[" + bound + "]" : bound};
    ifaddrs* list = nullptr;
    // When the interface list cannot be read, the bound address is returned as it is.
    if (::getifaddrs(&list) != 0) return {bound};
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned(list, &::freeifaddrs);
    std::vector<std::string> found, loopback;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
        char text[INET6_ADDRSTRLEN] = "";
        std::string address;
        if (i->ifa_addr->sa_family == AF_INET && allV4) {
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
            address = text;
        } else if (i->ifa_addr->sa_family == AF_INET6 && allV6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            if (IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr)) continue;  // needs a zone a URL cannot carry
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            address = "[" + std::string(text) + "]";
        } else {
            continue;
        }
        (i->ifa_flags & IFF_LOOPBACK ? loopback : found).push_back(address);
    }
    found.insert(found.end(), loopback.begin(), loopback.end());
    return found.empty() ? std::vector<std::string>{bound} : found;
}

std::string terminalQrCode(const std::string& text) {
    std::unique_ptr<QRcode, decltype(&::QRcode_free)> code(
        ::QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_L), &::QRcode_free);
    if (!code) throw std::runtime_error("the link does not fit a QR code");
    constexpr int kQuiet = 2;  // modules of quiet zone on each side
    const int size = code->width, full = size + 2 * kQuiet;
    const auto dark = [&](int row, int column) {
        row -= kQuiet;
        column -= kQuiet;
        if (row < 0 || column < 0 || row >= size || column >= size) return false;
        // Bit 0 of each module byte marks a dark module.
        return (code->data[row * size + column] & 1) != 0;
    };
    // Light modules are drawn, dark ones left as the background: upper and lower half of a line.
    std::string out;
    // Each output line holds two module rows. A 21-module code plus the quiet zone is 25 rows and
    // takes 13 lines; the last line's lower row lies outside the code and counts as light, like
    // the quiet zone.
    for (int row = 0; row < full; row += 2) {
        for (int column = 0; column < full; ++column) {
            const bool upper = !dark(row, column), lower = !dark(row + 1, column);
            out += upper && lower ? "\u2588" : upper ? "\u2580" : lower ? "\u2584" : " ";
        }
        out += '\n';
    }
    return out;
}

}  // namespace ddhost::serve
