#pragma once
// The device behind its HART interface: takes one request frame and gives the reply frame, or
// nothing. Applies the addressing rules and the faults asked for on the command line. Safe to call
// from several sessions at once.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "tools/ddsim/Device.h"
#include "tools/ddsim/Encoding.h"
#include "tools/ddsim/Frames.h"
#include "tools/ddsim/Tank.h"

namespace ddsim {

struct Faults {
    // Response code to give instead of executing the command; a warning code lets the command run
    // and replaces its success code.
    std::map<std::uint8_t, std::uint8_t> forcedCodes;
    std::uint8_t extraStatus = 0;  // or-ed into every reply's device status
    std::set<std::uint8_t> droppedCommands;  // executed, but the reply is lost
    unsigned dropEvery = 0;  // every n-th reply is lost; 0: none
};

class Responder {
public:
    // After a master reset the device is silent for `restartTime`, then answers again, its first
    // reply reporting a cold start.
    Responder(Device device, Faults faults, TankOptions tank = {},
              std::chrono::milliseconds restartTime = std::chrono::milliseconds(1500));
    virtual ~Responder() = default;

    virtual std::optional<Bytes> respond(ByteView frame);
    // A burst frame: the reply to command `command` at the device's long address, sent unasked,
    // with the burst frame's delimiter and the burst bit set. Nothing when the command fails.
    std::optional<Bytes> burst(std::uint8_t command);
    // The command whose reply the device bursts, as its burst settings say (commands 108 and
    // 109); nothing while burst mode is off.
    std::optional<std::uint8_t> burstCommand();
    // A copy of the device's state now, for tests that compare it with what a host shows.
    Device device();

private:
    bool addressedHere(const RequestFrame& request) const;
    bool lost(std::uint8_t command);

    std::mutex mutex_;
    Device device_;
    const Faults faults_;
    Tank tank_;
    const std::chrono::milliseconds restartTime_;
    Tank::Clock::time_point silentUntil_{};  // restarting until then
    unsigned long replies_ = 0;
};

}  // namespace ddsim
