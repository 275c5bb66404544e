#pragma once
// A real device behind the in-memory host: every command is computed by the loaded component,
// encoded from its data items and the variables' computed types, carried by a Transport, and the
// reply decoded into the host's values.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/HartTransport.h"
#include "hostlib/MemoryHost.h"

namespace QBXHartComps::hart {

// One request/reply with the device, as a log shows it.
struct Exchange {
    Int16 command = 0;
    std::string name;              // the command's item name
    Int32 responseCode = 0;
    std::uint8_t deviceStatus = 0;
    std::vector<std::string> updated;  // variables whose values the reply set, in message order
};

class DeviceLink final : public memory::Device {
public:
    // The host must have the component loaded and registered (Host::initAll).
    DeviceLink(memory::Host& host, std::unique_ptr<Transport> transport);

    // Command 0 to polling address 0 (short frame): learns the device's long address.
    // Every other command needs it and calls it first when it was not made yet.
    Exchange identify();
    // Computes command `number`, sends it and stores the reply in the host's values.
    Exchange send(Int16 number);
    // Every value that a read command carries: the universal and common-practice reads, then
    // command 142 for every format-table index and 144 for every matrix position.
    std::vector<Exchange> upload();
    // The reads / the write that carry `variable` (matrix parameters through variable_array_index
    // and command 144 / 145); a write stores `value` in the host first.
    std::vector<Exchange> read(std::string_view variable);
    Exchange write(std::string_view variable, Variant value);

    // memory::Device: the sends of method runs.
    Int32 transact(Int16 number, const Ptr<CommandDefinition>& definition) override;

    // Every exchange so far, oldest first.
    const std::vector<Exchange>& log() const { return log_; }

private:
    memory::Host& host_;
    std::unique_ptr<Transport> transport_;
    std::vector<Exchange> log_;
    bool identified_ = false;
    Bytes address_;  // the five bytes of the long address
};

}  // namespace QBXHartComps::hart
