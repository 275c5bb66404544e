#include "tools/ddsim/Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "tools/ddsim/Session.h"
#include "tools/ddsim/Sockets.h"

namespace ddsim {

namespace {
// How long accepting pauses when no descriptor is left for a new connection.
constexpr int retryAfterMs = 100;
// How long a client may take to open with its first byte, and for each step of a TLS handshake.
constexpr int handshakeMs = 10000;
constexpr std::uint8_t tlsHandshakeRecord = 0x16;

}  // namespace

Server::Server(Responder& responder, ReplyTiming timing, SessionLimits limits, Security security)
    : responder_(responder), timing_(timing), limits_(limits), security_(security) {}

Server::~Server() {
    for (Running& s : sessions_) s.thread.join();
    if (socket_ >= 0) ::close(socket_);
}

std::uint16_t Server::listen(const std::string& address, std::uint16_t port) {
    socket_ = boundSocket(address, port, SOCK_STREAM);
    sockaddr_in at{};
    if (::listen(socket_, SOMAXCONN) != 0) failWithErrno("listen");
    socklen_t size = sizeof at;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&at), &size) != 0) failWithErrno("getsockname");
    return ntohs(at.sin_port);
}

void Server::serve(int stopFd) {
    for (;;) {
        pollfd fds[] = {{socket_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            failWithErrno("poll");
        }
        if (fds[1].revents != 0) break;
        int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // Out of descriptors or memory, the pending connection stays and the socket readable:
            // wait for a session to end (or the stop) instead of polling again at once. Any other
            // failure is a client that gave up meanwhile.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                pollfd stop{stopFd, POLLIN, 0};
                ::poll(&stop, 1, retryAfterMs);
            }
            continue;
        }
        joinFinished();
        endIdlestBeyondLimit();
        auto handle = std::make_shared<SessionHandle>(connection);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([this, connection, stopFd, handle, finished] {
            SslPtr tls;
            if (secure(connection, stopFd, tls)) {
                Session(*handle, connection, std::move(tls), responder_, stopFd, timing_, limits_.maxIdleMs,
                        std::chrono::milliseconds(limits_.burstPeriodMs))
                    .run();
            }
            handle->close();
            *finished = true;
        });
        sessions_.push_back({std::move(thread), handle, finished});
    }
    for (Running& s : sessions_) s.thread.join();
    sessions_.clear();
}

// Makes room for one more session: while the sessions that still run fill the limit, ends the one
// whose client was heard least recently.
void Server::endIdlestBeyondLimit() {
    for (;;) {
        std::vector<SessionHandle*> live;
        for (Running& s : sessions_)
            if (!s.handle->ending()) live.push_back(s.handle.get());
        if (live.size() < limits_.maxSessions) return;
        auto idlest = std::min_element(live.begin(), live.end(), [](SessionHandle* a, SessionHandle* b) {
            return a->lastHeard() < b->lastHeard();
        });
        (*idlest)->end();
    }
}

bool Server::secure(int connection, int stopFd, SslPtr& tls) const {
    if (!security_.psk) return true;
    pollfd fds[] = {{connection, POLLIN, 0}, {stopFd, POLLIN, 0}};
    std::uint8_t first = 0;
    if (::poll(fds, 2, handshakeMs) <= 0 || fds[1].revents != 0) return false;
    if (::recv(connection, &first, 1, MSG_PEEK) != 1) return false;
    if (first != tlsHandshakeRecord) return security_.allowPlaintext;
    const timeval limit{handshakeMs / 1000, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    tls = security_.psk->acceptTls(connection);
    const timeval none{};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    return tls != nullptr;
}

void Server::joinFinished() {
    for (auto s = sessions_.begin(); s != sessions_.end();) {
        if (*s->finished) {
            s->thread.join();
            s = sessions_.erase(s);
        } else {
            ++s;
        }
    }
}

}  // namespace ddsim
