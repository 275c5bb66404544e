#include "session/AuditRecord.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace session {

std::string utcNowMilliseconds() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
    return text;
}

nlohmann::json auditJson(const AuditRecord& r) {
    return {{"time", r.time},     {"who", r.who},     {"device", r.device},   {"variable", r.variable},
            {"before", r.before}, {"after", r.after}, {"outcome", r.outcome}, {"message", r.message}};
}

AuditRecord auditRecord(const nlohmann::json& json) {
    auto text = [&](const char* key) { return json.contains(key) ? json.at(key).get<std::string>() : std::string(); };
    return {text("time"),  text("who"),     text("device"),  text("variable"),
            text("before"), text("after"), text("outcome"), text("message")};
}

}  // namespace session
