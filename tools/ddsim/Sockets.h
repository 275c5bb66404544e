#pragma once
// The listening sockets of the HART-IP servers (TCP and UDP on the same port).
#include <cstdint>
#include <string>

namespace ddsim {

// Throws std::system_error with errno and `what`.
[[noreturn]] void failWithErrno(const std::string& what);

// A socket of `type` (SOCK_STREAM or SOCK_DGRAM) bound to the IPv4 `address` and `port`; a stream
// socket may take its port again at once after a restart. Throws std::system_error.
int boundSocket(const std::string& address, std::uint16_t port, int type);

}  // namespace ddsim
