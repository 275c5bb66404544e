// ddhost --device URL read VARIABLE / write VARIABLE VALUE: one variable read from the device, or
// written to it, with the exchanges that carried it.
#include <algorithm>
#include <iostream>

#include "session/DeviceContext.h"
#include "session/PollingAddress.h"
#include "session/Refreshes.h"
#include "session/VariableWrite.h"
#include "session/WriteAudit.h"
#include "tools/ddhost/Audit.h"
#include "tools/ddhost/Device.h"
#include "tools/ddhost/Names.h"

namespace ddhost {

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

// The positional arguments and --json of `command`; Failure(ExitUsage) unless there are `count`.
std::vector<std::string> positional(const std::string& command, const Args& args, std::size_t count, bool& json,
                                    const char* expected) {
    std::vector<std::string> found;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (found.size() == count) {
            throw Failure(ExitUsage, command + ": unexpected argument " + arg);
        } else {
            found.push_back(arg);
        }
    }
    if (found.size() != count) throw Failure(ExitUsage, command + ": expected " + expected);
    return found;
}

VariableDefinitionObject& variableNamed(Host& host, const std::string& command, const std::string& name) {
    VariableDefinitionObject* v = host.variable(name);
    if (!v) throw Failure(ExitUsage, command + ": " + unknownName(host, KindVariable, "variable", name));
    host.compute(name);
    return *v;
}

// The exchanges, and the values that the exchanges after the identification carried.
void show(DeviceConnection& device, std::ostream& out, bool json, std::size_t valuesFrom) {
    json ? device.printJson(out, valuesFrom) : device.print(out, valuesFrom);
}

bool refusedFrom(DeviceConnection& device, std::size_t from) {
    const auto& log = device.link().log();
    for (std::size_t i = from; i < log.size(); ++i) {
        if (device.refused(log[i])) return true;
    }
    return false;
}

// The values the host holds that the write may have changed (refresh relations, values in a
// written unit), read again so that none of them is shown as it was before.
void refreshAfterWrite(Host& host, hart::DeviceLink& link, const std::string& name) {
    const ::session::Refreshes refreshes = ::session::learnRefreshes(host);
    auto changed = refreshes.find(name);
    if (changed == refreshes.end()) return;
    std::vector<std::string> held;
    for (const std::string& item : changed->second)
        if (host.variable(item) && !host.value(item).isEmpty()) held.push_back(item);
    ::session::readContext(host, link, held);
    for (const std::string& item : held) {
        try {
            link.read(item);
        } catch (const hart::NotCarriedError&) {
            // The host's own setting: nothing to read.
        }
    }
}

}  // namespace

int runRead(Context& context, const Args& args) {
    bool json = false;
    const std::string name = positional("read", args, 1, json, "VARIABLE")[0];
    Session session(context, {});
    session.host().record(false);
    variableNamed(session.host(), "read", name);
    DeviceConnection device(context, session);
    std::size_t identified = 0;
    std::optional<Failure> failure = device.attempt("read", [&] {
        device.link().identify();
        const std::size_t contextFrom = device.link().log().size();
        // The value is shown in the device's format, not in one computed from defaults.
        ::session::readContext(session.host(), device.link(), {name});
        identified = device.link().log().size();
        // A read of the context that carried the value itself is its read: it is not read twice.
        const auto& log = device.link().log();
        for (std::size_t i = contextFrom; i < log.size(); ++i) {
            if (std::find(log[i].updated.begin(), log[i].updated.end(), name) != log[i].updated.end()) {
                identified = i;
                return;
            }
        }
        device.link().read(name);
    });
    show(device, context.out, json, identified);
    session.reportDiagnostics();
    if (failure) throw *failure;
    if (refusedFrom(device, 0)) throw Failure(ExitRefused, "read: the device refused to read " + name);
    return ExitOk;
}

int runWrite(Context& context, const Args& args) {
    bool json = false;
    const std::vector<std::string> given = positional("write", args, 2, json, "VARIABLE VALUE");
    const std::string& name = given[0];
    Session session(context, {});
    Host& host = session.host();
    host.record(false);
    variableNamed(host, "write", name);
    const nlohmann::json input = ::session::inputFromText(::session::computeVariable(host, name), given[1]);
    DeviceConnection device(context, session);
    device.connectHost();  // the post-edit methods send to the device

    // The host holds no values yet: the write reads the device's values of what its request
    // carries first, then checks the value against the variable as computed from them.
    std::size_t identified = 0;
    ::session::WriteOutcome outcome;
    ::session::AuditTrail trail(auditFile(context));
    std::optional<Failure> failure = device.attempt("write", [&] {
        device.link().identify();
        identified = device.link().log().size();
        ::session::WriteChannel channel;
        channel.link = &device.link();
        channel.readFirst = true;
        channel.audit = {&trail, commandLineUser(), {}};
        outcome = ::session::writeVariable(host, name, input, channel);
        if (outcome.status == ::session::WriteStatus::Written && !outcome.hostOnly) refreshAfterWrite(host, device.link(), name);
    });
    show(device, context.out, json, identified);
    if (!json)
        for (const std::string& note : outcome.converted) context.out << note << "\n";
    session.reportDiagnostics();
    reportAuditFailure(trail);
    if (failure) throw *failure;
    if (outcome.status == ::session::WriteStatus::Written) {
        const int address = device.link().pollingAddress();
        if (std::string note = ::session::pollingAddressNote(name, address); !note.empty()) {
            std::cerr << "ddhost: " << note;
            if (address != 0) std::cerr << " (give --address " << address << " to later commands; scan finds it)";
            std::cerr << "\n";
        }
    }
    // A value that only a host keeps would end with this process.
    if (outcome.hostOnly) throw Failure(ExitUsage, "write: no write command of the device carries " + name);
    switch (outcome.status) {
        case ::session::WriteStatus::Written: return ExitOk;
        case ::session::WriteStatus::Rejected: throw Failure(ExitUsage, "write: " + outcome.message);
        case ::session::WriteStatus::Refused: throw Failure(ExitRefused, "write: " + outcome.message);
        case ::session::WriteStatus::Unknown:
        case ::session::WriteStatus::LinkFailure: throw Failure(ExitDevice, "write: " + outcome.message);
    }
    return ExitFailed;
}

}  // namespace ddhost
