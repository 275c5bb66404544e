#pragma once
// A real device behind the in-memory host: every command is computed by the loaded component,
// encoded from its data items and the variables' computed types, carried by a Transport, and the
// reply decoded into the host's values.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wire/HartCodec.h"
#include "wire/HartErrors.h"
#include "wire/HartFrame.h"
#include "wire/HartIdentity.h"
#include "wire/HartTransport.h"
#include "wire/HartUploadPlan.h"
#include "hostlib/MemoryHost.h"

namespace QBXHartComps::hart {

// A computed command's operation: whether its transaction reads the device or writes to it.
inline constexpr Int32 operationRead = 0;
inline constexpr Int32 operationWrite = 1;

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
    int retries = 0;  // further tries of a read whose reply was lost or garbled before this one
};

// How the link reaches and checks its device.
struct LinkOptions {
    std::uint8_t pollingAddress = 0;  // 0 to 63: where command 0 finds the device
    int readRetries = 3;              // further tries of a read whose reply was lost or garbled
    // Find the device by its tag (command 11 to the broadcast address) instead of its polling address.
    std::optional<std::string> tag;
    // The device the component describes; command 0 must name it before anything else is sent.
    // Unset: any device is taken.
    std::optional<DeviceIdentity> expected;
    // The registered component that describes another device, for the IdentityError's text.
    std::function<std::optional<std::string>(const DeviceIdentity&)> componentFor;
};

// How far long work (an upload) is: `done` of `total` steps, and what is being done now.
struct Progress {
    std::size_t done = 0, total = 0;
    std::string text;
};
using ProgressCallback = std::function<void(const Progress&)>;

// A response code comes back in the Exchange. Failures throw a LinkError (HartErrors.h):
// TransportError (the transport, or a device that does not identify itself), FrameError (a
// malformed reply), CommunicationError (the device's communication-error report), CodecError (a
// request that cannot be built; nothing is sent), IdentityError, NotCarriedError and
// OutcomeUnknownError. A failed write leaves the host with the variable's previous value.
//
// A read whose reply is lost or garbled is sent again, up to LinkOptions::readRetries times; any
// other command is sent once: when its reply is lost, OutcomeUnknownError.
class DeviceLink final : public memory::Device {
public:
    // The host must have the component loaded and registered (Host::initAll).
    DeviceLink(memory::Host& host, std::unique_ptr<Transport> transport, LinkOptions options = {});
    // Ends the transport first: its own thread may report a state change until then.
    ~DeviceLink() override { transport_.reset(); }

    // Command 0 to the polling address (short frame), or command 11 with LinkOptions::tag: learns
    // the device's long address and checks its identity against LinkOptions::expected
    // (IdentityError, now and for every later call: nothing more is sent to that device).
    // Every other command needs it and calls it first when it was not made yet.
    Exchange identify();
    // Where command 0 finds the device: the polling address given, or the one a successful
    // command 6 (write polling address) set since.
    std::uint8_t pollingAddress() const { return options_.pollingAddress; }
    // The identity that command 0 reported; unset before identify().
    const std::optional<DeviceIdentity>& identity() const { return identity_; }
    // Computes command `number`, sends it and stores the reply in the host's values.
    Exchange send(Int16 number);
    // What upload() sends: of the read commands (and of the indexed reads, command 142 at every
    // format-table index and 144 at every matrix position), the cheapest set on the line whose
    // replies carry every value that any of them carries; a value that the identity exchange
    // made for the plan carried counts as read. Sends nothing but that identity exchange, and
    // only when the device was not identified yet.
    UploadPlan planUpload();
    // Sends the reads of planUpload() and stores their replies: every value that a read command
    // carries, each read once. Reports its progress to the progress callback, one step per
    // command sent.
    std::vector<Exchange> upload();
    // The reads / the write that carry `variable` (matrix parameters through variable_array_index
    // and command 144 / 145); a write stores `value` in the host first. A read sends every read
    // command that carries the variable itself, else the indexed read at the variable's element of
    // the indexed array (or, for a unit, at the first position whose reply carries it); a write the
    // first such write command. A variable that no read command's reply (no write command's
    // request) carries is a NotCarriedError; a write that cannot be encoded, gets no well-formed
    // reply, or is refused with an error response code restores the variable's previous value.
    std::vector<Exchange> read(std::string_view variable);
    Exchange write(std::string_view variable, Variant value);

