#pragma once
// What carries HART PDUs between the host and a device: HART-IP over TCP, or a test's fake.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace QBXHartComps::hart {

using Bytes = std::vector<std::uint8_t>;

// The device could not be reached or did not answer in time, or the transport broke its protocol.
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Sends one request frame (delimiter to checksum, no preambles) and returns the device's reply
    // frame in the same form; throws TransportError.
    virtual Bytes exchange(const Bytes& request) = 0;
};

}  // namespace QBXHartComps::hart
