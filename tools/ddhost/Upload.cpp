// ddhost --device URL upload: every value that the device's read commands carry, shown with
// the exchanges that carried them.
#include <iostream>

#include "tools/ddhost/Device.h"

namespace ddhost {

int runUpload(Context& context, const Args& args) {
    bool json = false;
    for (const std::string& arg : args) {
        if (arg != "--json") throw Failure(ExitUsage, "upload: unexpected argument " + arg);
        json = true;
    }
    Session session(context, {});
    session.host().record(false);
    DeviceConnection device(context, session);
    std::optional<Failure> failure = device.attempt("upload", [&] { device.link().upload(); });
    json ? device.printJson(context.out, 0) : device.print(context.out, 0);
    session.reportDiagnostics();
    if (failure) throw *failure;
    return ExitOk;
}

}  // namespace ddhost
