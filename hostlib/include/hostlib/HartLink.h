#pragma once
// A real device behind the in-memory host: every command is computed by the loaded component,
// encoded from its data items and the variables' computed types, carried by a Transport, and the
// reply decoded into the host's values.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostlib/HartFrame.h"
#include "hostlib/HartTransport.h"
#include "hostlib/MemoryHost.h"

namespace QBXHartComps::hart {

// One request/reply with the device, as a log shows it.
struct Exchange {
    Int16 command = 0;
    std::string name;  // the command's item name
    Int32 responseCode = 0;
    std::uint8_t deviceStatus = 0;
    std::vector<std::string> updated;  // variables whose values the reply set, in message order
    // The first status byte when the device reported a communication error in the request (bit 7
    // set, the error bits as comm_status holds them); 0 for a reply with a response code.
    std::uint8_t commStatus = 0;
};

// A response code comes back in the Exchange. Failures throw: TransportError (the transport, or a
// device that does not identify itself), FrameError (a malformed reply; no value changes),
// CodecError (a request that cannot be built; nothing is sent).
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
    // and command 144 / 145); a write stores `value` in the host first. A read sends every read
    // command that carries the variable itself, else the indexed read at the variable's element of
    // the indexed array (or, for a unit, at the first position whose reply carries it); a write the
    // first such write command. A variable that no read command's reply (no write command's
    // request) carries is a std::invalid_argument; a write that cannot be encoded, or gets no
    // well-formed reply, restores the variable's previous value.
    std::vector<Exchange> read(std::string_view variable);
    Exchange write(std::string_view variable, Variant value);

    // memory::Device: the sends of method runs. A communication error that the device reports is
    // a TransportError here, since a method run can only see response codes.
    Int32 transact(Int16 number, const Ptr<CommandDefinition>& definition) override;

    // Every exchange so far, oldest first.
    const std::vector<Exchange>& log() const { return log_; }
    // Forgets the exchanges so far: a long-running host that reads the device periodically and
    // keeps its own log calls it so that this one does not grow without end.
    void clearLog() { log_.clear(); }

private:
    struct Target;
    void ensureIdentified();
    // Encodes `definition`, exchanges it with the device, stores what the reply carries and logs it.
    Exchange exchange(Int16 number, const Ptr<CommandDefinition>& definition, bool toPollingAddress);
    // Command `name` computed fresh to see what it carries; what that writes to the diagnostic log
    // is not kept, since it is the link's own lookup and not a send.
    Ptr<CommandDefinition> inspect(const std::string& name);
    // The command of operation `operation` whose reply (read) or request (write) carries `variable`.
    Target find(Int32 operation, const std::string& variable);
    // The elements of the array that index variable `index` selects from: index and variable name.
    std::vector<std::pair<Int16, std::string>> elements(const std::string& index);

    memory::Host& host_;
    std::unique_ptr<Transport> transport_;
    std::vector<Exchange> log_;
    bool identified_ = false;
    LongAddress address_{};
};

}  // namespace QBXHartComps::hart
