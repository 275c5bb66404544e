#pragma once
// The TCP side of the HART-IP server: listens on one address, runs one Session per connection on
// its own thread, and ends them all when told to stop. It keeps at most `maxSessions`: a
// connection beyond them closes the session whose client has been silent longest. With a
// pre-shared key, a connection that opens with a TLS handshake gets a version 2 session; one in
// plaintext is closed unless plaintext is allowed.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "tools/ddsim/LineTime.h"
#include "tools/ddsim/Responder.h"
#include "tools/ddsim/Tls.h"

namespace ddsim {

struct SessionLimits {
    unsigned maxSessions;
    unsigned maxIdleMs;  // the longest inactivity time a session gets
    unsigned burstPeriodMs;  // between the publish messages of a device in burst mode
};

struct Security {
    const PskServer* psk = nullptr;  // none: plaintext only
    bool allowPlaintext = true;      // with a key: plaintext sessions too
};

class SessionHandle;

class Server {
public:
    Server(Responder& responder, ReplyTiming timing, SessionLimits limits, Security security = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds to the IPv4 `address` and listens; returns the port, the one the system chose when
    // `port` is 0. Throws std::system_error.
    std::uint16_t listen(const std::string& address, std::uint16_t port);

    // Accepts connections until `stopFd` becomes readable, then waits until every session has ended
    // (each session watches `stopFd` as well).
    void serve(int stopFd);

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<SessionHandle> handle;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void joinFinished();
    void endIdlestBeyondLimit();
    // The connection's TLS state after its handshake; nothing for plaintext. False: close it.
    bool secure(int connection, int stopFd, SslPtr& tls) const;

    Responder& responder_;
    ReplyTiming timing_;
    SessionLimits limits_;
    Security security_;
    int socket_ = -1;
    std::list<Running> sessions_;
};

}  // namespace ddsim
