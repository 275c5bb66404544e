// ServeHost: the diagnostic log and the trend of menuObserveTrend, read from the device.
#include <chrono>

#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using nlohmann::json;

Reply ServeHost::diagnostics(std::size_t since) {
    HostLock lock(*this);
    const std::vector<std::string>& texts = host_.diagnostics();
    json entries = json::array();
    for (std::size_t i = since; i < texts.size(); ++i) entries.push_back(texts[i]);
    return {200, {{"next", texts.size()}, {"entries", std::move(entries)}}};
}

Reply ServeHost::trend(const std::string& language) {
    HostLock lock(*this);
    MenuEntries computed = computeMenu(host_, "menuObserveTrend");
    if (computed.error) return {500, errorBody("computing menuObserveTrend failed: " + *computed.error)};
    json values = json::array();
    for (const MenuEntries::Entry& e : computed.entries) {
        if (!e.name || e.kind != KindVariable) continue;
        std::optional<std::string> failed;
        if (link_) {
            try {
                link_->read(*e.name);
            } catch (const std::exception& x) {
                failed = x.what();
            }
        }
        json entry = variableEntry(*live_, *e.name, language);
        if (failed) entry["error"] = *failed;
        values.push_back({{"name", *e.name},
                          {"label", entry.value("label", *e.name)},
                          {"unit", entry.value("unit", "")},
                          {"value", entry.value("value", json())},
                          {"text", entry.value("text", "")},
                          {"error", entry.value("error", "")}});
    }
    // The page polls the trend for as long as it is open; the server keeps its own log.
    if (link_) link_->clearLog();
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    return {200, {{"time", now.count()}, {"values", std::move(values)}}};
}

}  // namespace ddhost::serve
