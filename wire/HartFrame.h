#pragma once
// HART frames as a primary master sends and receives them, without preambles: requests to a
// polling address (short frame) or to a device's long address (long frame), and the checks of a
// device's reply against the request it answers.
#include <array>
#include <cstdint>

#include "wire/HartErrors.h"
#include "wire/HartTransport.h"

namespace QBXHartComps::hart {

// The five bytes of a long address without the master bit: manufacturer id (low six bits),
// device type, device id (three bytes, most significant first).
using LongAddress = std::array<std::uint8_t, 5>;
LongAddress longAddress(std::uint8_t manufacturerId, std::uint8_t deviceType, std::uint32_t deviceId);

// Request frames from the primary master: delimiter, address, command, byte count, data, checksum.
// Throws std::invalid_argument for a polling address above 63 or more than 255 data bytes.
Bytes shortRequest(std::uint8_t pollingAddress, std::uint8_t command, const Bytes& data);
Bytes longRequest(const LongAddress& address, std::uint8_t command, const Bytes& data);

// A checked reply.
struct Reply {
    std::uint8_t command = 0;
    Bytes payload;  // the two status bytes, then the data

    // The first status byte has bit 7 set: it reports a communication error that the device saw in
    // the request (the byte's other bits), not a response code; the second byte is the device status.
    bool communicationError() const { return (payload.at(0) & 0x80) != 0; }
};

// Whether a response code is an error by HART's classes: the command was not carried out and
// the reply's data, if any, means nothing. 0 is success; 8, 14, 24 to 27, 30, 31 and 96 to 127
// are warnings (carried out); every other code is an error.
bool isError(int responseCode);

// Checks `frame` as the reply to `request` (a frame built above): delimiter of the same frame
// form, our address with the master bit as sent (a device in burst mode may set the burst bit),
// the command echoed, a byte count of at least 2 that matches the frame's length, and the checksum.
// Throws FrameError.
Reply parseReply(const Bytes& request, const Bytes& frame);

}  // namespace QBXHartComps::hart
