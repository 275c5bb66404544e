#pragma once
// One HART-IP connection: session initiate, keep alive, pass-through of HART frames to the
// Responder, session close, the close of an idle session after its inactivity time, and while the
// device is in burst mode its burst frames published to the session between its requests.
#include <chrono>
#include <cstdint>
#include <mutex>

#include "tools/ddsim/Encoding.h"
#include "tools/ddsim/HartIp.h"
#include "tools/ddsim/LineTime.h"
#include "tools/ddsim/Responder.h"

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
    // `stopFd` becomes readable when the server stops; `timing` delays every HART reply. The
    // session closes after `longestIdleMs` without a message, whatever inactivity time its client
    // asks for (0 included).
    Session(SessionHandle& handle, int socket, Responder& responder, int stopFd, ReplyTiming timing,
            unsigned longestIdleMs, std::chrono::milliseconds burstPeriod);

    // Serves the connection until the client closes the session or the connection, the session is
    // idle for longer than its inactivity time, the client breaks the protocol, or the server stops.
    void run();

private:
    bool receive(Bytes& into, std::size_t size);
    bool send(const Bytes& bytes);
    bool waitOut(std::chrono::microseconds time);
    bool handle(const hartip::Header& header, ByteView body);
    // The device's burst frame as a publish message, when burst mode is on; false when the
    // connection broke.
    bool publish();

    SessionHandle& handle_;
    int socket_;
    Responder& responder_;
    int stopFd_;
    ReplyTiming timing_;
    unsigned longestIdleMs_;
    bool initiated_ = false;
    int inactivityMs_;
    std::chrono::milliseconds burstPeriod_;
    std::chrono::steady_clock::time_point nextBurst_;
    std::uint16_t publishSequence_ = 0;
};

}  // namespace ddsim
