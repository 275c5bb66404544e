#include "tools/ddhost/Session.h"

#include <iostream>

#include "session/ReadView.h"
#include "session/WritePolicy.h"
#include "tools/ddhost/Names.h"

namespace ddhost {

using namespace QBXHartComps;

namespace {

// The value of a --set as the write policy takes it, with every --set value in place. It is the
// device's value, not the user's edit: that the variable is read-only or not valid now does not
// matter, only the value does. Failure(ExitUsage) with the policy's reason otherwise.
platform::Variant checkedValue(memory::Host& host, const Assignment& a) {
    session::VariableView view = session::computeVariable(host, a.variable);
    view.writable = true;
    view.valid = true;
    auto checked = session::checkEdit(view, session::inputFromText(view, a.text));
    if (auto* rejection = std::get_if<session::Rejection>(&checked)) {
        throw Failure(ExitUsage, "--set " + a.variable + "=" + a.text + ": " + rejection->message + " (--force sets it anyway)");
    }
    return std::get<platform::Variant>(checked);
}

}  // namespace

bool SessionOptions::take(const Args& args, std::size_t& at) {
    if (auto value = optionValue(args, at, "--set")) {
        Assignment a = parseAssignment(*value);
        for (Assignment& earlier : values) {
            if (earlier.variable == a.variable) {
                earlier = std::move(a);
                return true;
            }
        }
        values.push_back(std::move(a));
        return true;
    }
    if (args[at] == "--force") {
        force = true;
        return true;
    }
    if (auto value = optionValue(args, at, "--drop")) {
        drops.push_back(parseDrop(*value));
        return true;
    }
    return false;
}

Session::Session(const Context& context, const SessionOptions& options)
    : registryFile_(context.registry), keys_(readRegistry(context.registry)), values_(options.values), drops_(options.drops),
      force_(options.force) {
    host_ = loadHost();
}

memory::Host& Session::offlineHost() {
    if (!offline_) {
        offline_ = loadHost();
        host_->makeCurrent();  // the first host stays the one this thread uses
    }
    return *offline_;
}

std::unique_ptr<memory::Host> Session::loadHost() {
    ClassRegistration registration = lookupClass(keys_, progIdDDDataModel, registryFile_);
    server_ = registration.server;
    // The host first: it registers its classes, which the data model creates from then on.
    auto host = std::make_unique<memory::Host>();
    host->load(libraries_.create<IDDDataModel>(registration));

    memory::Host& h = *host;
    const Ptr<IDDDataModel>& m = h.model();
    const Ptr<ComponentModel>& cm = h.componentModel();
    const Ptr<ReferenceList>& commands = h.commandList();
    const Ptr<ReferenceList>& relations = h.relationList();
    m->InitVariables(cm, commands, relations);
    for (const Assignment& a : values_) {
        if (!h.variable(a.variable)) throw Failure(ExitUsage, "--set " + a.variable + ": " + unknownName(h, KindVariable, "variable", a.variable));
        h.setValue(a.variable, a.value);
    }
    m->InitCommands(cm, commands, relations);
    m->InitMenus(cm, commands, relations);
    m->InitEditDisplays(cm, commands, relations);
    m->InitMethods(cm, commands, relations);
    m->InitRelations(cm, commands, relations);
    m->InitArrays(cm, commands, relations);
    m->InitCollections(cm, commands, relations);

    // Checked once every item exists (an index variable needs its array); the policy's form of an
    // accepted value (a double for a float, an entry's value for its text) replaces the one set.
    if (!force_) {
        for (Assignment& a : values_) {
            platform::Variant checked = checkedValue(h, a);
            if (checked.type() == a.value.type() && checked == a.value) continue;
            h.setValue(a.variable, checked);
            a.value = std::move(checked);
        }
    }

    for (const Drop& d : drops_) {
        if (d.index) {
            if (!h.object<memory::ArrayDefinitionObject>(d.owner)) {
                throw Failure(ExitUsage, "--drop " + d.owner + "[" + std::to_string(*d.index) + "]: " + unknownName(h, KindArray, "array", d.owner));
            }
            h.dropElement(d.owner, *d.index);
        } else {
            if (!h.object<memory::CollectionDefinitionObject>(d.owner)) {
                throw Failure(ExitUsage, "--drop " + d.owner + "." + d.member + ": " + unknownName(h, KindCollection, "collection", d.owner));
            }
            h.dropMember(d.owner, d.member);
        }
    }
    return host;
}

void Session::reportDiagnostics() const {
    for (const std::string& text : host_->diagnostics()) std::cerr << "ddhost: diagnostic: " << text << "\n";
}

Session::~Session() {
    offline_.reset();
    host_.reset();
    Library& library = libraries_.load(server_);
    if (library.canUnloadNow() != platform::S_OK) {
        std::cerr << "ddhost: warning: objects of " << library.file().string() << " are still alive; it stays loaded\n";
    }
}

}  // namespace ddhost
