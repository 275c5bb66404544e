// The device link: the component's commands carried to a real device and its replies stored.
#include "hostlib/HartLink.h"

#include <algorithm>
#include <stdexcept>

#include "hostlib/HartCodec.h"

namespace QBXHartComps::hart {

using memory::state;

namespace {

// Values of a command definition's operation field: upload and find skip every command whose
// operation differs, and find reads the reply side of kRead commands and the request side of the
// others.
constexpr Int32 kRead = 0;
constexpr Int32 kWrite = 1;

// Exact, linear match of the name; an empty list never carries anything.
bool carries(const std::vector<std::string>& names, const std::string& variable) {
    return std::find(names.begin(), names.end(), variable) != names.end();
}

// Converts the Variant's number with a plain static_cast; used for the identity values that
// command 0 stored in the host.
std::uint32_t whole(const Variant& v) { return static_cast<std::uint32_t>(v.number()); }

}  // namespace

// Where a read or write of one variable goes.
struct DeviceLink::Target {
    // Read sends every listed command in this order, while write sends only the first; an empty
    // index means the commands carry the variable without any index setting.
    std::vector<Int16> commands;  // the commands that carry the variable directly, in number order
    std::string index;            // else one command with an index variable, set to `position` first
    Int16 position = 0;
};

// The link takes the transport over, but only refers to the host, which must outlive it.
DeviceLink::DeviceLink(memory::Host& host, std::unique_ptr<Transport> transport)
    : host_(host), transport_(std::move(transport)) {}

Exchange DeviceLink::identify() {
    // While paused, the host neither counts nor records the calls that computing and storing make.
    memory::Paused quiet(host_.state());
    // The long address is not known yet, so command 0 goes to polling address 0 in a short frame.
    Exchange e = exchange(0, host_.state().computeCommand(host_.state().commandName(0)), true);
    const auto has = [&](const char* name) { return carries(e.updated, name); };
    // Identification succeeds only when the reply stored all three identity variables; otherwise
    // identified_ keeps its old value and the exchange is still returned.
    if (has("manufacturer_id") && has("device_type") && has("device_id")) {
        // The manufacturer and device type are truncated to one byte each; the device id is passed
        // whole.
        address_ =
            longAddress(static_cast<std::uint8_t>(whole(host_.value("manufacturer_id"))),
                        static_cast<std::uint8_t>(whole(host_.value("device_type"))), whole(host_.value("device_id")));
        identified_ = true;
    }
    return e;
}

// Identifies lazily, once per link; the error text tells a communication error apart from a reply
// that lacked the identity, such as a nonzero response code.
void DeviceLink::ensureIdentified() {
    if (identified_) return;
    const Exchange e = identify();
    if (!identified_)
        throw TransportError(e.commStatus ? "the device reported a communication error to command 0"
                                          : "the device did not identify itself: response code " +
                                                std::to_string(e.responseCode) + " to command 0");
}

// The definition is computed afresh, so the request carries the host's current values, including
// any index variable just set; a communication error or a nonzero response code comes back in the
// exchange rather than as an exception.
Exchange DeviceLink::send(Int16 number) {
    memory::Paused quiet(host_.state());
    ensureIdentified();
    return exchange(number, host_.state().computeCommand(host_.state().commandName(number)), false);
}

// Unlike send, this uses the caller's definition as given and turns a communication error into a
// TransportError.
Int32 DeviceLink::transact(Int16 number, const Ptr<CommandDefinition>& definition) {
    memory::Paused quiet(host_.state());
    ensureIdentified();
    const Exchange e = exchange(number, definition, false);
    if (e.commStatus)
        throw TransportError("the device reported a communication error (status " + std::to_string(e.commStatus) +
                             ") to command " + std::to_string(number));
    return e.responseCode;
}

Exchange DeviceLink::exchange(Int16 number, const Ptr<CommandDefinition>& definition, bool toPollingAddress) {
    // Command numbers travel as a single byte, so 256 or -1 is refused before anything is encoded.
    if (number < 0 || number > 255)
        throw std::invalid_argument("command " + std::to_string(number) + " is not one byte");
    const CommandCodec codec(host_, definition);
    const Bytes data = codec.encodeRequest();
    const auto command = static_cast<std::uint8_t>(number);
    const Bytes request = toPollingAddress ? shortRequest(0, command, data) : longRequest(address_, command, data);
    const Reply reply = parseReply(request, transport_->exchange(request));

    Exchange e;
    e.command = number;
    e.name = host_.state().commandName(number);
    // The second payload byte holds the device status in both kinds of reply.
    e.deviceStatus = reply.payload[1];
    if (reply.communicationError()) {
        // Not a response code: the device could not read the request. The universal variables
        // comm_status and device_status hold the two bytes.
        e.commStatus = reply.payload[0];
        // Only the low seven bits are stored, for example 0x88 becomes 8, while e.commStatus keeps
        // the whole byte.
        host_.setValue("comm_status", Variant(static_cast<Int16>(reply.payload[0] & 0x7F)));
        host_.setValue("device_status", Variant(static_cast<Int16>(reply.payload[1])));
        e.updated = {"comm_status", "device_status"};
    } else {
        const DecodedReply decoded = codec.decodeReply(reply.payload);
        e.responseCode = decoded.responseCode;
        e.updated = store(host_, decoded);
    }
    // Every exchange that gets this far is logged, whether or not it reports an error.
    log_.push_back(e);
    return e;
}

// Computing a command may add diagnostics; cutting the log back to its earlier length drops
// exactly those, so probing commands leaves no entries behind.
Ptr<CommandDefinition> DeviceLink::inspect(const std::string& name) {
    auto& log = host_.state().diagnostics;
    const std::size_t logged = log.size();
    Ptr<CommandDefinition> definition = host_.state().computeCommand(name);
    log.resize(logged);
    return definition;
}

// Computes the index variable first so its type is filled in; a missing type, array or element
// list yields an empty list, and an element without a reference gets an empty name.
std::vector<std::pair<Int16, std::string>> DeviceLink::elements(const std::string& index) {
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

// Reads every read command in number order: a command without an index variable is sent once, and
// an indexed one once per array element, for example three sends for elements 0, 1 and 2. The
// index variable keeps the last element's position afterwards.
std::vector<Exchange> DeviceLink::upload() {
    memory::Paused quiet(host_.state());
    ensureIdentified();
    std::vector<Exchange> out;
    for (const auto& [number, name] : host_.state().commandsByNumber()) {
        const Ptr<CommandDefinition> definition = inspect(name);
        if (state<memory::CommandDefinitionObject>(definition)->operation != kRead) continue;
        const std::string index = carriedBy(definition).index;
        if (index.empty()) {
            out.push_back(send(static_cast<Int16>(number)));
            continue;
        }
        for (const auto& element : elements(index)) {
            host_.setValue(index, Variant(element.first));
            out.push_back(send(static_cast<Int16>(number)));
        }
    }
    return out;
}

// First collects every non-indexed command of this operation that carries the variable directly;
// only if there are none does it try the indexed commands, each in number order. Throws if neither
// finds one.
DeviceLink::Target DeviceLink::find(Int32 operation, const std::string& variable) {
    const auto side = [operation](const Carried& c) -> const std::vector<std::string>& {
        return operation == kRead ? c.reply : c.request;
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
    if (!target.commands.empty()) return target;

    for (const auto& [number, index] : indexed) {
        // A command never serves as the way to reach its own index variable.
        if (index == variable) continue;
        // The variable's own element in the indexed array (a matrix parameter, `format`) ...
        const auto selectable = elements(index);
        for (const auto& [position, element] : selectable)
            if (element == variable) return Target{{number}, index, position};
        // ... or the first position whose command carries it otherwise (a unit).
        const std::string commandName = host_.state().commandName(number);
        // A successful probe returns with the index left at that position, which read and write
        // set again anyway; only a command that fails is restored to this value.
        const Variant before = host_.value(index);
        for (const auto& element : selectable) {
            host_.setValue(index, Variant(element.first));
            if (carries(side(carriedBy(inspect(commandName))), variable)) return Target{{number}, index, element.first};
        }
        host_.setValue(index, before);
    }
    throw std::invalid_argument("no " + std::string(operation == kRead ? "read" : "write") +
                                " command carries variable " + variable);
}

// The index variable stays at the target's position after the reads.
std::vector<Exchange> DeviceLink::read(std::string_view variable) {
    memory::Paused quiet(host_.state());
    ensureIdentified();
    const Target target = find(kRead, std::string(variable));
    if (!target.index.empty()) host_.setValue(target.index, Variant(target.position));
    std::vector<Exchange> out;
    for (Int16 number : target.commands) out.push_back(send(number));
    return out;
}

// The host gets the new value before sending, since the request is encoded from host values.
Exchange DeviceLink::write(std::string_view variable, Variant value) {
    memory::Paused quiet(host_.state());
    ensureIdentified();
    const std::string name(variable);
    const Target target = find(kWrite, name);
    if (!target.index.empty()) host_.setValue(target.index, Variant(target.position));
    // Kept so that a failed send can put the old value back; a send that returns, even with an
    // error code in the exchange, keeps the new value.
    const Variant before = host_.value(name);
    host_.setValue(name, std::move(value));
    try {
        return send(target.commands.front());
    } catch (...) {
        // Nothing was sent, or no well-formed reply came: the host keeps the device's last value.
        host_.setValue(name, before);
        throw;
    }
}

}  // namespace QBXHartComps::hart
