#pragma once
// HART-IP version 1 over TCP: the transport to a device (or a gateway) that speaks HART-IP.
// One session per connection; PDUs travel in pass-through messages with sequence numbers.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "hostlib/HartTransport.h"

namespace QBXHartComps::hart {

// Where a HART-IP server listens.
struct HartIpEndpoint {
    std::string host;  // a numeric IPv4 address
    std::uint16_t port = 0;

    std::string text() const { return host + ":" + std::to_string(port); }
};

// Parses "hart-ip://HOST:PORT". HOST is a numeric IPv4 address or "localhost" and may be left out
// for the loopback address; PORT is 1 to 65535; nothing may follow. Throws std::invalid_argument
// saying what is wrong.
HartIpEndpoint parseHartIpUrl(std::string_view url);

struct HartIpTimeouts {
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds reply{3000};             // for the device's answer to a pass-through request
    std::chrono::milliseconds session{3000};           // for the server's answer to session initiate, keep-alive, close
    std::chrono::milliseconds inactivityClose{60000};  // asked of the server at session initiate
    // A session idle this long gets a keep-alive (at the latest after a third of the inactivity
    // time that the server chose), from a timer of the client's own.
    std::chrono::milliseconds keepAliveIdle{20000};
};

class HartIpClient final : public Transport {
public:
    // Connects and initiates a session as primary host; throws TransportError when the server
    // cannot be reached, does not answer in time or refuses the session.
    explicit HartIpClient(HartIpEndpoint endpoint, HartIpTimeouts timeouts = {});
    // Stops the keep-alive timer and closes the session (waiting at most the reply timeout for
    // the server's answer).
    ~HartIpClient() override;
    HartIpClient(const HartIpClient&) = delete;
    HartIpClient& operator=(const HartIpClient&) = delete;

    // One pass-through request and its reply, sent once. Without a session (none yet, the server
    // closed the connection, an idle session whose keep-alive went unanswered) one new session is
    // opened first; a failure there is a TransportError with requestSent() false. A timeout, a
    // broken connection or a reply out of sequence throws TransportError and drops the
    // connection, so the next exchange starts a new session; an error or NAK answer keeps it.
    Bytes exchange(const Bytes& request) override;
    void setConnectionListener(ConnectionListener listener) override;

    // The burst frames that a device in burst mode publishes go here, as they arrive during
    // exchanges and listen() (on the thread that reads them, with the client busy meanwhile).
    void setBurstListener(std::function<void(const Bytes& frame)> listener);
    // Reads the session for `duration`, handing each published frame to the burst listener.
    // Throws TransportError when the session cannot be opened or breaks.
    void listen(std::chrono::milliseconds duration);

    const HartIpEndpoint& endpoint() const { return endpoint_; }
    // How long the session may stay idle before the timer sends a keep-alive.
    std::chrono::milliseconds keepAliveInterval() const;

private:
    // A session to send in: checks the connection and an idle session, and opens a new one when
    // needed (one try). Throws TransportError; holds mutex_.
    void ensureSession();
    void open();
    void drop();
    // A keep-alive; false when it was not answered as it should be.
    bool keepAlive();
    // The timer's thread: keeps an idle session alive, and replaces a session that does not answer.
    void keepAlives();
    void report(ConnectionState state);
    std::chrono::milliseconds interval() const;  // keepAliveInterval() under mutex_
    // Sends one request with message id `id` and returns the body of the server's response.
    Bytes transact(std::uint8_t id, const Bytes& body);
    void sendAll(const Bytes& message);
    // Reads `size` bytes by `deadline`, `wait` after the request was sent.
    void receive(std::uint8_t* into, std::size_t size, std::chrono::steady_clock::time_point deadline,
                 std::chrono::milliseconds wait);
    // Whether the server closed the connection (or reset it) while it was idle; published frames
    // that arrived meanwhile are handed on.
    bool closedByPeer();
    // Whether a whole publish message is waiting; it is read and handed on.
    bool takePublished(std::chrono::milliseconds wait);
    void handOn(const std::uint8_t* header, std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds wait);

    HartIpEndpoint endpoint_;
    HartIpTimeouts timeouts_;
    mutable std::mutex mutex_;  // the socket and the session's state, shared with the timer
    int socket_ = -1;
    std::uint16_t sequence_ = 0;  // of the last request sent
    std::chrono::steady_clock::time_point lastTraffic_, lastCheck_;
    std::chrono::milliseconds serverInactivity_{0};  // as the server confirmed it; 0: none
    bool everOpen_ = false;
    ConnectionListener listener_;
    std::function<void(const Bytes& frame)> burst_;
    ConnectionState state_ = ConnectionState::Online;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread timer_;
};

}  // namespace QBXHartComps::hart
