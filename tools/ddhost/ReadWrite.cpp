// ddhost --device URL read VARIABLE / write VARIABLE VALUE: one variable read from the device, or
// written to it, with the exchanges that carried it.
#include <iostream>

#include "tools/ddhost/Device.h"

namespace ddhost {

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

constexpr Int32 kindPackedAscii = 8;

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
    if (!v) throw Failure(ExitUsage, command + ": no variable named " + name);
    host.compute(name);
    return *v;
}

// VALUE as variable `v` takes it: packed-ASCII texts as written, a number for the others.
Variant valueFor(const VariableDefinitionObject& v, const std::string& name, const std::string& text) {
    auto* type = state<TypeDescriptorObject>(v.type);
    if (type && type->kind == kindPackedAscii) return Variant(text);
    Variant value = parseValue(text);
    if (!value.isNumeric()) throw Failure(ExitUsage, "write: " + name + " takes a number, not " + text);
    return value;
}

// The post-edit methods of `v`, in order.
std::vector<std::string> postEditMethods(const VariableDefinitionObject& v) {
    std::vector<std::string> names;
    auto* list = v.actions ? state<ReferenceListObject>(v.actions->list) : nullptr;
    for (const auto& ref : list ? list->items : std::vector<Ptr<ItemReference>>{}) {
        if (auto* r = state<ItemReferenceObject>(ref)) names.push_back(r->name);
    }
    return names;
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
        identified = device.link().log().size();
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
    const VariableDefinitionObject& v = variableNamed(host, "write", name);
    const Variant value = valueFor(v, name, given[1]);
    DeviceConnection device(context, session);

    // A write request carries more than the value (the unit, the other texts of its command): the
    // device's current values of those come first, where a read command carries the variable.
    std::size_t identified = 0;
    std::optional<Failure> failure = device.attempt("write", [&] {
        device.link().identify();
        identified = device.link().log().size();
        try {
            device.link().read(name);
        } catch (const QBXHartComps::hart::NotCarriedError&) {
            // Written only (a polling address, burst settings): its command carries nothing else.
        }
    });
    const bool readRefused = !failure && refusedFrom(device, 0);
    const std::size_t written = device.link().log().size();
    const Variant current = host.value(name);
    if (!failure && !readRefused) {
        const std::vector<std::string> methods = postEditMethods(v);
        failure = device.attempt("write", [&] {
            if (methods.empty()) {
                device.link().write(name, value);
                return;
            }
            // The post-edit methods write the edited value as the device expects it.
            host.setValue(name, value);
            device.connectHost();
            for (const std::string& method : methods) host.runMethod(method);
        });
    }
    const bool writeRefused = refusedFrom(device, written);
    if (writeRefused) host.setValue(name, current);  // the device keeps its value
    show(device, context.out, json, identified);
    session.reportDiagnostics();
    if (failure) throw *failure;
    if (readRefused) throw Failure(ExitRefused, "write: the device refused to read " + name + " first; nothing was written");
    if (writeRefused) throw Failure(ExitRefused, "write: the device refused to write " + name);
    return ExitOk;
}

}  // namespace ddhost
