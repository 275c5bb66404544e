// The scan of polling addresses with command 0.
#include "wire/HartScan.h"

#include <string>

#include "wire/HartCodec.h"
#include "wire/HartFrame.h"

namespace QBXHartComps::hart {

namespace {

// Command 13's tag (the first six data bytes, packed ASCII); nullopt when the device does not give it.
std::optional<std::string> readTag(Transport& transport, const PolledDevice& device) {
    const Bytes request = longRequest(longAddress(device.identity.manufacturer, device.identity.deviceType, device.deviceId), 13, {});
    try {
        Reply reply = parseReply(request, transport.exchange(request));
        if (reply.communicationError() || isError(reply.payload[0]) || reply.payload.size() < 2 + 6) return std::nullopt;
        return unpackedAscii(reply.payload, 2, 6);
    } catch (const FrameError&) {
        return std::nullopt;
    } catch (const TransportError& e) {
        if (!e.requestSent()) throw;
        return std::nullopt;
    }
}

}  // namespace

std::optional<PolledDevice> poll(Transport& transport, std::uint8_t pollingAddress) {
    const Bytes request = shortRequest(pollingAddress, 0, {});
    Reply reply;
    try {
        reply = parseReply(request, transport.exchange(request));
    } catch (const FrameError&) {
        return std::nullopt;
    } catch (const TransportError& e) {
        if (!e.requestSent()) throw;
        return std::nullopt;  // no answer at this address
    }
    PolledDevice found;
    found.pollingAddress = pollingAddress;
    // Status bytes, then 254, manufacturer, device type, preambles, universal revision, device
    // revision, software revision, hardware revision, flags and the three bytes of the device id.
    const Bytes& p = reply.payload;
    if (!reply.communicationError() && p[0] == 0 && p.size() >= 2 + 12 && p[2] == 254) {
        found.identity = DeviceIdentity{p[3], p[4], p[7]};
        found.universalRevision = p[6];
        found.deviceId = static_cast<std::uint32_t>(p[11] << 16 | p[12] << 8 | p[13]);
        found.tag = readTag(transport, found);
    }
    return found;
}

std::vector<PolledDevice> scan(Transport& transport, const ProgressCallback& progress) {
    std::vector<PolledDevice> found;
    for (std::uint8_t address = 0; address <= 63; ++address) {
        if (progress) progress({address, 64, "polling address " + std::to_string(address)});
        if (auto device = poll(transport, address)) found.push_back(*device);
    }
    if (progress) progress({64, 64, "done"});
    return found;
}

}  // namespace QBXHartComps::hart
