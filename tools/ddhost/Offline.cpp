// ddhost new FILE / set FILE NAME=VALUE...: a dataset prepared at the desk, without a device. The
// values are checked by the same write policy as a write to the device.
#include <iostream>

#include "session/DeviceContext.h"
#include "session/WritePolicy.h"
#include "tools/ddhost/Datasets.h"

namespace ddhost {

int runNew(Context& context, const Args& args) {
    std::optional<std::string> file;
    bool fromDevice = false;
    for (const std::string& arg : args) {
        if (arg == "--from-device") fromDevice = true;
        else if (arg.starts_with("-") || file) throw Failure(ExitUsage, "new: unexpected argument " + arg);
        else file = arg;
    }
    if (!file) throw Failure(ExitUsage, "new: expected FILE");
    // Started from a device, a dataset is the device's configuration: the file `save` writes.
    if (fromDevice) {
        if (!context.device) throw Failure(ExitUsage, "new: --from-device needs the device: --device URL");
        return runSave(context, {*file});
    }
    if (context.device) throw Failure(ExitUsage, "new: --device is for --from-device; without it new reads no device");
    Session session(context, {});
    session::Dataset base;
    base.component = componentIdentity(context, session);
    base.device.when = session::utcNow();
    // The component gives its variables no values before a device does: every configuration
    // variable is there without a value (null), for `set` to fill; a download leaves those alone.
    for (const session::ConfigurationVariable& c : session::configurationVariables(session.host()))
        base.configuration[c.name] = session::DatasetValue{};
    const session::Dataset dataset = session::updatedDataset(session.host(), base);
    storeDataset(*file, dataset);
    context.out << "wrote " << dataset.configuration.size() << " configuration variables to " << *file
                << " (without values: the component gives none; `ddhost set` gives them)\n";
    return ExitOk;
}

namespace {

// The variables that `name`'s check depends on and that the file gives no value: the check then
// used the component's defaults for them (a file made by `new` has none, and some of them, as the
// display format, only the device gives).
std::string withoutValues(QBXHartComps::memory::Host& host, const std::string& name) {
    std::string missing;
    for (const std::string& input : session::ruleInputs(host, session::ReadView(host), {name}))
        if (host.value(input).isEmpty()) missing += (missing.empty() ? "" : ", ") + input;
    return missing.empty() ? std::string()
                           : " (checked without values of " + missing +
                                 ", which the file does not give; a dataset started from the device with `new "
                                 "--from-device` has them)";
}

}  // namespace

int runSet(Context& context, const Args& args) {
    if (args.size() < 2) throw Failure(ExitUsage, "set: expected FILE NAME=VALUE...");
    Session session(context, {});
    QBXHartComps::memory::Host& host = session.host();
    // A file whose values the write policy refuses is refused whole: never saved back as if valid.
    const session::Dataset base = openDataset(args[0], componentIdentity(context, session), host, FileUse::Use);
    for (std::size_t at = 1; at < args.size(); ++at) {
        const std::size_t eq = args[at].find('=');
        if (eq == std::string::npos || eq == 0) throw Failure(ExitUsage, "set: " + args[at] + ": expected NAME=VALUE");
        const std::string name = args[at].substr(0, eq);
        if (!base.configuration.contains(name) && !host.variable(name))
            throw Failure(ExitUsage, "set: no variable named " + name);
        const session::VariableView view = session::computeVariable(host, name);
        auto checked = session::checkEdit(view, session::inputFromText(view, args[at].substr(eq + 1)));
        if (auto* rejected = std::get_if<session::Rejection>(&checked))
            throw Failure(ExitUsage, "set: " + name + ": " + rejected->message + withoutValues(host, name) + "; nothing was written");
        host.setValue(name, std::get<platform::Variant>(checked));
    }
    session::Dataset dataset = session::updatedDataset(host, base);
    for (std::size_t at = 1; at < args.size(); ++at) {
        const std::string name = args[at].substr(0, args[at].find('='));
        if (!dataset.configuration.contains(name))
            throw Failure(ExitUsage, "set: " + name + " is not a configuration variable; nothing was written");
    }
    storeDataset(args[0], dataset);
    return ExitOk;
}

}  // namespace ddhost
