#pragma once
// Who answers at the polling addresses of a HART network: command 0 in short frames, the reply
// read from the universal layout alone, so that any device answers, whatever describes it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
};

// Command 0 to `pollingAddress`, then command 13 for the tag of a device that identified itself;
// nullopt when nothing (or nothing well-formed) answers there.
// A device that answers with an error response code or a communication error is still there,
// and is returned with an identity of zeros. Throws TransportError only when the transport itself
// cannot go on (no connection could be opened).
std::optional<PolledDevice> poll(Transport& transport, std::uint8_t pollingAddress);

// Polls addresses 0 to 63 in order, reporting each as a progress step.
std::vector<PolledDevice> scan(Transport& transport, const ProgressCallback& progress = {});

}  // namespace QBXHartComps::hart
