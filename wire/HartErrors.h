#pragma once
// Why an exchange with a device failed: one type per cause, all of them LinkError. Front ends
// tell the causes apart by type (a refusal by response code is no error: it comes back in the
// exchange).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "wire/HartIdentity.h"

namespace QBXHartComps::hart {

class LinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device could not be reached, did not answer in time, or the transport broke its protocol.
// `requestSent` tells whether the request may have reached the device: false only when the
// failure came before any of it was sent (no connection, no session).
class TransportError : public LinkError {
public:
    explicit TransportError(const std::string& what, bool requestSent = true)
        : LinkError(what), requestSent_(requestSent) {}
    bool requestSent() const noexcept { return requestSent_; }

private:
    bool requestSent_;
};

// A reply that is not a well-formed answer to the request: its delimiter, address, command, byte
// count, length or checksum is wrong, or its data does not fit the command.
class FrameError : public LinkError {
public:
    using LinkError::LinkError;
};

// A command that cannot be laid out (an item without a variable, a type the codec does not know)
// or a request value that cannot be sent (none, of the wrong form, out of range). Nothing is sent.
class CodecError : public LinkError {
public:
    using LinkError::LinkError;
};

// The device (or a gateway on the way) answered with a communication-error report: the first
// status byte has bit 7 set and its other bits say what was wrong with the request it received.
// The command was not carried out.
class CommunicationError : public LinkError {
public:
    CommunicationError(std::uint8_t command, std::uint8_t status);
    std::uint8_t command() const noexcept { return command_; }
    std::uint8_t status() const noexcept { return status_; }
    // The names of the status byte's error bits: "vertical parity error, framing error".
    static std::string bitNames(std::uint8_t status);

private:
    std::uint8_t command_, status_;
};

// Command 0 was answered by another device than the one the component describes. Nothing else
// was sent to it.
class IdentityError : public LinkError {
public:
    // `servedBy`: the registered component that describes the found device, when there is one.
    IdentityError(const DeviceIdentity& expected, const DeviceIdentity& found, std::optional<std::string> servedBy);
    const DeviceIdentity& expected() const noexcept { return expected_; }
    const DeviceIdentity& found() const noexcept { return found_; }
    const std::optional<std::string>& servedBy() const noexcept { return servedBy_; }

private:
    DeviceIdentity expected_, found_;
    std::optional<std::string> servedBy_;
};

// No read command's reply (no write command's request) carries the variable.
class NotCarriedError : public LinkError {
public:
    using LinkError::LinkError;
};

// A command that changes the device went out and no well-formed reply came back: whether the
// device carried it out is unknown. It is never sent again by the link; the host keeps the value
// it had before.
class OutcomeUnknownError : public LinkError {
public:
    OutcomeUnknownError(std::uint8_t command, const std::string& cause);
    std::uint8_t command() const noexcept { return command_; }

private:
    std::uint8_t command_;
};

}  // namespace QBXHartComps::hart
