#pragma once
// One HART-IP connection, plain or TLS: its messages go to a SessionProtocol, an idle session is
// closed after its inactivity time, and while the device is in burst mode its burst frames are
// published to the session between its requests.
#include <chrono>
#include <cstdint>
#include <mutex>

#include "tools/ddsim/Encoding.h"
#include "tools/ddsim/HartIp.h"
#include "tools/ddsim/LineTime.h"
#include "tools/ddsim/Responder.h"
#include "tools/ddsim/SessionProtocol.h"
#include "tools/ddsim/Tls.h"

namespace ddsim {

// What the server holds of a running session: when its client was last heard, and a way to end
// it, so that the server can close the session that has been idle longest.
class SessionHandle {
public:
    explicit SessionHandle(int socket);
    SessionHandle(const SessionHandle&) = delete;
    SessionHandle& operator=(const SessionHandle&) = delete;

    void heard();  // the client sent a whole message
    std::chrono::steady_clock::time_point lastHeard() const;
    // From the server: shuts the connection down, which ends the session's wait for its client.
    void end();
    // Whether end() was called or the session has closed its socket.
    bool ending() const;
    // From the session's thread once it has ended: closes the socket.
    void close();

private:
    mutable std::mutex mutex_;
    int socket_;
    bool ending_ = false;
    std::chrono::steady_clock::time_point lastHeard_;
};

class Session {
public:
    // `stopFd` becomes readable when the server stops; `tls` is the connection's TLS state, or
    // nothing for a plaintext session; `burstPeriod` lies between the publish messages.
    Session(SessionHandle& handle, int socket, SslPtr tls, Responder& responder, int stopFd, ReplyTiming timing,
            unsigned longestIdleMs, std::chrono::milliseconds burstPeriod);

    // Serves the connection until the client closes the session or the connection, the session is
    // idle for longer than its inactivity time, the client breaks the protocol, or the server stops.
    void run();

private:
    bool receive(Bytes& into, std::size_t size);
    bool send(const Bytes& bytes);
    bool waitOut(std::chrono::microseconds time);

    SessionHandle& handle_;
    int socket_;
    SslPtr tls_;
    int stopFd_;
    SessionProtocol protocol_;
    std::chrono::milliseconds burstPeriod_;
    std::chrono::steady_clock::time_point nextBurst_;
};

}  // namespace ddsim
