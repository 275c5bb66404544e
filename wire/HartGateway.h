#pragma once
// Devices behind an I/O system (a gateway or a multiplexer): command 74 tells how many it has,
// command 84 who each one is and on which card and channel, and command 77 passes a request to one
// and brings its reply back. One line to the gateway (one HART-IP session) serves every
// sub-device: each sub-device's transport borrows it for one exchange at a time.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/HartFrame.h"
#include "wire/HartIdentity.h"
#include "wire/HartTransport.h"

namespace QBXHartComps::hart {

// A sub-device as command 84 names it.
struct SubDevice {
    std::uint16_t index = 0;  // 1 up; 0 is the I/O system itself
    std::uint8_t card = 0, channel = 0;
    DeviceIdentity identity;
    std::uint32_t deviceId = 0;
    std::uint8_t universalRevision = 0;
    std::string tag;  // the long tag, trailing spaces and NULs left out
};

// Which sub-device a URL means: `sub=N`, `sub-id=HEX` (its device id) or `sub-tag=TAG`.
struct SubDeviceChoice {
    enum class By { Index, DeviceId, Tag } by = By::Index;
    std::uint32_t number = 0;  // the index or the device id
    std::string tag;

    bool matches(const SubDevice& sub) const;
    std::string text() const;  // the URL option again: "sub=5"
};
// NAME=VALUE from a URL's query as a choice, nullopt when NAME is none of the three; throws
// std::invalid_argument for a value that is wrong.
std::optional<SubDeviceChoice> parseSubDeviceOption(std::string_view name, std::string_view value);

// The sub-devices behind the device at `address`: nullopt when it answers command 74 with an
// error (it is no I/O system); throws LinkError when the line fails.
std::optional<std::vector<SubDevice>> readSubDevices(Transport& line, const LongAddress& address);

class Gateway : public std::enable_shared_from_this<Gateway> {
public:
    // Identifies the I/O system at polling address 0 of `line`; throws TransportError (nothing
    // sent to a sub-device) when nothing answers there or it is no I/O system.
    static std::shared_ptr<Gateway> open(std::unique_ptr<Transport> line);

    const std::vector<SubDevice>& subDevices() const { return subDevices_; }
    // The sub-device `choice` names; throws TransportError (not sent) when there is none.
    const SubDevice& find(const SubDeviceChoice& choice) const;
    // A transport to `sub` through command 77; it keeps the gateway open.
    std::unique_ptr<Transport> transportTo(const SubDevice& sub);

    // One exchange on the gateway's line; exchanges from several threads take turns in the order
    // they came.
    Bytes exchange(const Bytes& request);
    const LongAddress& address() const { return address_; }

private:
    Gateway(std::unique_ptr<Transport> line, LongAddress address, std::vector<SubDevice> subDevices);

    // The line's queue: tickets in the order of arrival, served one at a time.
    std::mutex queue_;
    std::condition_variable turn_;
    std::uint64_t nextTicket_ = 0, serving_ = 0;
    std::unique_ptr<Transport> line_;
    const LongAddress address_;
    const std::vector<SubDevice> subDevices_;
};

}  // namespace QBXHartComps::hart
