// The channel an endpoint names.
#include "wire/HartIpChannel.h"

#include "wire/HartIp.h"
#include "wire/HartIpSecure.h"
#include "wire/HartIpSocket.h"

namespace QBXHartComps::hart {

// The deadline is fixed before connecting, so the TLS handshake only gets whatever part of
// connectTimeout the TCP connect leaves.
std::unique_ptr<HartIpChannel> openHartIpChannel(const HartIpEndpoint& endpoint, std::chrono::milliseconds connectTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + connectTimeout;
    auto socket = std::make_unique<ConnectedSocket>(endpoint, connectTimeout);
    // A secured endpoint hands its socket to the TLS layer, which finishes the handshake before
    // returning; otherwise the socket carries messages as they are.
    if (endpoint.security) return openSecureChannel(std::move(socket), *endpoint.security, deadline);
    return std::make_unique<PlainChannel>(std::move(socket));
}

}  // namespace QBXHartComps::hart
