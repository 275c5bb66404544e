#pragma once
// HART frames as HART-IP carries them (no preambles): delimiter, address, command, byte count,
// data, checksum (XOR of every byte before it).
#include <cstdint>
#include <optional>

#include "tools/ddsim/Encoding.h"

namespace ddsim {

namespace delimiter {
inline constexpr std::uint8_t shortRequest = 0x02;
inline constexpr std::uint8_t longRequest = 0x82;
inline constexpr std::uint8_t shortReply = 0x06;
inline constexpr std::uint8_t longReply = 0x86;
inline constexpr std::uint8_t longBurst = 0x81;
}  // namespace delimiter

struct RequestFrame {
    bool longAddress = false;
    Bytes address;  // 1 or 5 bytes, as received
    std::uint8_t command = 0;
    Bytes data;
};

// The request in `bytes`, or nullopt when they are not exactly one request frame with a correct
// checksum.
std::optional<RequestFrame> parseRequest(ByteView bytes);

// The reply to `request`: its address and command, then response code, device status and data.
Bytes buildReply(const RequestFrame& request, std::uint8_t responseCode, std::uint8_t deviceStatus, ByteView data);

}  // namespace ddsim
