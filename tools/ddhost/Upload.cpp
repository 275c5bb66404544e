// ddhost --device URL upload: every value that the device's read commands carry, shown with
// the exchanges that carried them; the device status where it changes.
#include <algorithm>
#include <iostream>

#include "tools/ddhost/Device.h"

namespace ddhost {

int runUpload(Context& context, const Args& args) {
    bool json = false;
    for (const std::string& arg : args) {
        if (arg != "--json") throw Failure(ExitUsage, "upload: unexpected argument " + arg);
        json = true;
    }
    if (json) context.progress = false;
    Session session(context, {});
    session.host().record(false);
    DeviceConnection device(context, session);
    std::optional<Failure> failure = device.attempt("upload", [&] { device.link().upload(); });
    json ? device.printJson(context.out, 0) : device.print(context.out, 0, true);
    session.reportDiagnostics();
    if (failure) throw *failure;
    const auto& log = device.link().log();
    const auto refused = std::count_if(log.begin(), log.end(), [&](const auto& e) { return device.refused(e); });
    if (refused != 0) {
        throw Failure(ExitRefused, "upload: the device refused " + std::to_string(refused) + " of " +
                                       std::to_string(log.size()) + " reads");
    }
    return ExitOk;
}

}  // namespace ddhost
