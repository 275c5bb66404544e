#pragma once
// HART-IP version 1 over TCP: the transport to a device (or a gateway) that speaks HART-IP.
// One session per connection; PDUs travel in pass-through messages with sequence numbers.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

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
    std::chrono::milliseconds reply{3000};             // for every message awaited from the server
    std::chrono::milliseconds inactivityClose{60000};  // asked of the server at session initiate
    std::chrono::milliseconds keepAliveIdle{20000};    // a session idle this long is checked with a keep-alive first
};

class HartIpClient final : public Transport {
public:
    // Connects and initiates a session as primary host; throws TransportError when the server
    // cannot be reached, does not answer in time or refuses the session.
    explicit HartIpClient(HartIpEndpoint endpoint, HartIpTimeouts timeouts = {});
    // Closes the session (waiting at most the reply timeout for the server's answer).
    ~HartIpClient() override;
    HartIpClient(const HartIpClient&) = delete;
    HartIpClient& operator=(const HartIpClient&) = delete;

    // One pass-through request and its reply. A session idle for keepAliveIdle is checked with a
    // keep-alive first. When the connection turns out broken, it connects once more with a new
    // session and sends the request again. A timeout, a reply out of sequence or a refusal
    // (error or NAK) throws TransportError; after a timeout or a reply out of sequence the
    // connection is dropped, so the next exchange starts a new session.
    Bytes exchange(const Bytes& request) override;

    const HartIpEndpoint& endpoint() const { return endpoint_; }

private:
    // Opens a session when there is none (or checks an idle one), then sends `request` when given;
    // a broken connection is worth one new session.
    Bytes inSession(const Bytes* request);
    void open();
    void drop();
    // Sends one request with message id `id` and returns the body of the server's response.
    Bytes transact(std::uint8_t id, const Bytes& body);
    void sendAll(const Bytes& message);
    void receive(std::uint8_t* into, std::size_t size, std::chrono::steady_clock::time_point deadline);

    HartIpEndpoint endpoint_;
    HartIpTimeouts timeouts_;
    int socket_ = -1;
    std::uint16_t sequence_ = 0;  // of the last request sent
    std::chrono::steady_clock::time_point lastTraffic_;
};

}  // namespace QBXHartComps::hart
