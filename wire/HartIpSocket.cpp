// Plain HART-IP channels over TCP and UDP.
#include "wire/HartIpSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace QBXHartComps::hart {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t headerSize = 8;
// The buffer holds the largest UDP payload, because recv on a datagram socket discards whatever
// part of a datagram does not fit.
constexpr std::size_t largestDatagram = 0xFFFF;

std::string systemError(int error) { return std::strerror(error); }

// Rounds up, so a deadline 0.3 ms away gives poll 1 ms instead of an immediate return; a deadline
// that has passed gives 0, and poll then only checks.
int millisecondsUntil(HartIpChannel::Deadline deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

ConnectedSocket::ConnectedSocket(const HartIpEndpoint& endpoint, std::chrono::milliseconds connectTimeout)
    : stream_(endpoint.carrier == HartIpCarrier::Tcp), where_(endpoint.text()) {
    const std::string why = "cannot connect to " + where_ + ": ";
    addrinfo hints{};
    // IPv4 only, and only the first address returned is used; AF_INET makes it a sockaddr_in, so
    // the copy's size matches.
    hints.ai_family = AF_INET;
    hints.ai_socktype = stream_ ? SOCK_STREAM : SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (int error = ::getaddrinfo(endpoint.host.c_str(), std::to_string(endpoint.port).c_str(), &hints, &found); error != 0) {
        throw TransportError(why + ::gai_strerror(error), false);
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);

    // The socket is non-blocking from the start, so connect returns EINPROGRESS and the wait below
    // bounds it by connectTimeout.
    fd_ = ::socket(AF_INET, hints.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw TransportError("cannot create a socket: " + systemError(errno), false);
    if (stream_) {
        int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // small messages, one per write
    }
    // When a constructor throws, its destructor never runs, so fail closes the descriptor itself
    // before the error is thrown.
    auto fail = [&](const std::string& what) {
        ::close(fd_);
        fd_ = -1;
        return TransportError(why + what, false);
    };
    // A UDP connect returns at once; it fixes the peer for send and recv and lets a refused
    // datagram come back as an error.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) throw fail(systemError(errno));
        const bool ready = wait(POLLOUT, Clock::now() + connectTimeout);
        int error = 0;
        socklen_t size = sizeof error;
        // SO_ERROR holds the outcome of the connect and is only read once the socket is writable.
        if (ready) ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
        if (!ready) throw fail("no answer within " + std::to_string(connectTimeout.count()) + " ms");
        if (error != 0) throw fail(systemError(error));
    }
}

ConnectedSocket::~ConnectedSocket() {
    if (fd_ >= 0) ::close(fd_);
}

// Retries after EINTR, recomputing the time left; any other poll failure returns false, as a
// timeout does. POLLERR or POLLHUP also count as ready, and the next send or recv then reports the
// error.
bool ConnectedSocket::wait(short events, HartIpChannel::Deadline deadline) const {
    for (;;) {
        pollfd p{fd_, events, 0};
        const int ready = ::poll(&p, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0;
    }
}

void PlainChannel::send(const Bytes& message, Deadline deadline) {
    std::size_t sent = 0;
    while (sent < message.size()) {
        // MSG_NOSIGNAL turns a write to a broken connection into EPIPE here rather than a SIGPIPE.
        ssize_t n = ::send(socket_->fd(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            // requestSent is true as soon as any byte has left, since the server may then hold
            // part of a request.
            throw TransportError("the connection to " + socket_->where() + " broke: " + systemError(errno), sent != 0);
        }
        // A full send buffer waits for room, within the same deadline for the whole message.
        if (!socket_->wait(POLLOUT, deadline)) {
            throw TransportError(socket_->where() + " took no data in time", sent != 0);
        }
    }
}

Bytes PlainChannel::receive(Deadline deadline, std::chrono::milliseconds wait) {
    // Stream framing matches the secure channel's: the header first, then the rest of its
    // big-endian byte count; a count of 8 or less returns just the header.
    if (socket_->stream()) {
        Bytes message(headerSize);
        read(message.data(), headerSize, deadline, wait);
        const std::size_t count = static_cast<std::size_t>(message[6] << 8 | message[7]);
        if (count <= headerSize) return message;
        message.resize(count);
        read(message.data() + headerSize, count - headerSize, deadline, wait);
        return message;
    }
    Bytes datagram(largestDatagram);
    for (;;) {
        if (!socket_->wait(POLLIN, deadline)) {
            throw TransportError("no answer from " + socket_->where() + " within " + std::to_string(wait.count()) + " ms");
        }
        // One recv takes the whole datagram, and the buffer is cut down to its length.
        ssize_t n = ::recv(socket_->fd(), datagram.data(), datagram.size(), 0);
        if (n >= 0) {
            datagram.resize(static_cast<std::size_t>(n));
            return datagram;
        }
        // After poll reports readiness, EAGAIN can still happen, so the loop waits again.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        // A refused datagram comes back as an error on the connected socket: nobody listens there.
        throw TransportError("the connection to " + socket_->where() + " broke: " + systemError(errno));
    }
}

// The deadline bounds the whole read, not each recv.
void PlainChannel::read(std::uint8_t* into, std::size_t size, Deadline deadline, std::chrono::milliseconds wait) {
    std::size_t got = 0;
    while (got < size) {
        if (!socket_->wait(POLLIN, deadline)) {
            throw TransportError("no answer from " + socket_->where() + " within " + std::to_string(wait.count()) + " ms");
        }
        ssize_t n = ::recv(socket_->fd(), into + got, size - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            throw TransportError("the connection to " + socket_->where() + " was closed by the server");
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            throw TransportError("the connection to " + socket_->where() + " broke: " + systemError(errno));
        }
    }
}

bool PlainChannel::closedByPeer() {
    // A datagram socket has no connection to close, so it always answers false.
    if (!socket_->stream()) return false;
    pollfd p{socket_->fd(), POLLIN, 0};
    if (::poll(&p, 1, 0) != 1) return false;
    if (p.revents & (POLLERR | POLLHUP)) return true;
    // Readable while no request is under way: an orderly close, a reset, or bytes nobody asked for;
    // none of them leaves a session to send in.
    std::uint8_t byte;
    // The peek leaves any data in place: 0 (an orderly close), a byte, or a hard error all give
    // true, and only EAGAIN (nothing there after all) gives false.
    const ssize_t n = ::recv(socket_->fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

}  // namespace QBXHartComps::hart
