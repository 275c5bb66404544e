#pragma once
// Who answers at the polling addresses of a HART network: command 0 in short frames, the reply
// read from the universal layout alone, so that any device answers, whatever describes it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/HartGateway.h"
#include "wire/HartIdentity.h"
#include "wire/HartLink.h"
#include "wire/HartTransport.h"

namespace QBXHartComps::hart {

struct PolledDevice {
    std::uint8_t pollingAddress = 0;
    DeviceIdentity identity;
    std::uint8_t universalRevision = 0;
    std::uint32_t deviceId = 0;
    std::optional<std::string> tag;  // command 13's, when the device answered it
    // An I/O system's sub-devices (commands 74 and 84); nullopt for a device that is none.
    std::optional<std::vector<SubDevice>> subDevices;
};

// Command 0 to `pollingAddress`, then command 13 for the tag of a device that identified itself
// and command 74 (and 84 for each sub-device) in case it is an I/O system;
// nullopt when nothing (or nothing well-formed) answers there.
// A device that answers with an error response code or a communication error is still there,
// and is returned with an identity of zeros. Throws TransportError only when the transport itself
// cannot go on (no connection could be opened).
std::optional<PolledDevice> poll(Transport& transport, std::uint8_t pollingAddress);

// The polling addresses a scan visits, `first` to `last`.
struct AddressRange {
    std::uint8_t first = 0, last = 63;
};
// "N" or "N-M", within 0 to 63, N at most M; throws std::invalid_argument saying what is wrong.
AddressRange parseAddressRange(std::string_view text);

// Polls the addresses of `range` in order, reporting each as a progress step.
std::vector<PolledDevice> scan(Transport& transport, AddressRange range = {}, const ProgressCallback& progress = {});

}  // namespace QBXHartComps::hart
