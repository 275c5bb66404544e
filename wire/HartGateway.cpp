// Sub-devices behind an I/O system: commands 74, 84 and 77.
#include "wire/HartGateway.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "wire/HartScan.h"

namespace QBXHartComps::hart {

namespace {

constexpr std::uint8_t readCapabilities = 74, sendToSubDevice = 77, readSubDeviceIdentity = 84;
constexpr std::size_t identitySize = 48, longTagSize = 32;
// The preambles the I/O system sends before a request on a sub-device's channel.
constexpr std::uint8_t subDevicePreambles = 5;

std::uint32_t bigEndian(const Bytes& bytes, std::size_t at, std::size_t size) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v = v << 8 | bytes[at + i];
    return v;
}

// The data of a successful reply; nullopt for an error response code or a communication error.
std::optional<Bytes> dataOf(Transport& line, const LongAddress& address, std::uint8_t command, const Bytes& data) {
    // A FrameError from parseReply and any line failure pass through to the caller. Only the two
    // status checks turn into nullopt, and parseReply's byte count of at least 2 keeps payload[0]
    // in range.
    const Bytes request = longRequest(address, command, data);
    const Reply reply = parseReply(request, line.exchange(request));
    if (reply.communicationError() || isError(reply.payload[0])) return std::nullopt;
    return Bytes(reply.payload.begin() + 2, reply.payload.end());
}

// Copies 32 bytes from `at` (the caller ensures they exist) and strips only trailing NULs and
// spaces; leading ones stay, and a field of all spaces gives "".
std::string trimmedTag(const Bytes& bytes, std::size_t at) {
    std::string tag(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + longTagSize));
    while (!tag.empty() && (tag.back() == '\0' || tag.back() == ' ')) tag.pop_back();
    return tag;
}

// Passes each request to one sub-device through the gateway's command 77.
class SubDeviceTransport final : public Transport {
public:
    SubDeviceTransport(std::shared_ptr<Gateway> gateway, SubDevice sub) : gateway_(std::move(gateway)), sub_(std::move(sub)) {}

    // The inner request goes out without its checksum. The reply's checksum is rebuilt so the
    // caller's parseReply checks it like a direct reply. A 12-byte request gives 3 + 11 = 14 data
    // bytes.
    Bytes exchange(const Bytes& request) override {
        // Card, channel, preambles, then the request without its checksum.
        Bytes data(3 + request.size() - 1);
        data[0] = sub_.card;
        data[1] = sub_.channel;
        data[2] = subDevicePreambles;
        std::copy(request.begin(), request.end() - 1, data.begin() + 3);
        // This goes through gateway_->exchange, so it waits its turn in the gateway's queue behind
        // the exchanges of other sub-devices.
        const Bytes wrapped = longRequest(gateway_->address(), sendToSubDevice, data);
        const Reply reply = parseReply(wrapped, gateway_->exchange(wrapped));
        // The gateway refused the pass-through, so this throws marked as not sent. A reply for
        // another card or channel throws FrameError instead.
        if (reply.communicationError() || isError(reply.payload[0])) {
            throw TransportError("the gateway did not pass the request to sub-device " + std::to_string(sub_.index) +
                                     " (response code " + std::to_string(reply.payload[0]) + ")",
                                 false);
        }
        // Status bytes, card, channel, then the sub-device's reply without its checksum.
        if (reply.payload.size() < 4 + 4 || reply.payload[2] != sub_.card || reply.payload[3] != sub_.channel) {
            throw FrameError("the gateway's reply does not carry sub-device " + std::to_string(sub_.index) + "'s answer");
        }
        Bytes frame(reply.payload.begin() + 4, reply.payload.end());
        // The XOR of every byte of the frame is the byte that makes parseReply's checksum check
        // pass.
        std::uint8_t sum = 0;
        for (std::uint8_t b : frame) sum ^= b;
        frame.push_back(sum);
        return frame;
    }

private:
    std::shared_ptr<Gateway> gateway_;
    SubDevice sub_;
};

}  // namespace

// Tags compare exactly and case-sensitively. Index and device id share `number`, so only `by`
// decides which one counts.
bool SubDeviceChoice::matches(const SubDevice& sub) const {
    switch (by) {
        case By::Index: return sub.index == number;
        case By::DeviceId: return sub.deviceId == number;
        case By::Tag: return sub.tag == tag;
    }
    return false;
}

std::string SubDeviceChoice::text() const {
    switch (by) {
        case By::Index: return "sub=" + std::to_string(number);
        case By::DeviceId: {
            char hex[16];
            // Prints six upper-case hex digits, zero-padded: 0xAB gives "sub-id=0000AB", which
            // parseSubDeviceOption reads back as the same choice.
            std::snprintf(hex, sizeof hex, "%06X", number);
            return std::string("sub-id=") + hex;
        }
        case By::Tag: return "sub-tag=" + tag;
    }
    return {};
}