    // memory::Device: the sends of method runs. A failure (a LinkError) ends the run and comes
    // back from the host's runMethod; lastSendFailure() keeps it too, for a host that catches it
    // on the way.
    Int32 transact(Int16 number, const Ptr<CommandDefinition>& definition) override;
    // The failure of the last send of a method run; null when it succeeded.
    std::exception_ptr lastSendFailure() const { return lastSendFailure_; }

    // Long work reports its progress here (from the calling thread).
    void setProgress(ProgressCallback progress) { progress_ = std::move(progress); }
    // The connection's state and its changes, possibly from the transport's own thread.
    ConnectionState connectionState() const;
    void setConnectionListener(ConnectionListener listener);

    // Around each exchange on the wire (the request sent and its reply awaited), on the calling
    // thread: `onTheWire` is called once and its bytes returned. A host shared between threads
    // lets the others use it meanwhile. Unset: the exchange is made as it is.
    using WireHook = std::function<Bytes(const std::function<Bytes()>& onTheWire)>;
    void setAroundWire(WireHook hook) { aroundWire_ = std::move(hook); }

    // Every exchange so far, oldest first.
    const std::vector<Exchange>& log() const { return log_; }
    // Forgets the exchanges so far: a long-running host that reads the device periodically and
    // keeps its own log calls it so that this one does not grow without end.
    void clearLog() { log_.clear(); }

private:
    struct Target;
    void ensureIdentified();
    // Where a request goes: the polling address (short frame), all devices (the broadcast
    // address, command 11 only) or the identified device's long address.
    enum class Addressing { Polling, Broadcast, Unique };
    // Encodes `definition`, exchanges it with the device, stores what the reply carries and logs it.
    Exchange exchange(Int16 number, const Ptr<CommandDefinition>& definition, Addressing addressing);
    // Sends the request and decodes its checked reply with `decode`: a read again after a lost
    // or garbled reply, any other command once.
    DecodedReply carry(const Bytes& request, bool read, const std::function<DecodedReply(const Reply&)>& decode);
    void stateChanged(ConnectionState state);
    // Command `name` computed fresh to see what it carries; what that writes to the diagnostic log
    // is not kept, since it is the link's own lookup and not a send.
    Ptr<CommandDefinition> inspect(const std::string& name);
    // The command of operation `operation` whose reply (read) or request (write) carries `variable`.
    Target find(Int32 operation, const std::string& variable);
    // The elements of the array that index variable `index` selects from: index and variable name.
    std::vector<std::pair<Int16, std::string>> elements(const std::string& index);
    // Command `number` as an upload would send it (at `position` of `index` for an indexed read):
    // what its reply carries, its frames and their time on the line.
    UploadRead offer(Int16 number, const std::string& name, const std::string& index, Int16 position,
                     Addressing addressing, int requestPreambles, int replyPreambles);

    memory::Host& host_;
    std::unique_ptr<Transport> transport_;
    LinkOptions options_;
    std::vector<Exchange> log_;
    bool identified_ = false;
    LongAddress address_{};
    std::optional<DeviceIdentity> identity_;
    std::optional<IdentityError> wrongDevice_;  // once known, nothing more is sent
    int retries_ = 0;  // of the exchange under way
    std::exception_ptr lastSendFailure_;
    ProgressCallback progress_;
    WireHook aroundWire_;
    mutable std::mutex stateMutex_;
    ConnectionState state_ = ConnectionState::Online;
    ConnectionListener listener_;
};

}  // namespace QBXHartComps::hart
