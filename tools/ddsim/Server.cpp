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

namespace ddsim {

namespace {
// How long accepting pauses when no descriptor is left for a new connection.
constexpr int retryAfterMs = 100;

[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }
}  // namespace

Server::Server(Responder& responder, ReplyTiming timing, SessionLimits limits)
    : responder_(responder), timing_(timing), limits_(limits) {}

Server::~Server() {
    for (Running& s : sessions_) s.thread.join();
    if (socket_ >= 0) ::close(socket_);
}

std::uint16_t Server::listen(const std::string& address, std::uint16_t port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) {
        errno = EINVAL;
        fail("not an IPv4 address: " + address);
    }
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) fail("socket");
    int yes = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        fail("cannot bind " + address + ":" + std::to_string(port));
    }
    if (::listen(socket_, SOMAXCONN) != 0) fail("listen");
    socklen_t size = sizeof at;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&at), &size) != 0) fail("getsockname");
    return ntohs(at.sin_port);
}

void Server::serve(int stopFd) {
    for (;;) {
        pollfd fds[] = {{socket_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            fail("poll");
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
            Session(*handle, connection, responder_, stopFd, timing_, limits_.maxIdleMs,
                    std::chrono::milliseconds(limits_.burstPeriodMs))
                .run();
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
