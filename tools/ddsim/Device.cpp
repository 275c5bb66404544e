/*
 * Keeps the wire bytes of each variable in a map keyed by name, with each entry's size fixed when
 * the device is built from the variable table. Every typed setter encodes its value through the
 * Encoding helpers and then goes through store, which refuses unknown names and sizes that differ
 * from the entry's. Fixing the loop current saves the measured output_current once and sets the
 * status bit, and releasing it restores that value and clears the bit.
 */
#include "tools/ddsim/Device.h"

#include <stdexcept>
#include <utility>

#include "tools/ddsim/Variables.h"

namespace ddsim {

namespace {
constexpr std::string_view loopCurrent = "output_current";
}

Device::Device() {
    // Each entry is sized from the table here, and store later rejects any other size. If a name
    // repeats, emplace keeps the first entry.
    for (const Variable& v : variables()) values_.emplace(std::string(v.name), Bytes(v.size, 0));
}

// The transparent std::less<> comparator lets find take a string_view without building a
// std::string.
const Bytes& Device::value(std::string_view name) const {
    auto found = values_.find(name);
    if (found == values_.end()) throw std::out_of_range("no variable " + std::string(name));
    return found->second;
}

void Device::store(std::string_view name, Bytes value) {
    auto found = values_.find(name);
    if (found == values_.end()) throw std::out_of_range("no variable " + std::string(name));
    if (value.size() != found->second.size()) {
        throw std::invalid_argument(std::to_string(value.size()) + " bytes for " + std::string(name));
    }
    found->second = std::move(value);
}

std::uint32_t Device::unsignedValue(std::string_view name) const { return getUnsigned(value(name)); }

void Device::setUnsigned(std::string_view name, std::uint32_t value) {
    Bytes bytes;
    // putUnsigned keeps only the variable's low bytes, so 0x01E240 into a 2-byte variable is
    // stored as E2 40.
    putUnsigned(bytes, value, variable(name).size);
    store(name, std::move(bytes));
}

void Device::setFloat(std::string_view name, float value) {
    Bytes bytes;
    putFloat(bytes, value);
    store(name, std::move(bytes));
}

void Device::setText(std::string_view name, std::string_view text) {
    // A variable of 6 bytes holds 6 * 4 / 3 = 8 characters, and packAscii packs them back into 6
    // bytes, which passes the size check in store.
    store(name, packAscii(text, variable(name).size * 4 / 3));
}

Bytes Device::uniqueAddress() const {
    // Only the low six bits of manufacturer_id are kept. A manufacturer of 17 and a device type of
    // 12 start the address with 0x11 0x0C.
    Bytes address{static_cast<std::uint8_t>(unsignedValue("manufacturer_id") & 0x3F),
                  static_cast<std::uint8_t>(unsignedValue("device_type"))};
    const Bytes& id = value("device_id");
    address.insert(address.end(), id.begin(), id.end());
    return address;
}

void Device::fixLoopCurrent(Bytes milliamperes) {
    // The measured value is saved only on the first fix. A second fix replaces the fixed current,
    // but a release still restores the real reading.
    if (!measuredLoopCurrent_) measuredLoopCurrent_ = value(loopCurrent);
    store(loopCurrent, std::move(milliamperes));
    setStatus(status::loopCurrentFixed);
}

void Device::followPollingAddress() {
    if (unsignedValue("polling_address") == 0) {
        releaseLoopCurrent();
        return;
    }
    Bytes fourMilliamperes;
    putFloat(fourMilliamperes, 4.0f);
    fixLoopCurrent(std::move(fourMilliamperes));
}

void Device::releaseLoopCurrent() {
    // std::exchange moves the saved value out and empties the optional in one step. A second
    // release therefore has nothing to restore and only clears the status bit.
    if (measuredLoopCurrent_) store(loopCurrent, *std::exchange(measuredLoopCurrent_, std::nullopt));
    clearStatus(status::loopCurrentFixed);
}

}  // namespace ddsim
