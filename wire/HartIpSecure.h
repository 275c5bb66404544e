#pragma once
// HART-IP version 2's secure channel (OpenSSL): TLS over TCP, with a pre-shared key or with
// certificates. Pre-shared keys use TLS 1.2's PSK suites with AES-GCM, which a capture tool
// holding the key can decrypt.
#include <memory>

#include "wire/HartIp.h"
#include "wire/HartIpSocket.h"

namespace QBXHartComps::hart {

// Runs the handshake on `socket` by `deadline`. Throws TransportError (requestSent false) when a
// key or certificate cannot be used or the handshake fails (a wrong key among its causes).
std::unique_ptr<HartIpChannel> openSecureChannel(std::unique_ptr<ConnectedSocket> socket, const HartIpSecurity& security,
                                                 HartIpChannel::Deadline deadline);

}  // namespace QBXHartComps::hart
