/*
 * Runs the UDP side of the server on one socket in a single loop. serve() waits on the socket and
 * the stop descriptor and ends idle sessions on every wake-up. It hands each whole datagram to its
 * sender's SessionProtocol, creating one on first contact and erasing it once that session has
 * ended.
 */
#include "tools/ddsim/UdpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "tools/ddsim/Sockets.h"

namespace ddsim {

namespace {
constexpr int sweepMs = 200;  // how often idle sessions are looked for while no datagram comes
constexpr std::size_t largestDatagram = 0xFFFF;
}  // namespace

UdpServer::UdpServer(Responder& responder, ReplyTiming timing, SessionLimits limits)
    : responder_(responder), timing_(timing), limits_(limits) {}

UdpServer::~UdpServer() {
    if (socket_ >= 0) ::close(socket_);
}

void UdpServer::listen(const std::string& address, std::uint16_t port) {
    socket_ = boundSocket(address, port, SOCK_DGRAM);
}

void UdpServer::serve(int stopFd) {
    Bytes datagram(largestDatagram);
    for (;;) {
        pollfd fds[] = {{socket_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // The time-out wakes the loop every sweepMs so idle sessions end even when no datagram
        // arrives; on EINTR ready stays negative and the loop goes round again.
        const int ready = ::poll(fds, 2, sweepMs);
        if (ready < 0 && errno != EINTR) failWithErrno("poll");
        if (fds[1].revents != 0) return;
        endIdle();
        if (ready <= 0 || fds[0].revents == 0) continue;
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = ::recvfrom(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n < static_cast<ssize_t>(hartip::headerSize)) continue;
        const ByteView message(datagram.data(), static_cast<std::size_t>(n));
        const hartip::Header header = hartip::parseHeader(message);
        if (header.byteCount != message.size()) continue;  // not one whole message: dropped

        // The raw bytes of the zero-initialized sender address are the map key, so each address
        // and port pair gets its own session.
        const std::string key(reinterpret_cast<const char*>(&from), sizeof from);
        auto client = clients_.find(key);
        if (client == clients_.end()) {
            // Evicts the least recently heard clients until there is room for the new one.
            while (clients_.size() >= limits_.maxSessions) {
                clients_.erase(std::min_element(clients_.begin(), clients_.end(), [](const auto& a, const auto& b) {
                    return a.second.lastHeard < b.second.lastHeard;
                }));
            }
            client = clients_.emplace(key, Client{SessionProtocol(responder_, timing_, limits_.maxIdleMs, hartip::version),
                                                  {}})
                         .first;
        }
        client->second.lastHeard = std::chrono::steady_clock::now();
        std::optional<Answer> answer = client->second.protocol.handle(header, message.subspan(hartip::headerSize));
        if (answer) {
            // The delay is waited out by polling the stop descriptor, rounded up to whole
            // milliseconds; a stop during it returns without sending, and no other datagram is
            // read meanwhile.
            if (answer->delay.count() != 0) {
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(answer->delay).count();
                pollfd stop{stopFd, POLLIN, 0};
                if (::poll(&stop, 1, static_cast<int>(ms)) > 0) return;
            }
            ::sendto(socket_, answer->message.data(), answer->message.size(), 0, reinterpret_cast<sockaddr*>(&from),
                     sizeof from);
        }
        if (client->second.protocol.ended()) clients_.erase(client);
    }
}

void UdpServer::endIdle() {
    const auto now = std::chrono::steady_clock::now();
    // Each session is measured against its own inactivity time, as its protocol reports it now.
    std::erase_if(clients_, [&](const auto& entry) {
        return now - entry.second.lastHeard > std::chrono::milliseconds(entry.second.protocol.inactivityMs());
    });
}

}  // namespace ddsim
