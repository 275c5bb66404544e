#pragma once
// The HART-IP message header (versions 1 and 2 alike): version, message type, message id, status,
// sequence number and byte count (header included), the last two big-endian.
#include <cstddef>
#include <cstdint>

#include "tools/ddsim/Encoding.h"

namespace ddsim::hartip {

inline constexpr std::uint8_t version = 1;        // plaintext sessions
inline constexpr std::uint8_t secureVersion = 2;  // sessions over TLS or DTLS
inline constexpr std::size_t headerSize = 8;

namespace type {
inline constexpr std::uint8_t request = 0;
inline constexpr std::uint8_t response = 1;
inline constexpr std::uint8_t publish = 2;  // sent unasked: a bursting device's frame
inline constexpr std::uint8_t error = 3;
inline constexpr std::uint8_t nak = 15;
}  // namespace type

namespace id {
inline constexpr std::uint8_t sessionInitiate = 0;
inline constexpr std::uint8_t sessionClose = 1;
inline constexpr std::uint8_t keepAlive = 2;
inline constexpr std::uint8_t passThrough = 3;
}  // namespace id

struct Header {
    std::uint8_t version = hartip::version;
    std::uint8_t type = type::request;
    std::uint8_t id = 0;
    std::uint8_t status = 0;
    std::uint16_t sequence = 0;
    std::uint16_t byteCount = headerSize;
};

Header parseHeader(ByteView bytes);  // the first headerSize bytes

// A whole message: `header` with its byte count set, then `body`.
Bytes message(Header header, ByteView body);

}  // namespace ddsim::hartip
