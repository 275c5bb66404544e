// HART frames: building requests and checking replies.
#include "wire/HartFrame.h"

#include <cstdio>
#include <string>

namespace QBXHartComps::hart {

namespace {

// Request and reply delimiters, short and long form.
constexpr std::uint8_t kShortRequest = 0x02;
constexpr std::uint8_t kLongRequest = 0x82;
constexpr std::uint8_t kShortReply = 0x06;
constexpr std::uint8_t kLongReply = 0x86;
// Set in the first address byte of every request sent.
constexpr std::uint8_t kPrimaryMaster = 0x80;
// The device may set this bit in its reply's first address byte; parseReply masks it off before
// comparing.
constexpr std::uint8_t kBurstMode = 0x40;

std::string hex(std::uint8_t b) {
    char text[5];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// XOR of the first `length` bytes; for a reply it is taken over all but the last byte and compared
// with that last byte.
std::uint8_t checksum(const Bytes& frame, std::size_t length) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < length; ++i) x ^= frame[i];
    return x;
}

// Layout: delimiter, address, command, byte count, data, checksum over everything before it; the
// byte count is one byte, hence the limit of 255.
Bytes frame(std::uint8_t delimiter, const Bytes& address, std::uint8_t command, const Bytes& data) {
    if (data.size() > 255) throw std::invalid_argument("a HART frame carries at most 255 data bytes");
    // Sized once up front: besides saving reallocations, this keeps GCC 12's -Warray-bounds from
    // misreading the growth of a one-byte vector inside insert (a known false positive at -O3).
    Bytes out;
    out.reserve(1 + address.size() + 2 + data.size() + 1);
    out.push_back(delimiter);
    out.insert(out.end(), address.begin(), address.end());
    out.push_back(command);
    out.push_back(static_cast<std::uint8_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(checksum(out, out.size()));
    return out;
}

}  // namespace

// The manufacturer id keeps only its low 6 bits, leaving the top two for the master and burst-mode
// flags; the device id gives its low 24 bits, most significant first, so 0x123456 becomes 12 34
// 56.
LongAddress longAddress(std::uint8_t manufacturerId, std::uint8_t deviceType, std::uint32_t deviceId) {
    return {static_cast<std::uint8_t>(manufacturerId & 0x3F), deviceType, static_cast<std::uint8_t>(deviceId >> 16),
            static_cast<std::uint8_t>(deviceId >> 8), static_cast<std::uint8_t>(deviceId)};
}

// The address must fit six bits: polling address 5 gives the address byte 0x85.
Bytes shortRequest(std::uint8_t pollingAddress, std::uint8_t command, const Bytes& data) {
    if (pollingAddress > 63)
        throw std::invalid_argument("polling address " + std::to_string(pollingAddress) + " above 63");
    return frame(kShortRequest, {static_cast<std::uint8_t>(kPrimaryMaster | pollingAddress)}, command, data);
}

// The address is copied, so the caller's array keeps its first byte without the master bit.
Bytes longRequest(const LongAddress& address, std::uint8_t command, const Bytes& data) {
    Bytes field(address.begin(), address.end());
    field[0] |= kPrimaryMaster;
    return frame(kLongRequest, field, command, data);
}

// Zero is success, the listed codes are warnings, every other code is an error: 8 and 100 give
// false, 16 gives true.
bool isError(int c) {
    const bool warning = c == 8 || c == 14 || (c >= 24 && c <= 27) || c == 30 || c == 31 || (c >= 96 && c <= 127);
    return c != 0 && !warning;
}

// The request's delimiter decides the form and address length expected of the reply; checks go
// from delimiter to length, checksum, address and command.
Reply parseReply(const Bytes& request, const Bytes& reply) {
    if (request.empty() || (request[0] != kShortRequest && request[0] != kLongRequest))
        throw std::invalid_argument("not a request frame");
    const bool longForm = request[0] == kLongRequest;
    const std::size_t addressLength = longForm ? 5 : 1;
    const std::size_t header = 1 + addressLength + 2;  // delimiter, address, command, byte count

    if (reply.empty()) throw FrameError("empty reply");
    if (reply[0] != kShortReply && reply[0] != kLongReply)
        throw FrameError("reply with unknown delimiter " + hex(reply[0]));
    if ((reply[0] == kLongReply) != longForm)
        throw FrameError(std::string("reply delimiter ") + hex(reply[0]) + " answers a " +
                         (longForm ? "long" : "short") + "-frame request");
    // Needs at least the header and one more byte before the byte count can be read.
    if (reply.size() < header + 1)
        throw FrameError("reply truncated to " + std::to_string(reply.size()) +
                         " bytes, before its byte count and checksum");
    const std::uint8_t byteCount = reply[header - 1];
    if (byteCount < 2)
        throw FrameError("reply byte count " + std::to_string(byteCount) +
                         ": a reply carries at least the two status bytes");
    // Short form: header 4 and byte count 2 give a frame of exactly 7 bytes; any other size is
    // rejected below.
    const std::size_t length = header + byteCount + 1;
    if (reply.size() < length)
        throw FrameError("reply truncated: byte count " + std::to_string(byteCount) + " needs " +
                         std::to_string(length) + " bytes, the frame has " + std::to_string(reply.size()));
    if (reply.size() > length)
        throw FrameError(std::to_string(reply.size() - length) + " bytes after the reply's checksum");
    if (std::uint8_t sum = checksum(reply, length - 1); sum != reply[length - 1])
        throw FrameError("reply checksum " + hex(reply[length - 1]) + ", the bytes give " + hex(sum));

    // The burst-mode bit of the first address byte is the device's to set.
    if (static_cast<std::uint8_t>(reply[1] & ~kBurstMode) != request[1])
        throw FrameError("reply from address byte " + hex(reply[1]) + ", the request went to " + hex(request[1]));
    // Only the long form has bytes here; they must match exactly, as no flag bits are the device's
    // to change.
    for (std::size_t i = 2; i <= addressLength; ++i)
        if (reply[i] != request[i])
            throw FrameError("reply from another device: address byte " + std::to_string(i - 1) + " is " +
                             hex(reply[i]) + ", the request went to " + hex(request[i]));
    const std::uint8_t command = reply[1 + addressLength];
    if (command != request[1 + addressLength])
        throw FrameError("reply to command " + std::to_string(command) + ", the request was command " +
                         std::to_string(request[1 + addressLength]));

    // The byteCount bytes after the header: the two status bytes, then the data.
    return Reply{command, Bytes(reply.begin() + static_cast<std::ptrdiff_t>(header),
                                reply.begin() + static_cast<std::ptrdiff_t>(header + byteCount))};
}

}  // namespace QBXHartComps::hart
