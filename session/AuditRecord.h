#pragma once
// What the host changed on a device, one record a change: when, who (as the front end knows the
// user), which device, what was changed from what to what, and the outcome. A plain record, so
// that a store can keep it as rows; as JSON it is one object with these keys.
#include <string>

#include <nlohmann/json.hpp>

namespace session {

struct AuditRecord {
    std::string time;      // ISO 8601 UTC with milliseconds, "2026-12-13T15:04:05.123Z"
    std::string who;       // "command line (alice)", "page (bob)"
    std::string device;    // the device id as the device reports it (device_id's text)
    std::string variable;  // the variable written, or the procedure ("loop test", "master reset")
    std::string before;    // the value before, as users read it; empty when unknown
    std::string after;     // the value asked for or left; empty for none
    std::string outcome;   // a write's status name ("written", "refused", ...) or a procedure's
    std::string message;   // one sentence for the user; may be empty
};

nlohmann::json auditJson(const AuditRecord& record);
// Missing keys are empty texts; throws nlohmann::json::exception for a value that is no text.
AuditRecord auditRecord(const nlohmann::json& json);

}  // namespace session
