#pragma once
// What carries a HART-IP client's messages: a TCP connection, plain or secured with TLS, or UDP
// datagrams. The session on top (HartIpClient) frames, numbers and times the messages; a channel
// only moves whole messages and says why it could not.
#include <chrono>
#include <memory>
#include <string>

#include "wire/HartTransport.h"

namespace QBXHartComps::hart {

struct HartIpEndpoint;

class HartIpChannel {
public:
    using Deadline = std::chrono::steady_clock::time_point;
    virtual ~HartIpChannel() = default;

    // Sends one whole message by `deadline`; throws TransportError (requestSent() false when none
    // of it left).
    virtual void send(const Bytes& message, Deadline deadline) = 0;
    // The next whole message by `deadline` (`wait` is the time named in the error); throws
    // TransportError. On a stream, a byte count below the header's size ends the message with its
    // header.
    virtual Bytes receive(Deadline deadline, std::chrono::milliseconds wait) = 0;
    // Whether something waits to be read by `deadline`: a message, or the peer's close.
    virtual bool readable(Deadline deadline) = 0;
    // Whether the peer closed or reset the channel while it was idle (a datagram channel cannot tell).
    virtual bool closedByPeer() { return false; }
};

// Opens the channel that `endpoint` names (its carrier and security), within `connectTimeout` for
// the connection and the secure handshake. Throws TransportError; a secure channel whose key or
// certificate cannot be used throws before anything is sent.
std::unique_ptr<HartIpChannel> openHartIpChannel(const HartIpEndpoint& endpoint,
                                                 std::chrono::milliseconds connectTimeout);

}  // namespace QBXHartComps::hart
