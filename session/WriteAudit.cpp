/*
 * Builds audit entries for variable writes and tells which write outcomes count as having gone out
 * to the device. Values are formatted through the variable's current view and unit in English. The
 * device is named by its numeric id.
 */
#include "session/WriteAudit.h"

#include "session/ReadView.h"
#include "session/Timestamps.h"

namespace session {

std::string auditDevice(QBXHartComps::memory::Host& host) {
    if (!host.variable("device_id")) return {};
    const platform::Variant id = host.value("device_id");
    if (id.isEmpty()) return {};
    // The id is truncated to a whole number, so a held 1234.0 is recorded as "1234".
    return std::to_string(static_cast<long long>(id.number()));
}

bool reachedDevice(WriteStatus status) {
    return status == WriteStatus::Written || status == WriteStatus::Refused || status == WriteStatus::Unknown;
}

AuditRecord writeRecord(QBXHartComps::memory::Host& host, const std::string& name, const std::string& asked,
                        const WriteOutcome& outcome, const std::string& who, const std::string& device) {
    ReadView read(host);
    VariableView view = computeVariable(host, name);
    const std::string unit = read.unit(view, "en");
    auto shown = [&](const platform::Variant& value) {
        // One view is reused for each value, so the before and after values both follow the
        // variable's own display rules.
        view.value = value;
        const std::string text = shownText(view, "en");
        return unit.empty() ? text : text + " " + unit;
    };
    const std::string before = outcome.before.isEmpty() ? std::string() : shown(outcome.before);
    // Only a written outcome records what the host now holds; every other status records the
    // user's text as given.
    const std::string after = outcome.status == WriteStatus::Written ? shown(outcome.value) : asked;
    return {utcNow(), who, device, name, before, after, std::string(statusName(outcome.status)),
            outcome.message};
}

}  // namespace session
