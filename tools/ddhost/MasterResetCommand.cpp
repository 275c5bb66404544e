// ddhost --device URL master-reset [--yes]: restarts the device (command 42), waits for it to
// answer again, checks that the same device answers and uploads its values again.
#include <iostream>

#include "session/MasterReset.h"
#include "session/WriteAudit.h"
#include "tools/ddhost/Audit.h"
#include "tools/ddhost/Device.h"
#include "tools/ddhost/Prompt.h"

namespace ddhost {

// Every argument must be exactly --yes, and repeating it is harmless. Without --yes, confirmation
// needs a terminal, so a script gets a usage error before any session or device traffic starts.
int runMasterReset(Context& context, const Args& args) {
    bool yes = false;
    for (const std::string& arg : args) {
        if (arg != "--yes") throw Failure(ExitUsage, "master-reset: unexpected argument " + arg);
        yes = true;
    }
    if (!yes && !onTerminal()) throw Failure(ExitUsage, "master-reset: not on a terminal: confirm with --yes");

    Session session(context, {});
    QBXHartComps::memory::Host& host = session.host();
    host.record(false);
    DeviceConnection device(context, session);
    // The device must answer an identify before the warning is shown, so the prompt only ever
    // concerns a device that is reachable.
    if (auto failure = device.attempt("master-reset", [&] { device.link().identify(); })) throw *failure;
    std::cerr << session::masterResetWarning << "\n";
    if (!yes && !confirmedOnTerminal("Reset the device now?"))
        throw Failure(ExitFailed, "master-reset: not confirmed; nothing was sent");

    session::AuditTrail trail(auditFile(context));
    session::ResetOutcome outcome;
    std::optional<Failure> failure = device.attempt("master-reset", [&] {
        outcome = session::masterReset(host, device.link(), {&trail, commandLineUser(), session::auditDevice(host)});
    });
    reportAuditFailure(trail);
    if (failure) throw *failure;
    // Only Done succeeds. Refused, NotBack and OtherDevice each turn the outcome's message into a
    // failure with their own exit code.
    switch (outcome.status) {
        case session::ResetStatus::Done:
            context.out << outcome.message << "\n";
            return ExitOk;
        case session::ResetStatus::Refused: throw Failure(ExitRefused, "master-reset: " + outcome.message);
        case session::ResetStatus::NotBack:
        case session::ResetStatus::OtherDevice: throw Failure(ExitDevice, "master-reset: " + outcome.message);
    }
    // Reached only for a status outside the listed cases.
    return ExitFailed;
}

}  // namespace ddhost
