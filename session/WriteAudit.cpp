#include "session/WriteAudit.h"

#include "session/ReadView.h"

namespace session {

bool reachedDevice(WriteStatus status) {
    return status == WriteStatus::Written || status == WriteStatus::Refused || status == WriteStatus::Unknown;
}

AuditRecord writeRecord(QBXHartComps::memory::Host& host, const std::string& name, const std::string& asked,
                        const WriteOutcome& outcome, const std::string& who, const std::string& device) {
    VariableView view = computeVariable(host, name);
    std::string before;
    if (!outcome.before.isEmpty()) {
        view.value = outcome.before;
        before = shownText(view, "en");
    }
    std::string after = asked;
    if (outcome.status == WriteStatus::Written) {
        view.value = outcome.value;
        after = shownText(view, "en");
    }
    return {utcNowMilliseconds(), who, device, name, before, after, std::string(statusName(outcome.status)),
            outcome.message};
}

}  // namespace session
