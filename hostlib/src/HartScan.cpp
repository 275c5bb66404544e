// The scan of polling addresses with command 0.
#include "hostlib/HartScan.h"

#include <string>

#include "hostlib/HartFrame.h"

namespace QBXHartComps::hart {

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
