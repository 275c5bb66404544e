#pragma once
// What carries HART PDUs between the host and a device: HART-IP over TCP, or a test's fake.
#include <cstdint>
#include <functional>
#include <vector>

#include "wire/HartErrors.h"

namespace QBXHartComps::hart {

using Bytes = std::vector<std::uint8_t>;

// The state of the connection to the device, as front ends show it.
enum class ConnectionState {
    Online,        // the last exchange (or keep-alive) was answered
    Lost,          // the last exchange failed; the next one tries a new connection
    Reconnecting,  // a new connection or session is being opened after a loss
};
const char* connectionStateName(ConnectionState state);  // "online", "lost", "reconnecting"
using ConnectionListener = std::function<void(ConnectionState)>;

class Transport {
public:
    virtual ~Transport() = default;
    // Sends one request frame (delimiter to checksum, no preambles) and returns the device's reply
    // frame in the same form; throws TransportError. It never sends a request twice by itself:
    // whether a request may be repeated is the caller's decision.
    virtual Bytes exchange(const Bytes& request) = 0;
    // Tells `listener` of every change of the connection's state, possibly from a thread of the
    // transport's own (a keep-alive timer). A transport without such changes never calls it.
    virtual void setConnectionListener(ConnectionListener listener) { (void)listener; }
};

}  // namespace QBXHartComps::hart
