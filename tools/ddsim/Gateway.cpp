#include "tools/ddsim/Gateway.h"

#include <algorithm>
#include <string>

#include "tools/ddsim/Commands.h"
#include "tools/ddsim/FactorySettings.h"

namespace ddsim {

namespace {

constexpr std::uint8_t gatewayDeviceType = 0x7E;
constexpr std::uint8_t foreignDeviceType = 0x0D;
constexpr std::size_t longTagSize = 32;

// Command 84's reply: index, card, channel, manufacturer (16 bits), expanded device type
// (manufacturer and device type), device id, universal revision, long tag (Latin-1, 32 bytes,
// padded with NUL), device revision, profile and private label distributor.
Bytes identitySummaryOf(unsigned index, unsigned card, unsigned channel, const Device& device, const std::string& tag) {
    Bytes out;
    putUnsigned(out, index, 2);
    out.push_back(static_cast<std::uint8_t>(card));
    out.push_back(static_cast<std::uint8_t>(channel));
    const std::uint32_t manufacturer = device.unsignedValue("manufacturer_id");
    putUnsigned(out, manufacturer, 2);
    putUnsigned(out, manufacturer << 8 | device.unsignedValue("device_type"), 2);
    putUnsigned(out, device.unsignedValue("device_id"), 3);
    out.push_back(static_cast<std::uint8_t>(device.unsignedValue("universal_revision")));
    Bytes longTag(tag.begin(), tag.end());
    longTag.resize(longTagSize, 0);
    out.insert(out.end(), longTag.begin(), longTag.end());
    out.push_back(static_cast<std::uint8_t>(device.unsignedValue("transmitter_revision")));
    out.push_back(1);  // profile: a process automation device
    putUnsigned(out, manufacturer, 2);
    return out;
}

Device subDeviceState(unsigned index, std::string& tag) {
    Device device = factoryDevice();
    device.setUnsigned("device_id", device.unsignedValue("device_id") + 0x100 + index);
    const bool foreign = index % 8 == 0;
    if (foreign) device.setUnsigned("device_type", foreignDeviceType);
    tag = (foreign ? "XT-" : "LT-") + std::to_string(200 + index);
    device.setText("tag", tag);
    return device;
}

// Every sub-device's faults with those of sub-device `index` added.
Faults faultsOf(unsigned index, Faults faults, const std::map<unsigned, Faults>& bySubDevice) {
    auto own = bySubDevice.find(index);
    if (own == bySubDevice.end()) return faults;
    for (const auto& [command, code] : own->second.forcedCodes) faults.forcedCodes[command] = code;
    faults.droppedCommands.insert(own->second.droppedCommands.begin(), own->second.droppedCommands.end());
    return faults;
}

}  // namespace

Device gatewayDevice() {
    Device device = factoryDevice();
    device.setUnsigned("device_type", gatewayDeviceType);
    device.setUnsigned("device_id", 0x0F0001);
    device.setText("tag", "GATEWAY");
    device.setText("message", "SIMULATED I/O SYSTEM");
    return device;
}

Gateway::Gateway(unsigned subDevices, const Faults& faults, const std::map<unsigned, Faults>& bySubDevice, TankOptions tank)
    : Responder(gatewayDevice(), {}), address_(gatewayDevice().uniqueAddress()) {
    identities_.push_back(identitySummaryOf(0, 0, 0, gatewayDevice(), "GATEWAY"));
    for (unsigned index = 1; index <= subDevices; ++index) {
        std::string tag;
        Device device = subDeviceState(index, tag);
        identities_.push_back(identitySummaryOf(index, (index - 1) / channelsPerCard, (index - 1) % channelsPerCard, device, tag));
        subDevices_.push_back(std::make_unique<Responder>(std::move(device), faultsOf(index, faults, bySubDevice), tank));
    }
}

std::optional<Bytes> Gateway::respond(ByteView frame) {
    std::optional<RequestFrame> request = parseRequest(frame);
    if (!request) return std::nullopt;
    const std::uint8_t command = request->command;
    // Its identity and tag as any device's; the I/O system's own commands; nothing else.
    if (command == 0 || command == 11 || command == 13) return Responder::respond(frame);
    if (!request->longAddress || (request->address[0] & 0x3F) != address_[0] ||
        !std::equal(address_.begin() + 1, address_.end(), request->address.begin() + 1)) {
        return std::nullopt;
    }
    Outcome outcome{code::notImplemented, {}, false};
    if (command == 74) outcome = capabilities();
    if (command == 84) outcome = identitySummary(request->data);
    if (command == 77) outcome = passThrough(request->data);
    if (outcome.silent) return std::nullopt;
    if (outcome.code != code::success) outcome.data.clear();
    return buildReply(*request, outcome.code, 0, outcome.data);
}

// Command 74: cards, channels per card, sub-devices per channel, devices detected (the sub-devices
// and the I/O system), delayed responses (none: every answer comes at once), primary master, retries.
Outcome Gateway::capabilities() const {
    const unsigned cards = (static_cast<unsigned>(subDevices_.size()) + channelsPerCard - 1) / channelsPerCard;
    Bytes data{static_cast<std::uint8_t>(cards), channelsPerCard, 1};
    putUnsigned(data, static_cast<std::uint32_t>(subDevices_.size() + 1), 2);
    data.insert(data.end(), {0, 1, 3});
    return {code::success, data, false};
}

Outcome Gateway::identitySummary(ByteView request) {
    if (request.size() < 2) return {code::tooFewDataBytes, {}, false};
    const std::uint32_t index = getUnsigned(request.subspan(0, 2));
    if (index >= identities_.size()) return {code::invalidSelection, {}, false};
    return {code::success, identities_[index], false};
}

// Command 77: card, channel, preambles, then the sub-device's frame without its checksum
// (delimiter, address, command, byte count, data). The reply: card, channel and the sub-device's
// reply frame without its checksum. A sub-device that does not answer leaves the gateway silent.
Outcome Gateway::passThrough(ByteView request) {
    if (request.size() < 4) return {code::tooFewDataBytes, {}, false};
    const unsigned card = request[0], channel = request[1];
    const std::size_t address = (request[3] & 0x80) ? 5 : 1;
    const std::size_t header = 3 + 1 + address + 2;
    if (request.size() < header || request.size() < header + request[header - 1]) return {code::tooFewDataBytes, {}, false};
    const unsigned index = card * channelsPerCard + channel + 1;
    if (channel >= channelsPerCard || index > subDevices_.size()) return {code::invalidSelection, {}, false};
    Bytes frame(request.begin() + 3, request.begin() + static_cast<std::ptrdiff_t>(header + request[header - 1]));
    std::uint8_t sum = 0;
    for (std::uint8_t b : frame) sum ^= b;
    frame.push_back(sum);
    std::optional<Bytes> reply = subDevice(index).respond(frame);
    if (!reply) return {code::success, {}, true};
    Bytes data{static_cast<std::uint8_t>(card), static_cast<std::uint8_t>(channel)};
    data.insert(data.end(), reply->begin(), reply->end() - 1);
    return {code::success, data, false};
}

}  // namespace ddsim
