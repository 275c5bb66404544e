#pragma once
// Where `ddhost serve` can be reached, and its link for a phone: the addresses of this machine's
// interfaces for a server bound to all of them, and a QR code of the link drawn in a terminal.
#include <string>
#include <vector>

namespace ddhost::serve {

// The addresses a client can use for a server bound to `bound`: for 0.0.0.0 (or ::) every IPv4
// (or IPv6) address of this machine's interfaces that are up, loopback last; else `bound` itself.
// IPv6 addresses come in brackets, ready for a URL.
std::vector<std::string> reachableAddresses(const std::string& bound);

// `text` as a QR code in a terminal: two rows of modules per line in Unicode half blocks, dark
// modules as the terminal's background so that it reads on dark and light terminals, with the
// quiet zone around it. Throws std::runtime_error when the text does not fit a QR code.
std::string terminalQrCode(const std::string& text);

}  // namespace ddhost::serve
