// The scan of polling addresses with command 0.
#include "wire/HartScan.h"

#include <charconv>
#include <stdexcept>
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
    // The request is built before the try, so a parse or transport failure for this address never
    // touches `found`.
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
    // A reply that is refused, reports a communication error or is too short for the universal
    // layout keeps the zero identity, revision and id, so the device is still returned, as the
    // header says.
    if (!reply.communicationError() && p[0] == 0 && p.size() >= 2 + 12 && p[2] == 254) {
        found.identity = DeviceIdentity{p[3], p[4], p[7]};
        found.universalRevision = p[6];
        // The last three of command 0's twelve data bytes, most significant first: 0x12 0x34 0x56
        // give 0x123456.
        found.deviceId = static_cast<std::uint32_t>(p[11] << 16 | p[12] << 8 | p[13]);
        // The tag and sub-device queries use long frames, so they need the identity and device id
        // set above first.
        found.tag = readTag(transport, found);
        try {
            found.subDevices =
                readSubDevices(transport, longAddress(found.identity.manufacturer, found.identity.deviceType, found.deviceId));
        } catch (const FrameError&) {
        } catch (const TransportError& e) {
            if (!e.requestSent()) throw;  // a device that does not answer command 74 is no I/O system
        }
    }
    return found;
}

AddressRange parseAddressRange(std::string_view text) {
    auto number = [&](std::string_view part) {
        unsigned v = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        // Rejects an empty part, trailing characters and values above 63: "7x" and "64" both
        // throw.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || v > 63) {
            throw std::invalid_argument(std::string(text) + ": expected a polling address from 0 to 63, or a range N-M");
        }
        return static_cast<std::uint8_t>(v);
    };
    const std::size_t dash = text.find('-');
    AddressRange range;
    range.first = number(text.substr(0, dash));
    // Without a dash, substr(0, npos) is the whole text and the range is one address: "5" gives 5
    // to 5, "3-10" gives 3 to 10.
    range.last = dash == std::string_view::npos ? range.first : number(text.substr(dash + 1));
    if (range.last < range.first) throw std::invalid_argument(std::string(text) + ": the range ends before it starts");
    return range;
}

std::vector<PolledDevice> scan(Transport& transport, AddressRange range, const ProgressCallback& progress) {
    std::vector<PolledDevice> found;
    // Inclusive count in unsigned arithmetic, so the full range 0 to 63 gives 64 without wrapping
    // a byte.
    const std::size_t total = range.last - range.first + 1u;
    for (unsigned address = range.first; address <= range.last; ++address) {
        // `done` counts the addresses already polled; the final report after the loop shows total
        // of total.
        if (progress) progress({address - range.first, total, "polling address " + std::to_string(address)});
        if (auto device = poll(transport, static_cast<std::uint8_t>(address))) found.push_back(*device);
    }
    if (progress) progress({total, total, "done"});
    return found;
}

}  // namespace QBXHartComps::hart