std::optional<SubDeviceChoice> parseSubDeviceOption(std::string_view name, std::string_view value) {
    // Rejects an empty value, any character from_chars leaves unread, and values outside [lowest,
    // highest]. "sub=0" fails the lowest of 1. "sub-id=0x12" stops at the x.
    auto number = [&](int base, std::uint32_t lowest, std::uint32_t highest) {
        std::uint32_t v = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v, base);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() || v < lowest || v > highest) {
            throw std::invalid_argument(std::string(name) + "=" + std::string(value) + ": expected " +
                                        (base == 16 ? "a device id in hex, up to FFFFFF" : "a sub-device index from 1 to 65535"));
        }
        return v;
    };
    SubDeviceChoice choice;
    if (name == "sub") {
        choice.number = number(10, 1, 0xFFFF);
    } else if (name == "sub-id") {
        choice.by = SubDeviceChoice::By::DeviceId;
        choice.number = number(16, 0, 0xFFFFFF);
    } else if (name == "sub-tag") {
        // The tag is kept as given, so one with trailing spaces never matches the trimmed tags
        // that command 84 yields.
        if (value.empty() || value.size() > longTagSize) throw std::invalid_argument("sub-tag: expected a tag of 1 to 32 characters");
        choice.by = SubDeviceChoice::By::Tag;
        choice.tag = std::string(value);
    } else {
        // For an unknown name the value is not checked at all.
        return std::nullopt;
    }
    return choice;
}

std::optional<std::vector<SubDevice>> readSubDevices(Transport& line, const LongAddress& address) {
    const std::optional<Bytes> capabilities = dataOf(line, address, readCapabilities, {});
    if (!capabilities || capabilities->size() < 5) return std::nullopt;
    // Devices detected, the I/O system itself among them.
    const std::uint32_t detected = bigEndian(*capabilities, 3, 2);
    std::vector<SubDevice> subs;
    // The count includes the I/O system itself at index 0, so indices 1 to detected-1 are asked
    // for. A count of 4 gives three command 84 requests, and a count of 0 or 1 gives an empty
    // list, not nullopt.
    for (std::uint32_t index = 1; index < detected; ++index) {
        const std::optional<Bytes> d =
            dataOf(line, address, readSubDeviceIdentity, {static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)});
        // A sub-device that answers with an error or too little data is skipped, so the list's
        // indices can have gaps.
        if (!d || d->size() < identitySize) continue;
        SubDevice sub;
        sub.index = static_cast<std::uint16_t>(bigEndian(*d, 0, 2));
        sub.card = (*d)[2];
        sub.channel = (*d)[3];
        // The expanded device type: the manufacturer in its high byte, the device type in its low one.
        sub.identity = DeviceIdentity{static_cast<std::uint8_t>(bigEndian(*d, 4, 2)), (*d)[7], (*d)[44]};
        sub.deviceId = bigEndian(*d, 8, 3);
        sub.universalRevision = (*d)[11];
        sub.tag = trimmedTag(*d, 12);
        subs.push_back(std::move(sub));
    }
    return subs;
}

std::shared_ptr<Gateway> Gateway::open(std::unique_ptr<Transport> line) {
    const std::optional<PolledDevice> found = poll(*line, 0);
    // An identity equal to the default-constructed one counts as no answer.
    if (!found || found->identity == DeviceIdentity{}) {
        throw TransportError("no I/O system identifies itself at polling address 0", false);
    }
    const LongAddress address = longAddress(found->identity.manufacturer, found->identity.deviceType, found->deviceId);
    std::optional<std::vector<SubDevice>> subs;
    try {
        subs = readSubDevices(*line, address);
    } catch (const FrameError& e) {
        throw TransportError(std::string("the I/O system's list of sub-devices: ") + e.what(), false);
    }
    if (!subs) throw TransportError("the device at polling address 0 (" + found->identity.text() + ") is no I/O system: it refuses command 74", false);
    // The constructor is private, hence plain new. Ownership by shared_ptr is what
    // shared_from_this in transportTo requires.
    return std::shared_ptr<Gateway>(new Gateway(std::move(line), address, std::move(*subs)));
}

Gateway::Gateway(std::unique_ptr<Transport> line, LongAddress address, std::vector<SubDevice> subDevices)
    : line_(std::move(line)), address_(address), subDevices_(std::move(subDevices)) {}

// The first match in list order wins, so of two sub-devices with the same tag, the earlier one is
// chosen.
const SubDevice& Gateway::find(const SubDeviceChoice& choice) const {
    for (const SubDevice& sub : subDevices_) {
        if (choice.matches(sub)) return sub;
    }
    throw TransportError("the I/O system has no sub-device " + choice.text() + " (" + std::to_string(subDevices_.size()) +
                             " sub-devices: ddhost --device URL scan lists them)",
                         false);
}

std::unique_ptr<Transport> Gateway::transportTo(const SubDevice& sub) {
    // The transport holds a shared_ptr to the gateway, so the gateway and its line outlive every
    // sub-device transport.
    return std::make_unique<SubDeviceTransport>(shared_from_this(), sub);
}

Bytes Gateway::exchange(const Bytes& request) {
    // This is a ticket lock: each caller takes the next number and waits until serving_ reaches
    // it, so callers are served in arrival order. The mutex is released during the exchange itself
    // so that others can queue.
    std::unique_lock lock(queue_);
    const std::uint64_t ticket = nextTicket_++;
    turn_.wait(lock, [&] { return serving_ == ticket; });
    lock.unlock();
    // The next in the queue goes on when this exchange ends, however it ends.
    struct Done {
        Gateway& g;
        ~Done() {
            {
                std::lock_guard l(g.queue_);
                ++g.serving_;
            }
            // Waiters wait for different tickets, so all are woken and only the matching one
            // proceeds.
            g.turn_.notify_all();
        }
    } done{*this};
    return line_->exchange(request);
}

}  // namespace QBXHartComps::hart
