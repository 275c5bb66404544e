/*
 * Connects a DeviceConnection to the device and shows what passed over the link. The constructor
 * builds the link options from the registry, opens the transport and DeviceLink on the session's
 * host, can hook up a ProgressLine, and creates a Sends adapter. connectHost hands that adapter to
 * the host so that method-run sends go through the link, and the destructor detaches it only if it
 * is still the host's device. The printing methods walk the link's log of exchanges and describe
 * response codes through session::meaning. They list the values set from a given log index on,
 * leaving out the status bytes, and list no values at all once an identity check has failed.
 */
#include "tools/ddhost/Device.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <set>

#include "session/Language.h"
#include "tools/ddhost/DeviceRegistry.h"
#include "tools/ddhost/MenuGroups.h"

namespace ddhost {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using session::languageSection;

namespace {

// Response-code types that are no failure of the command: success and the two kinds of warning.

// Status bytes, shown with each exchange rather than as values.
bool statusByte(const std::string& name) {
    // updated and indexedParameter skip these names, since line already shows them with the
    // exchange.
    return name == "response_code" || name == "device_status" || name == "comm_status";
}

}  // namespace

// The sends of method runs, through the link, with the exchanges that each one made.
class DeviceConnection::Sends final : public memory::Device {
public:
    explicit Sends(hart::DeviceLink& link) : link_(link) {}
    // Records the [from, end) range of log entries that each send added, also when transact
    // throws, so a failed send's exchanges can still be shown before the error propagates.
    Int32 transact(Int16 number, const Ptr<CommandDefinition>& definition) override {
        const std::size_t from = link_.log().size();
        try {
            Int32 code = link_.transact(number, definition);
            exchanges.emplace_back(from, link_.log().size());
            return code;
        } catch (...) {
            exchanges.emplace_back(from, link_.log().size());
            throw;
        }
    }
    // One pair for each transact call, in call order; read through sendExchanges.
    std::vector<std::pair<std::size_t, std::size_t>> exchanges;

private:
    hart::DeviceLink& link_;
};

hart::LinkOptions linkOptions(const Context& context) {
    const platform::Registry::Keys keys = readRegistry(context.registry);
    hart::LinkOptions options;
    // The context's polling address is the default, which the device URL's own address replaces
    // below.
    options.pollingAddress = context.pollingAddress;
    // A URL's own address= names the device, also where the URL is one side of a comparison.
    if (const auto* port = context.device ? context.device->serial() : nullptr; port && port->address)
        options.pollingAddress = *port->address;
    options.tag = context.tag;
    // The registration gives the identity the link checks the found device against; without one
    // there is nothing to check, so this fails with ExitRegistry.
    options.expected = registeredDevice(keys, progIdKernelInformation);
    if (!options.expected) {
        throw Failure(ExitRegistry, std::string("the registration of ") + progIdKernelInformation +
                                        " names no HART device: register the component again");
    }
    // The keys are captured by value, so the callback stays valid after this function returns.
    options.componentFor = [keys](const hart::DeviceIdentity& found) { return componentFor(keys, found); };
    return options;
}

ProgressLine::~ProgressLine() {
    // Clears the line only when the last update left text on it.
    if (shown_) std::cerr << "\r\033[K" << std::flush;
}

// "\r\033[K" goes back to the line's start and erases it, so each update overwrites the one
// before; 4/5 shows "ddhost: device 4/5: ...", while 5/5 writes nothing and leaves the line clear.
void ProgressLine::operator()(const hart::Progress& progress) {
    std::cerr << "\r\033[K";
    shown_ = progress.done < progress.total;
    if (shown_) std::cerr << what_ << " " << progress.done << "/" << progress.total << ": " << progress.text;
    std::cerr << std::flush;
}

DeviceConnection::DeviceConnection(const Context& context, Session& session)
    : session_(session), show_(session.host(), "en") {
    // linkOptions can throw before anything is opened.
    hart::LinkOptions options = linkOptions(context);
    try {
        link_ = std::make_unique<hart::DeviceLink>(
            session.host(), hart::openTransport(*context.device, context.timeouts), std::move(options));
    } catch (const hart::LinkError& e) {
        // A LinkError while opening becomes the same ExitDevice failure that exchanges give.
        throw deviceFailure(e);
    }
    if (context.progress) {
        // The progress line is shared with the callback's copy, so it lives as long as the link
        // may still call it.
        progress_ = std::make_shared<ProgressLine>("ddhost: device");
        link_->setProgress([line = progress_](const hart::Progress& p) { (*line)(p); });
    }
    // Sends keeps a reference to *link_, so it is created only once the link exists.
    sends_ = std::make_shared<Sends>(*link_);
}

DeviceConnection::~DeviceConnection() {
    // Disconnects only while the host still uses this connection's Sends, so a device connected
    // since then is left alone.
    if (session_.host().state().device == sends_) session_.host().connect(nullptr);
}

void DeviceConnection::connectHost() { session_.host().connect(sends_); }

const std::vector<std::pair<std::size_t, std::size_t>>& DeviceConnection::sendExchanges() const {
    return sends_->exchanges;
}

Failure DeviceConnection::deviceFailure(const hart::LinkError& e) {
    // A FrameError, a kind of LinkError, is worded as a malformed reply; every other LinkError
    // keeps just its message.
    if (dynamic_cast<const hart::FrameError*>(&e)) return Failure(ExitDevice, std::string("device: a malformed reply: ") + e.what());
    return Failure(ExitDevice, std::string("device: ") + e.what());
}

session::ReportedCode DeviceConnection::meaning(const hart::Exchange& exchange) {
    show_.computed(exchange.name);  // warns once when the command cannot be computed
    // The meaning is looked up by command number, name and response code in the session's host.
    return session::meaning(session_.host(), exchange.command, exchange.name, exchange.responseCode);
}

std::string DeviceConnection::description(const hart::Exchange& exchange) {
    // Only the English section of the description is used.
    return languageSection(meaning(exchange).description, "en");
}

bool DeviceConnection::refused(const hart::Exchange& exchange) { return meaning(exchange).error; }

std::string DeviceConnection::line(const hart::Exchange& exchange, bool withStatus) {
    std::string text = "command " + std::to_string(exchange.command) + " " + exchange.name;
    if (std::string parameter = indexedParameter(exchange); !parameter.empty()) text += " for " + parameter;
    text += ": ";
    // Eight bytes hold "0x", two hex digits of a status byte and the terminator.
    char status[8];
    if (exchange.commStatus != 0) {
        // No response code: the device did not carry the command out.
        std::snprintf(status, sizeof status, "0x%02X", exchange.commStatus);
        text += std::string("communication error ") + status + " (" + hart::CommunicationError::bitNames(exchange.commStatus) + ")";
    } else {
        text += "response code " + std::to_string(exchange.responseCode);
        std::string shown = description(exchange);
        // An empty description means the response code is not defined for this command.
        text += shown.empty() ? " (not defined for this command)" : " \"" + shown + "\"";
    }
    if (withStatus) {
        std::snprintf(status, sizeof status, "0x%02X", exchange.deviceStatus);
        text += std::string(", device status ") + status;
    }
    // The retry count is shown only when a reply had to be asked for again.
    if (exchange.retries != 0) text += ", after " + std::to_string(exchange.retries) + " lost or garbled replies";
    auto* deviceStatus = session_.host().variable("device_status");
    // Status bits are spelled out only when the status is shown and nonzero and the host both has
    // device_status and can compute it; an empty bit text adds nothing.
    if (withStatus && exchange.deviceStatus != 0 && deviceStatus && show_.computed("device_status")) {
        if (std::string bits = show_.bitsText(*deviceStatus, exchange.deviceStatus); !bits.empty()) text += " (" + bits + ")";
    }
    return text;
}

std::vector<std::string> DeviceConnection::updated(std::size_t from) const {
    std::vector<std::string> names;
    // After a failed identity check the answers come from another device, so no values are listed.
    if (foreign_) return names;
    std::set<std::string> seen;
    const auto& log = link_->log();
    for (std::size_t i = from; i < log.size(); ++i) {
        for (const std::string& name : log[i].updated) {
            // `seen` drops repeats and keeps the order in which values were first set: exchanges
            // setting a, b and then b, c give a, b, c.
            if (!statusByte(name) && seen.insert(name).second) names.push_back(name);
        }
    }
    return names;
}

void DeviceConnection::recordStates(session::ValueStore& states) { states.record(session_.host(), link_->log()); }

std::string DeviceConnection::valueLine(const std::string& name, const session::ValueStore& states) {
    const session::ValueState state = states.state(name);
    std::string text = show_.variableLine(name);
    // Any quality other than Good is marked, with a pointer to the status shown in the exchange
    // lines.
    if (state.quality != session::Quality::Good)
        text += "  (" + std::string(session::qualityName(state.quality)) + ": see the device status above)";
    return text;
}

void DeviceConnection::print(std::ostream& out, std::size_t valuesFrom) {
    // Every exchange is printed from the start of the log, but values only from `valuesFrom` on.
    for (const hart::Exchange& exchange : link_->log()) out << line(exchange) << "\n";
    session::ValueStore states;
    recordStates(states);
    for (const std::string& name : updated(valuesFrom)) out << "  " << valueLine(name, states) << "\n";
}

void DeviceConnection::printExchanges(std::ostream& out) {
    std::optional<std::uint8_t> shownStatus;
    for (const hart::Exchange& exchange : link_->log()) {
        // The first exchange gets the status because an empty optional compares unequal; after
        // that only changes show it, so statuses 0, 0, 0x40, 0x40 show it on the first and third
        // lines.
        out << line(exchange, shownStatus != exchange.deviceStatus) << "\n";
        shownStatus = exchange.deviceStatus;
    }
}

void DeviceConnection::printByMenu(std::ostream& out, std::size_t valuesFrom, bool all) {
    Host& host = session_.host();
    session::ValueStore states;
    recordStates(states);
    std::size_t left = 0;
    for (const MenuGroup& group : groupByMenu(host, show_, updated(valuesFrom))) {
        // The group with an empty menu collects the values that no menu shows; without `all` only
        // its size is kept for the closing note.
        if (group.menu.empty() && !all) {
            left = group.variables.size();
            continue;
        }
        if (group.menu.empty()) {
            out << "(in no menu)\n";
        } else {
            auto* menu = host.object<MenuDefinitionObject>(group.menu);
            // A menu that is not found as a MenuDefinitionObject is shown with an empty label and
            // just its name in brackets.
            out << show_.label(menu ? menu->label : std::nullopt) << "[" << group.menu << "]\n";
        }
        for (const std::string& name : group.variables) out << "  " << valueLine(name, states) << "\n";
    }
    if (left != 0) out << "(" << left << " values that no menu shows left out; --all shows them)\n";
}

std::string DeviceConnection::indexedParameter(const hart::Exchange& exchange) {
    Host& host = session_.host();
    auto isIndex = [&](const std::string& name) {
        auto* v = host.variable(name);
        // Only a variable whose definition computes gets its type looked up, and that type must be
        // an index type.
        auto* type = v && show_.computed(name) ? state<TypeDescriptorObject>(v->type) : nullptr;
        return type && type->kind == TypeIndex;
    };
    auto first = std::find_if(exchange.updated.begin(), exchange.updated.end(), [](const std::string& n) { return !statusByte(n); });
    // Example: updated = [response_code, unit_index, empty_value] gives empty_value when
    // unit_index is an index variable; a reply that sets only the index, or whose first value is
    // not an index, gives an empty string.
    if (first == exchange.updated.end() || !isIndex(*first) || exchange.updated.back() == *first) return {};
    return exchange.updated.back();
}

void DeviceConnection::writeExchange(json::Writer& out, const hart::Exchange& exchange) {
    // The keys always come in this order, and "updated" lists every name the exchange set, status
    // bytes included.
    out.beginObject()
        .key("command")
        .integer(exchange.command)
        .key("name")
        .string(exchange.name)
        .key("responseCode")
        .integer(exchange.responseCode)
        .key("description")
        .string(description(exchange))
        .key("deviceStatus")
        .integer(exchange.deviceStatus)
        .key("commStatus")
        .integer(exchange.commStatus)
        .key("retries")
        .integer(exchange.retries)
        .key("updated")
        .beginArray();
    for (const std::string& name : exchange.updated) out.string(name);
    out.endArray().endObject();
}

void DeviceConnection::printJson(std::ostream& out, std::size_t valuesFrom) {
    json::Writer json;
    json.beginObject().key("exchanges").beginArray();
    for (const hart::Exchange& exchange : link_->log()) writeExchange(json, exchange);
    json.endArray().key("values").beginObject();
    // The names are taken once, so "values" and "states" have the same keys.
    const std::vector<std::string> names = updated(valuesFrom);
    for (const std::string& name : names) {
        json.key(name);
        writePlain(json, session_.host().value(name));
    }
    json.endObject().key("states").beginObject();
    session::ValueStore states;
    recordStates(states);
    for (const std::string& name : names) {
        const session::ValueState state = states.state(name);
        json.key(name).beginObject();
        json.key("source").string(std::string(session::sourceName(state.source)));
        json.key("quality").string(std::string(session::qualityName(state.quality)));
        // A state without a time is written as JSON null rather than left out.
        if (state.time) json.key("time").string(session::isoTime(*state.time));
        else json.key("time").null();
        json.endObject();
    }
    json.endObject().endObject();
    out << json.str() << "\n";
}

}  // namespace ddhost
