#pragma once
// One HART-IP connection: session initiate, keep alive, pass-through of HART frames to the
// Responder, session close, and the close of an idle session after its inactivity time.
#include <cstdint>

#include "tools/ddsim/Encoding.h"
#include "tools/ddsim/HartIp.h"
#include "tools/ddsim/Responder.h"

namespace ddsim {

class Session {
public:
    // `stopFd` becomes readable when the server stops; `delayMs` delays every HART reply.
    Session(int socket, Responder& responder, int stopFd, unsigned delayMs);

    // Serves the connection until the client closes the session or the connection, the session is
    // idle for longer than its inactivity time, the client breaks the protocol, or the server stops.
    void run();

private:
    bool receive(Bytes& into, std::size_t size);
    bool send(const Bytes& bytes);
    bool waitOut(unsigned ms);
    bool handle(const hartip::Header& header, ByteView body);

    int socket_;
    Responder& responder_;
    int stopFd_;
    unsigned delayMs_;
    bool initiated_ = false;
    int inactivityMs_;  // -1: no limit
};

}  // namespace ddsim
