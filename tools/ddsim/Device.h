#pragma once
// The state of the simulated device: the wire bytes of every variable and the device status byte.
// Not thread-safe; the Responder serialises access.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tools/ddsim/Encoding.h"

namespace ddsim {

// Bits of the device status byte that the device itself sets.
namespace status {
inline constexpr std::uint8_t loopCurrentFixed = 0x08;
inline constexpr std::uint8_t moreStatusAvailable = 0x10;
inline constexpr std::uint8_t coldStart = 0x20;
inline constexpr std::uint8_t configurationChanged = 0x40;
}  // namespace status

class Device {
public:
    // Every variable present, all bytes zero.
    Device();

    const Bytes& value(std::string_view name) const;
    // Stores the wire bytes of `name`; throws std::invalid_argument when the size is not the variable's.
    void store(std::string_view name, Bytes value);

    std::uint32_t unsignedValue(std::string_view name) const;
    void setUnsigned(std::string_view name, std::uint32_t value);
    void setFloat(std::string_view name, float value);
    void setText(std::string_view name, std::string_view text);

    // The five bytes of the long frame address without the master and burst bits.
    Bytes uniqueAddress() const;

    std::uint8_t status() const { return status_; }
    void setStatus(std::uint8_t bits) { status_ |= bits; }
    void clearStatus(std::uint8_t bits) { status_ &= static_cast<std::uint8_t>(~bits); }

    // Fixes the loop current at `milliamperes` (wire bytes) until released; the measured current
    // comes back on release.
    void fixLoopCurrent(Bytes milliamperes);
    void releaseLoopCurrent();
    // A device at a polling address other than 0 is multidropped: its loop current stays fixed at
    // 4 mA until the address is 0 again, when the measured current comes back.
    void followPollingAddress();

private:
    std::map<std::string, Bytes, std::less<>> values_;
    std::uint8_t status_ = 0;
    std::optional<Bytes> measuredLoopCurrent_;  // set while the current is fixed
};

}  // namespace ddsim
