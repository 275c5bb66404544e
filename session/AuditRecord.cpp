/*
 * Converts an audit record to and from a flat JSON object that holds one text per field.
 */
#include "session/AuditRecord.h"

namespace session {

nlohmann::json auditJson(const AuditRecord& r) {
    return {{"time", r.time},     {"who", r.who},     {"device", r.device},   {"variable", r.variable},
            {"before", r.before}, {"after", r.after}, {"outcome", r.outcome}, {"message", r.message}};
}

AuditRecord auditRecord(const nlohmann::json& json) {
    // contains() is checked first, so a missing key gives an empty text; get<std::string>() throws
    // for a number, null or object.
    auto text = [&](const char* key) { return json.contains(key) ? json.at(key).get<std::string>() : std::string(); };
    return {text("time"),  text("who"),     text("device"),  text("variable"),
            text("before"), text("after"), text("outcome"), text("message")};
}

}  // namespace session
