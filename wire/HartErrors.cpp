// The texts of the link's errors.
#include "wire/HartErrors.h"

#include <cstdio>

namespace QBXHartComps::hart {

namespace {

// Two upper-case hex digits after "0x", as in 0x4A: five characters and the terminator fit the
// buffer.
std::string hex(std::uint8_t byte) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", byte);
    return buffer;
}

}  // namespace

// Names come in descending bit order, so 0x50 gives "vertical parity error, framing error"; bit 7,
// which marks the report, and the reserved bits are never named, and a status with only those
// gives "no error bit named".
std::string CommunicationError::bitNames(std::uint8_t status) {
    // Bits 2 and 0 are reserved.
    static constexpr std::pair<std::uint8_t, const char*> bits[] = {
        {0x40, "vertical parity error"}, {0x20, "overrun error"},   {0x10, "framing error"},
        {0x08, "longitudinal parity error"}, {0x02, "buffer overflow"},
    };
    std::string names;
    for (const auto& [mask, name] : bits) {
        if (!(status & mask)) continue;
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names.empty() ? "no error bit named" : names;
}

// The text carries the command number, the status in hex and its bit names.
CommunicationError::CommunicationError(std::uint8_t command, std::uint8_t status)
    : LinkError("the device reported a communication error to command " + std::to_string(command) + ": status " +
                hex(status) + " (" + bitNames(status) + "); the command was not carried out"),
      command_(command),
      status_(status) {}

// Without servedBy the text says that no registered component describes the found device.
IdentityError::IdentityError(const DeviceIdentity& expected, const DeviceIdentity& found,
                             std::optional<std::string> servedBy)
    : LinkError("the device is not the one this component describes: it is " + found.text() +
                ", the component describes " + expected.text() + "; " +
                (servedBy ? "the registered component " + *servedBy + " describes it"
                          : std::string("no registered component describes it"))),
      expected_(expected),
      found_(found),
      servedBy_(std::move(servedBy)) {}

// The cause is quoted in parentheses within the text.
OutcomeUnknownError::OutcomeUnknownError(std::uint8_t command, const std::string& cause)
    : LinkError("command " + std::to_string(command) + " was sent but no well-formed reply came back (" + cause +
                "): whether the device carried it out is unknown, and it is not sent again"),
      command_(command) {}

}  // namespace QBXHartComps::hart
