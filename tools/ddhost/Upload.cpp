// ddhost --device URL upload: every value that the device's read commands carry, grouped by the
// menus that show them; the exchanges that carried them with --verbose (and always in --json),
// with the device status where it changes. --dry-run shows the reads it would send instead, after
// the identity check alone.
#include <algorithm>
#include <iostream>

#include "tools/ddhost/Device.h"
#include "tools/ddhost/UploadPlan.h"

namespace ddhost {

int runUpload(Context& context, const Args& args) {
    bool json = false, verbose = false, all = false, dryRun = false;
    for (const std::string& arg : args) {
        if (arg == "--dry-run") {
            dryRun = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--all") {
            all = true;
        } else {
            throw Failure(ExitUsage, "upload: unexpected argument " + arg);
        }
    }
    if (json) context.progress = false;
    Session session(context, {});
    session.host().record(false);
    DeviceConnection device(context, session);
    if (dryRun) {
        QBXHartComps::hart::UploadPlan plan;
        if (auto failure = device.attempt("upload", [&] { plan = device.link().planUpload(); })) throw *failure;
        json ? printUploadPlanJson(context.out, plan) : printUploadPlan(context.out, plan);
        return ExitOk;
    }
    std::optional<Failure> failure = device.attempt("upload", [&] { device.link().upload(); });
    if (json) {
        device.printJson(context.out, 0);
    } else {
        device.printByMenu(context.out, 0, all);
        if (verbose) {
            context.out << "\nexchanges:\n";
            device.printExchanges(context.out);
        } else {
            // A noisy line costs time: say so even when the exchanges are not shown.
            int retried = 0;
            for (const auto& exchange : device.link().log()) retried += exchange.retries;
            if (retried != 0) {
                context.out << "(" << retried << " lost or garbled replies retried; --verbose shows the exchanges)\n";
            }
        }
    }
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
