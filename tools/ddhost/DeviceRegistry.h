#pragma once
// The registry's record of which component describes which HART device (HARTDevice\MM-TT-RR).
#include <optional>
#include <string>

#include "wire/HartIdentity.h"
#include "platform/Registry.h"

namespace ddhost {

// The device that the component registered as `progId` (its KernelInformation) describes.
std::optional<QBXHartComps::hart::DeviceIdentity> registeredDevice(const platform::Registry::Keys& keys,
                                                                   const std::string& progId);
// The ProgID of the registered component that describes `identity`.
std::optional<std::string> componentFor(const platform::Registry::Keys& keys,
                                        const QBXHartComps::hart::DeviceIdentity& identity);

}  // namespace ddhost
