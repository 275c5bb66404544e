/*
 * Creates the IPv4 sockets the servers listen on, bound to an address and port, and turns a
 * failing system call into a std::system_error.
 */
#include "tools/ddsim/Sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>

namespace ddsim {

// The error code is whatever errno holds at this call, so a caller must set it, or leave the
// failing call's value, just before.
void failWithErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

int boundSocket(const std::string& address, std::uint16_t port, int type) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) {
        // inet_pton reports a malformed address by returning 0 without setting errno, so EINVAL is
        // set here for the exception.
        errno = EINVAL;
        failWithErrno("not an IPv4 address: " + address);
    }
    const int socket = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (socket < 0) failWithErrno("socket");
    if (type == SOCK_STREAM) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    }
    if (::bind(socket, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        failWithErrno(std::string("cannot bind ") + (type == SOCK_DGRAM ? "UDP " : "") + address + ":" + std::to_string(port));
    }
    return socket;
}

}  // namespace ddsim
