#pragma once
// A connected socket to a HART-IP server, and the plain channel over it: TCP carries a stream of
// messages, each ended by its header's byte count; UDP carries one message per datagram.
#include <poll.h>

#include <string>

#include "wire/HartIp.h"
#include "wire/HartIpChannel.h"

namespace QBXHartComps::hart {

// A socket connected to the endpoint's host (resolved, IPv4) and port, non-blocking; closed with
// the object.
class ConnectedSocket {
public:
    // Throws TransportError (requestSent false): "cannot connect to HOST:PORT: why".
    ConnectedSocket(const HartIpEndpoint& endpoint, std::chrono::milliseconds connectTimeout);
    ~ConnectedSocket();
    ConnectedSocket(const ConnectedSocket&) = delete;
    ConnectedSocket& operator=(const ConnectedSocket&) = delete;

    int fd() const { return fd_; }
    bool stream() const { return stream_; }
    const std::string& where() const { return where_; }
    // Waits until the socket is ready for `events` or `deadline` passes; false then.
    bool wait(short events, HartIpChannel::Deadline deadline) const;

private:
    int fd_ = -1;
    bool stream_;
    std::string where_;
};

class PlainChannel final : public HartIpChannel {
public:
    explicit PlainChannel(std::unique_ptr<ConnectedSocket> socket) : socket_(std::move(socket)) {}
    void send(const Bytes& message, Deadline deadline) override;
    Bytes receive(Deadline deadline, std::chrono::milliseconds wait) override;
    bool readable(Deadline deadline) override { return socket_->wait(POLLIN, deadline); }
    bool closedByPeer() override;

private:
    // Reads exactly `size` bytes of a stream by `deadline`.
    void read(std::uint8_t* into, std::size_t size, Deadline deadline, std::chrono::milliseconds wait);

    std::unique_ptr<ConnectedSocket> socket_;
};

}  // namespace QBXHartComps::hart
