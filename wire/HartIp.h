#pragma once
// HART-IP: the transport to a device (or a gateway) that speaks HART-IP, version 1 in plaintext
// or version 2 secured. One session per connection; PDUs travel in pass-through messages with
// sequence numbers.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "wire/HartIpChannel.h"
#include "wire/HartTransport.h"

namespace QBXHartComps::hart {

// How a HART-IP session travels: one TCP connection, or UDP datagrams.
enum class HartIpCarrier { Tcp, Udp };

// A secure session (HART-IP version 2): TLS on TCP. Either a pre-shared key (its
// identity, and a file that holds the key in hex) or certificates (a CA to verify the server,
// and optionally the client's own certificate and key). Only file names are kept here: keys are
// read when the channel opens, from files only their owner may read.
struct HartIpSecurity {
    std::string pskIdentity, pskKeyFile;
    std::string caFile, certFile, keyFile;

    bool psk() const { return !pskIdentity.empty(); }
};

// Where a HART-IP server listens and how it is reached:
//   hart-ip://HOST[:PORT]        version 1, TCP          hart-ip+udp://HOST[:PORT]   version 1, UDP
//   hart-ips://HOST[:PORT]?...   version 2, TLS on TCP, with psk-identity=ID&psk-key-file=FILE, or
//                                ca=FILE[&cert=FILE&key=FILE]
// (hart-ips+udp://, DTLS on UDP, is recognised and refused: not offered yet).
struct HartIpEndpoint {
    std::string host;  // a name or numeric IPv4 address, resolved when the session opens
    std::uint16_t port = 5094;
    HartIpCarrier carrier = HartIpCarrier::Tcp;
    std::optional<HartIpSecurity> security;

    std::string text() const { return host + ":" + std::to_string(port); }
    std::string url() const;  // the URL again, its options included (file names, never a key)
};

// Parses a URL of the HART-IP schemes above. HOST may be left out for the loopback address;
// PORT is 1 to 65535 (5094 when left out); each scheme takes its own options and refuses others.
// Throws std::invalid_argument saying what is wrong.
HartIpEndpoint parseHartIpUrl(std::string_view url);

struct HartIpTimeouts {
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds reply{3000};             // for the device's answer to a pass-through request
    std::chrono::milliseconds session{3000};           // for the server's answer to session initiate, keep-alive, close
    std::chrono::milliseconds inactivityClose{60000};  // asked of the server at session initiate
    // A session idle this long gets a keep-alive (at the latest after a third of the inactivity
    // time that the server chose, and never sooner than keepAliveFloor), from a timer of the
    // client's own.
    std::chrono::milliseconds keepAliveIdle{20000};
    // At most this many messages a second leave the client, of any kind, after a first burst of
    // as many: a server that asks for too much cannot make the client spin.
    unsigned maxMessagesPerSecond = 200;
};

// The shortest idle time before a keep-alive, whatever inactivity time the server confirms.
inline constexpr std::chrono::milliseconds keepAliveFloor{1000};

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
    // Holds the next message back as long as the client's message rate demands.
    void pace();
    // Hands on every message waiting by `until` that a device published; false when something
    // else waited (a close, a reset, bytes nobody asked for): no session is left to send in.
    bool takePublished(std::chrono::steady_clock::time_point until);
    // Whether `message` is a published one; if so, its frame goes to the burst listener.
    bool handOn(const Bytes& message);

    HartIpEndpoint endpoint_;
    HartIpTimeouts timeouts_;
    std::uint8_t version_;      // of every message: 1 in plaintext, 2 secured
    mutable std::mutex mutex_;  // the channel and the session's state, shared with the timer
    std::unique_ptr<HartIpChannel> channel_;
    double messageBudget_;  // messages that may leave now
    std::chrono::steady_clock::time_point budgetTime_;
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
