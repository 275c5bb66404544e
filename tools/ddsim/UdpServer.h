#pragma once
// The UDP side of the HART-IP server: one socket, a session per client address and port, each
// message one datagram. A session ends on session close or after its inactivity time; beyond
// `maxSessions` a new client ends the session idle longest.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "tools/ddsim/Responder.h"
#include "tools/ddsim/Server.h"
#include "tools/ddsim/SessionProtocol.h"

namespace ddsim {

class UdpServer {
public:
    UdpServer(Responder& responder, ReplyTiming timing, SessionLimits limits);
    ~UdpServer();
    UdpServer(const UdpServer&) = delete;
    UdpServer& operator=(const UdpServer&) = delete;

    // Binds to the IPv4 `address` and `port` (the TCP server's). Throws std::system_error.
    void listen(const std::string& address, std::uint16_t port);
    // Answers datagrams until `stopFd` becomes readable.
    void serve(int stopFd);

private:
    struct Client {
        SessionProtocol protocol;
        std::chrono::steady_clock::time_point lastHeard;
    };
    void endIdle();

    Responder& responder_;
    ReplyTiming timing_;
    SessionLimits limits_;
    int socket_ = -1;
    std::map<std::string, Client> clients_;  // by address and port, as bytes
};

}  // namespace ddsim
