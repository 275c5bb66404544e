#pragma once
// The device as it leaves the factory: identity, settings and a plausible measurement.
#include <cstdint>
#include <optional>

#include "tools/ddsim/Device.h"

namespace ddsim {

Device factoryDevice();

// `device` with the status asked for on the command line, for rehearsing faults: the first bytes
// of command 48's reply (a byte other than 0 sets "more status available") and the diagnostic code.
Device withStatus(Device device, const Bytes& command48, std::optional<std::uint16_t> diagnosticCode);

// `device` as the one at polling address `index` of a loop: that polling address, and a device id
// and tag of its own (index 0 keeps the factory's).
Device onLoop(Device device, unsigned index);

// `device` in burst mode, bursting command `command`'s reply.
Device bursting(Device device, std::uint8_t command);

}  // namespace ddsim
