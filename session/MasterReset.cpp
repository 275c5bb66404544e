/*
 * Runs a device's master reset and reports how it went. It sends command 42 and stops as Refused
 * when the device answers with a response code that `meaning` marks as an error. Otherwise it
 * polls `identify` every half second until the device answers again or `wait` runs out. It then
 * compares the device id read before the reset with the one read after, and uploads every value
 * again only when they match. Each outcome that returns is passed to `record`, so a set audit
 * trail gets one entry per reset.
 */
#include "session/MasterReset.h"

#include <thread>

#include "session/Language.h"
#include "session/Timestamps.h"

namespace session {

namespace {

using namespace QBXHartComps;
using SteadyClock = std::chrono::steady_clock;

// Command number sent to start the reset. It is the only command this file sends itself.
constexpr Int16 resetCommand = 42;
// Between tries while the device restarts.
constexpr std::chrono::milliseconds retryPause{500};

// Adds one entry to the audit trail: current UTC time, who, device, the action "master reset", two
// empty fields, the status name and the outcome's message. Does nothing when the context carries
// no trail, so callers may pass an empty AuditContext.
void record(const AuditContext& audit, const ResetOutcome& outcome) {
    if (!audit.trail) return;
    audit.trail->add({utcNow(), audit.who, audit.device, "master reset", "", "",
                      std::string(resetStatusName(outcome.status)), outcome.message});
}

}  // namespace

// Gives each status a fixed lowercase name; it is used as the status text in the audit trail.
std::string_view resetStatusName(ResetStatus status) {
    switch (status) {
        case ResetStatus::Done: return "done";
        case ResetStatus::Refused: return "refused";
        case ResetStatus::NotBack: return "not-back";
        case ResetStatus::OtherDevice: return "other-device";
    }
    // Reached only for a value outside the four enumerators, for example an integer cast to
    // ResetStatus; such a value is named "done".
    return "done";
}

ResetOutcome masterReset(memory::Host& host, hart::DeviceLink& link, const AuditContext& audit,
                         std::chrono::milliseconds wait) {
    // The id read just after this call is the baseline that the id read after the restart must
    // match.
    link.identify();
    const Variant deviceId = host.value("device_id");
    ResetOutcome outcome;
    const hart::Exchange e = link.send(resetCommand);
    // A nonzero response code that `meaning` does not mark as an error, such as a warning, goes on
    // as if the reset was accepted.
    if (e.responseCode != 0) {
        const ReportedCode code = meaning(host, e.command, e.name, e.responseCode);
        if (code.error) {
            outcome.status = ResetStatus::Refused;
            outcome.code = code;
            outcome.message = "the device refused the master reset: " + languageSection(code.description, "en");
            record(audit, outcome);
            return outcome;
        }
    }
    // The deadline counts from after command 42's reply, not from the call.
    const SteadyClock::time_point start = SteadyClock::now(), end = start + wait;
    for (;;) {
        // The pause comes before each try, so the first identify runs at least 500 ms after the
        // reply, while the device is expected to be silent.
        std::this_thread::sleep_for(retryPause);
        try {
            link.identify();
            break;
        } catch (const hart::IdentityError&) {
            throw;
        } catch (const hart::LinkError&) {
            // The deadline is checked only after a failed try, so a try that starts just before
            // `end` can still succeed. With the default 60 s and 500 ms pauses there are at most
            // about 120 tries.
            if (SteadyClock::now() >= end) {
                outcome.status = ResetStatus::NotBack;
                outcome.message = "the device did not answer again within " +
                                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " s";
                record(audit, outcome);
                return outcome;
            }
        }
    }
    // Includes the pauses, so it is never below 500 ms.
    outcome.silent = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    // Compared as numbers. A different id stops before any upload, so another device's values
    // never overwrite the host's.
    if (host.value("device_id").number() != deviceId.number()) {
        outcome.status = ResetStatus::OtherDevice;
        outcome.message = "another device answers at the address after the reset; nothing was uploaded";
        record(audit, outcome);
        return outcome;
    }
    // Counts the reads the upload returned. If the upload throws, the exception leaves the
    // function and no audit entry is written.
    outcome.uploaded = link.upload().size();
    outcome.message = "the device restarted, answered again after " + std::to_string(outcome.silent.count()) +
                      " ms with the same identity, and was uploaded again (" + std::to_string(outcome.uploaded) +
                      " reads)";
    record(audit, outcome);
    return outcome;
}

}  // namespace session
