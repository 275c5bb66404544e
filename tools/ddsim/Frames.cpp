/*
 * Turns raw bytes into a RequestFrame, accepting only a short or long request delimiter, an exact
 * length that agrees with the byte count, and a matching XOR checksum. It then builds the reply
 * frame, which echoes the request's address and command. The same checksum is used when parsing
 * and when building.
 */
#include "tools/ddsim/Frames.h"

namespace ddsim {

namespace {
std::uint8_t checksum(ByteView bytes) {
    std::uint8_t sum = 0;
    // Because this is an XOR sum, a well-formed frame including its checksum XORs to zero.
    for (std::uint8_t b : bytes) sum ^= b;
    return sum;
}
}  // namespace

std::optional<RequestFrame> parseRequest(ByteView bytes) {
    if (bytes.empty()) return std::nullopt;
    RequestFrame frame;
    if (bytes[0] == delimiter::longRequest) {
        frame.longAddress = true;
    } else if (bytes[0] != delimiter::shortRequest) {
        return std::nullopt;
    }
    const std::size_t addressSize = frame.longAddress ? 5 : 1;
    // The byte count sits at index 3 in a short frame and at index 7 in a long one.
    const std::size_t countAt = 1 + addressSize + 1;  // delimiter, address, command
    // This ensures the count byte and the checksum byte exist before they are read.
    if (bytes.size() < countAt + 2) return std::nullopt;
    const std::size_t count = bytes[countAt];
    // The length must match exactly: a short frame with count 2 is 3 + 1 + 2 + 1 = 7 bytes, and
    // any trailing byte rejects it.
    if (bytes.size() != countAt + 1 + count + 1) return std::nullopt;
    if (checksum(bytes.first(bytes.size() - 1)) != bytes.back()) return std::nullopt;
    frame.address.assign(bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(addressSize));
    frame.command = bytes[countAt - 1];
    frame.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(countAt) + 1, bytes.end() - 1);
    return frame;
}

Bytes buildReply(const RequestFrame& request, std::uint8_t responseCode, std::uint8_t deviceStatus, ByteView data) {
    Bytes reply;
    reply.reserve(1 + request.address.size() + 4 + data.size() + 1);
    reply.push_back(request.longAddress ? delimiter::longReply : delimiter::shortReply);
    reply.insert(reply.end(), request.address.begin(), request.address.end());
    reply.push_back(request.command);
    // The count covers the response code and the status byte as well as the data, so 3 data bytes
    // give 5.
    reply.push_back(static_cast<std::uint8_t>(2 + data.size()));
    reply.push_back(responseCode);
    reply.push_back(deviceStatus);
    reply.insert(reply.end(), data.begin(), data.end());
    // The checksum is taken over everything pushed so far, delimiter included.
    reply.push_back(checksum(reply));
    return reply;
}

}  // namespace ddsim
