#pragma once
// The device as it leaves the factory: identity, settings and a plausible measurement.
#include "tools/ddsim/Device.h"

namespace ddsim {

Device factoryDevice();

}  // namespace ddsim
