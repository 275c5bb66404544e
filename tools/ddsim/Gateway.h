#pragma once
// An I/O system (a gateway or a multiplexer) with sub-devices behind it. Its own identity answers
// commands 0, 11 and 13; command 74 gives its capabilities, 84 each sub-device's identity, and 77
// passes a command to the sub-device on a card and channel and gives back that device's reply.
// Sub-device k (1 to N) is alone on card (k-1)/16, channel (k-1)%16, at polling address 0: this
// device with its own state, device id and tag, except every eighth, which is of another device
// type.
#include <map>
#include <memory>
#include <vector>

#include "tools/ddsim/Commands.h"
#include "tools/ddsim/Responder.h"

namespace ddsim {

class Gateway final : public Responder {
public:
    static constexpr unsigned channelsPerCard = 16;
    static constexpr unsigned mostSubDevices = 256;

    // `faults` apply to every sub-device, `bySubDevice` besides to the one numbered; the gateway
    // itself has none.
    Gateway(unsigned subDevices, const Faults& faults, const std::map<unsigned, Faults>& bySubDevice, TankOptions tank = {});

    std::optional<Bytes> respond(ByteView frame) override;
    // Sub-device `index`, 1 to N.
    Responder& subDevice(unsigned index) { return *subDevices_.at(index - 1); }

private:
    Outcome capabilities() const;
    Outcome identitySummary(ByteView request);
    Outcome passThrough(ByteView request);

    const Bytes address_;  // the gateway's unique address
    std::vector<std::unique_ptr<Responder>> subDevices_;
    std::vector<Bytes> identities_;  // command 84's reply for index 0 (the gateway) to N
};

// The gateway's own identity: this manufacturer's I/O system.
Device gatewayDevice();

}  // namespace ddsim
