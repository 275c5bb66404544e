// The device link: the component's commands carried to a real device and its replies stored.
#include "wire/HartLink.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "wire/HartCodec.h"
#include "wire/HartLineTime.h"

namespace QBXHartComps::hart {

using memory::state;

namespace {

// An exact match against the names a reply or request carries.
bool carries(const std::vector<std::string>& names, const std::string& variable) {
    return std::find(names.begin(), names.end(), variable) != names.end();
}

// The variant's number is cast to an unsigned 32-bit value.
std::uint32_t whole(const Variant& v) { return static_cast<std::uint32_t>(v.number()); }

}  // namespace

// Where a read or write of one variable goes.
struct DeviceLink::Target {
    // Set for variables that commands carry directly; find returns all of them, and write uses
    // only the first.
    std::vector<Int16> commands;  // the commands that carry the variable directly, in number order
    std::string index;            // else one command with an index variable, set to `position` first
    Int16 position = 0;
};

// Polling addresses run from 0 to 63; the transport's connection changes go through stateChanged,
// so they are filtered and reported the same way as the link's own.
DeviceLink::DeviceLink(memory::Host& host, std::unique_ptr<Transport> transport, LinkOptions options)
    : host_(host), transport_(std::move(transport)), options_(std::move(options)) {
    if (options_.pollingAddress > 63)
        throw std::invalid_argument("polling address " + std::to_string(options_.pollingAddress) + " above 63");
    transport_->setConnectionListener([this](ConnectionState state) { stateChanged(state); });
}

Exchange DeviceLink::identify() {
    memory::Paused quiet(host_.state());
    // A device that did not match stays refused: identified_ never becomes true for it, so every
    // later call comes here again and throws the same error.
    if (wrongDevice_) throw *wrongDevice_;
    Exchange e;
    if (options_.tag) {
        // Command 11 to the broadcast address: only the device with this tag answers.
        host_.setValue("tag", Variant(*options_.tag));
        e = exchange(11, host_.state().computeCommand(host_.state().commandName(11)), Addressing::Broadcast);
    } else {
        e = exchange(0, host_.state().computeCommand(host_.state().commandName(0)), Addressing::Polling);
    }
    const auto has = [&](const char* name) { return carries(e.updated, name); };
    // The identity is taken only if the reply stored all three variables; otherwise identified_
    // stays false, and ensureIdentified reports the response code.
    if (has("manufacturer_id") && has("device_type") && has("device_id")) {
        const auto byte = [&](const char* name) { return static_cast<std::uint8_t>(whole(host_.value(name))); };
        identity_ = DeviceIdentity{byte("manufacturer_id"), byte("device_type"),
                                   has("transmitter_revision") ? byte("transmitter_revision") : std::uint8_t{0}};
        if (options_.expected && *identity_ != *options_.expected) {
            // Commands from 128 up mean something else on that device: nothing more goes to it.
            wrongDevice_ = IdentityError(*options_.expected, *identity_,
                                         options_.componentFor ? options_.componentFor(*identity_) : std::nullopt);
            throw *wrongDevice_;
        }
        // The long address used for every unique request is built from the manufacturer, the
        // device type and device_id.
        address_ = longAddress(identity_->manufacturer, identity_->deviceType, whole(host_.value("device_id")));
        identified_ = true;
    }
    return e;
}

void DeviceLink::ensureIdentified() {
    if (identified_) return;
    const Exchange e = identify();
    if (!identified_)
        throw TransportError("the device did not identify itself: response code " + std::to_string(e.responseCode) +
                             " to command " + std::to_string(e.command));
}

Exchange DeviceLink::send(Int16 number) {
    memory::Paused quiet(host_.state());
    ensureIdentified();
    return exchange(number, host_.state().computeCommand(host_.state().commandName(number)), Addressing::Unique);
}

Int32 DeviceLink::transact(Int16 number, const Ptr<CommandDefinition>& definition) {
    memory::Paused quiet(host_.state());
    // Cleared first, so lastSendFailure_ holds only the failure of the latest call, or null after
    // a success.
    lastSendFailure_ = nullptr;
    try {
        ensureIdentified();
        return exchange(number, definition, Addressing::Unique).responseCode;
    } catch (...) {
        lastSendFailure_ = std::current_exception();
        throw;
    }
}

Exchange DeviceLink::exchange(Int16 number, const Ptr<CommandDefinition>& definition, Addressing addressing) {
    // The command number must fit the frame's one command byte (0 to 255).
    if (number < 0 || number > 255) throw CodecError("command " + std::to_string(number) + " is not one byte");
    const CommandCodec codec(host_, definition);
    const Bytes data = codec.encodeRequest();
    const auto command = static_cast<std::uint8_t>(number);
    const Bytes request = addressing == Addressing::Polling     ? shortRequest(options_.pollingAddress, command, data)
                          : addressing == Addressing::Broadcast ? longRequest(LongAddress{}, command, data)
                                                                : longRequest(address_, command, data);
    // Reads, and finding the device, may be sent again; whatever else a command does may not.
    const bool read =
        addressing != Addressing::Unique || state<memory::CommandDefinitionObject>(definition)->operation == operationRead;

    Exchange e;
    e.command = number;
    e.name = host_.state().commandName(number);
    // The decoder runs inside carry's retry loop, so e.retries records the attempt that produced
    // this reply.
    const DecodedReply decoded = carry(request, read, [&](const Reply& reply) {
        e.retries = retries_;
        e.deviceStatus = reply.payload[1];
        if (!reply.communicationError()) return codec.decodeReply(reply.payload);
        // Not a response code: the device could not read the request and did not carry it out.
        // The universal variables comm_status and device_status hold the two bytes.
        e.commStatus = reply.payload[0];
        // comm_status keeps bits 0 to 6 of the first byte, with bit 7 masked off; nothing else
        // from this reply is stored.
        host_.setValue("comm_status", Variant(static_cast<Int16>(reply.payload[0] & 0x7F)));
        host_.setValue("device_status", Variant(static_cast<Int16>(reply.payload[1])));
        e.updated = {"comm_status", "device_status"};
        // The failed exchange is logged before the throw, so the log also shows replies the device
        // could not act on.
        log_.push_back(e);
        throw CommunicationError(command, e.commStatus);
    });
    e.responseCode = decoded.responseCode;
    e.updated = store(host_, decoded);
    log_.push_back(e);
    // Command 6 moved the device: command 0 finds it at its new polling address from now on.
    if (command == 6 && !isError(e.responseCode) && !data.empty()) options_.pollingAddress = data[0] & 0x3F;
    return e;
}

DecodedReply DeviceLink::carry(const Bytes& request, bool read, const std::function<DecodedReply(const Reply&)>& decode) {
    // Bit 7 of the delimiter marks a long frame: delimiter plus 5 address bytes put the command at
    // index 6, and delimiter plus 1 address byte put it at index 2.
    const std::uint8_t command = request[(request[0] & 0x80) ? 6 : 2];
    // options_.readRetries counts extra attempts: with 2, a read is tried at most 3 times.
    for (int attempt = 0;; ++attempt) {
        retries_ = attempt;
        try {
            const auto onTheWire = [&] { return transport_->exchange(request); };
            const Reply reply = parseReply(request, aroundWire_ ? aroundWire_(onTheWire) : onTheWire());
            // Any parsed reply marks the link online; a TransportError marks it lost, and a
            // FrameError leaves the state as it was.
            stateChanged(ConnectionState::Online);
            return decode(reply);
        } catch (const TransportError& e) {
            stateChanged(ConnectionState::Lost);
            if (!e.requestSent()) throw;  // nothing went out: a plain failure, also for a write
            // A write that may have reached the device is never resent; its outcome is reported as
            // unknown.
            if (!read) throw OutcomeUnknownError(command, e.what());
            if (attempt >= options_.readRetries) throw;
        } catch (const FrameError& e) {
            if (!read) throw OutcomeUnknownError(command, e.what());
            if (attempt >= options_.readRetries) throw;
        }
    }
}

ConnectionState DeviceLink::connectionState() const {
    std::lock_guard lock(stateMutex_);
    return state_;
}

void DeviceLink::setConnectionListener(ConnectionListener listener) {
    std::lock_guard lock(stateMutex_);
    listener_ = std::move(listener);
}

// The listener is copied under the lock and called outside it, so it may call connectionState
// without deadlock; reporting the same state twice calls nothing.
void DeviceLink::stateChanged(ConnectionState state) {
    ConnectionListener listener;
    {
        std::lock_guard lock(stateMutex_);
        if (state_ == state) return;
        state_ = state;
        listener = listener_;
    }
    if (listener) listener(state);
}

// Computing a definition may append diagnostics; the log is cut back, so probing commands leaves
// it as it was.
Ptr<CommandDefinition> DeviceLink::inspect(const std::string& name) {
    auto& log = host_.state().diagnostics;
    const std::size_t logged = log.size();
    Ptr<CommandDefinition> definition = host_.state().computeCommand(name);
    log.resize(logged);
    return definition;
}

std::vector<std::pair<Int16, std::string>> DeviceLink::elements(const std::string& index) {
    // Walks the variable's type, then its indexed array, then the element list; a missing link at
    // any step gives an empty result, and an entry with no reference gives an empty name.
    host_.state().item(index, true);
    auto* type = state<memory::TypeDescriptorObject>(host_.variable(index)->type);
    auto* array = type ? state<memory::ArrayDefinitionObject>(type->indexedArray) : nullptr;
    auto* list = array ? state<memory::ArrayEntryListObject>(array->elements) : nullptr;
    std::vector<std::pair<Int16, std::string>> out;
    for (const auto& e : list ? list->items : std::vector<Ptr<ArrayEntry>>{}) {
        auto* entry = state<memory::ArrayEntryObject>(e);
        auto* reference = entry->reference ? state<memory::ItemReferenceObject>(*entry->reference) : nullptr;
        out.emplace_back(entry->index, reference ? reference->name : std::string());
    }
    return out;
}

UploadRead DeviceLink::offer(Int16 number, const std::string& name, const std::string& index, Int16 position,
                             Addressing addressing, int requestPreambles, int replyPreambles) {
    UploadRead read{number, name, index, position, {}, 0, 0, {}};
    // The index is set before the definition is computed, so the carried variables and lengths are
    // those of this position.
    if (!index.empty()) host_.setValue(index, Variant(position));
    auto& log = host_.state().diagnostics;
    const std::size_t logged = log.size();
    const Ptr<CommandDefinition> definition = inspect(name);
    const CommandCodec codec(host_, definition);
    log.resize(logged);
    for (const std::string& variable : carriedBy(definition).reply)
        if (!variable.empty()) read.carries.push_back(variable);
    // Delimiter, address, command, byte count, data, checksum.
    const std::size_t framing = 4 + (addressing == Addressing::Polling ? 1 : 5);
    read.requestFrame = framing + codec.requestLength();
    read.replyFrame = framing + codec.replyLength();
    // The line time covers the request, the reply, their preambles and the typical turnaround.
    read.lineTime = exchangeTime(read.requestFrame, requestPreambles, read.replyFrame, replyPreambles);
    return read;
}

UploadPlan DeviceLink::planUpload() {
    memory::Paused quiet(host_.state());
    const bool identifiedBefore = identified_;
    ensureIdentified();
    UploadPlan plan;
    const auto preambles = [&](const char* variable) {
        const Variant count = host_.value(variable);
        // An unset preamble count falls back to defaultPreambles.
        return count.isEmpty() ? defaultPreambles : static_cast<int>(whole(count));
    };
    plan.requestPreambles = preambles("request_preambles");
    plan.replyPreambles = preambles("response_preambles");
    std::vector<std::string> known;
    // The identifying exchange joins the plan only when this call made it; log_.back() is that
    // exchange, and the variables it stored count as already known to cheapestCover.
    if (!identifiedBefore) {
        const Exchange& e = log_.back();
        plan.identity.push_back(offer(e.command, e.name, {}, 0, options_.tag ? Addressing::Broadcast : Addressing::Polling,
                                      plan.requestPreambles, plan.replyPreambles));
        known = e.updated;
    }
    std::vector<UploadRead>& offered = plan.offered;
    for (const auto& [number, name] : host_.state().commandsByNumber()) {
        const Ptr<CommandDefinition> definition = inspect(name);
        // Only read commands are offered.
        if (state<memory::CommandDefinitionObject>(definition)->operation != operationRead) continue;
        const std::string index = carriedBy(definition).index;
        if (index.empty()) {
            offered.push_back(offer(static_cast<Int16>(number), name, {}, 0, Addressing::Unique, plan.requestPreambles,
                                    plan.replyPreambles));
            continue;
        }
        // A variable that the array names at several positions holds another value at each of them.
        const auto selectable = elements(index);
        std::map<std::string, int> named;
        for (const auto& element : selectable) ++named[element.second];
        for (const auto& [position, element] : selectable) {
            UploadRead read = offer(static_cast<Int16>(number), name, index, position, Addressing::Unique,
                                    plan.requestPreambles, plan.replyPreambles);
            // When an element name appears at several positions, each read carries it under a
            // suffixed name, so the cover treats each as its own variable: "x" at positions 1 and
            // 3 becomes "x[1]" and "x[3]".
            if (named[element] > 1)
                std::replace(read.carries.begin(), read.carries.end(), element,
                             element + "[" + std::to_string(position) + "]");
            offered.push_back(std::move(read));
        }
    }
    // cheapestCover returns indexes into `offered`, and the reads run in the order it gives.
    for (std::size_t chosen : cheapestCover(offered, known)) plan.reads.push_back(offered[chosen]);
    return plan;
}

std::vector<Exchange> DeviceLink::upload() {
    memory::Paused quiet(host_.state());
    const UploadPlan plan = planUpload();
    const std::size_t total = plan.reads.size();
    std::vector<Exchange> out;
    for (std::size_t done = 0; done < total; ++done) {
        const UploadRead& read = plan.reads[done];
        // Progress is reported before each read, with the number done so far, and once at the end
        // with done equal to total.
        if (progress_)
            progress_({done, total,
                       "command " + std::to_string(read.command) + " " + read.name +
                           (read.index.empty() ? "" : " " + std::to_string(read.position))});
        // The index goes into the host first because send encodes the request from the host's
        // current values.
        if (!read.index.empty()) host_.setValue(read.index, Variant(read.position));
        out.push_back(send(read.command));
    }
    if (progress_) progress_({total, total, "done"});
    return out;
}

DeviceLink::Target DeviceLink::find(Int32 operation, const std::string& variable) {
    const auto side = [operation](const Carried& c) -> const std::vector<std::string>& {
        return operation == operationRead ? c.reply : c.request;
    };
    Target target;
    std::vector<std::pair<Int16, std::string>> indexed;  // commands with an index variable
    for (const auto& [number, name] : host_.state().commandsByNumber()) {
        const Ptr<CommandDefinition> definition = inspect(name);
        if (state<memory::CommandDefinitionObject>(definition)->operation != operation) continue;
        const Carried carried = carriedBy(definition);
        if (!carried.index.empty())
            indexed.emplace_back(static_cast<Int16>(number), carried.index);
        else if (carries(side(carried), variable))
            target.commands.push_back(static_cast<Int16>(number));
    }
    // Commands that carry the variable directly win, and all of them are used; indexed commands
    // are tried only when there are none.
    if (!target.commands.empty()) return target;

    for (const auto& [number, index] : indexed) {
        // A command's own index variable is never chosen as its target.
        if (index == variable) continue;
        // The variable's own element in the indexed array (a matrix parameter, `format`) ...
        const auto selectable = elements(index);
        for (const auto& [position, element] : selectable)
            if (element == variable) return Target{{number}, index, position};
        // ... or the first position whose command carries it otherwise (a unit).
        const std::string commandName = host_.state().commandName(number);
        // Probing moves the index through each position; it is put back only when no position
        // carries the variable, and otherwise it is left at the match.
        const Variant before = host_.value(index);
        for (const auto& element : selectable) {
            host_.setValue(index, Variant(element.first));
            if (carries(side(carriedBy(inspect(commandName))), variable)) return Target{{number}, index, element.first};
        }
        host_.setValue(index, before);
    }
    throw NotCarriedError("no " + std::string(operation == operationRead ? "read" : "write") +
                                " command carries variable " + variable);
}

std::vector<Exchange> DeviceLink::read(std::string_view variable) {
    memory::Paused quiet(host_.state());
    ensureIdentified();
    const Target target = find(operationRead, std::string(variable));
    // Sends every direct command in number order and returns one exchange per command.
    if (!target.index.empty()) host_.setValue(target.index, Variant(target.position));
    std::vector<Exchange> out;
    for (Int16 number : target.commands) out.push_back(send(number));
    return out;
}

Exchange DeviceLink::write(std::string_view variable, Variant value) {
    memory::Paused quiet(host_.state());
    ensureIdentified();
    const std::string name(variable);
    const Target target = find(operationWrite, name);
    // The index is set first, then the new value goes into the host so that the write request
    // encodes it.
    if (!target.index.empty()) host_.setValue(target.index, Variant(target.position));
    const Variant before = host_.value(name);
    host_.setValue(name, std::move(value));
    Exchange e;
    try {
        // Only the first command that carries the variable is sent.
        e = send(target.commands.front());
    } catch (...) {
        // Nothing was sent, or no well-formed reply came: the host keeps the device's last value.
        host_.setValue(name, before);
        throw;
    }
    // Refused: the device keeps its value, and so does the host.
    if (isError(e.responseCode)) host_.setValue(name, before);
    return e;
}

}  // namespace QBXHartComps::hart
