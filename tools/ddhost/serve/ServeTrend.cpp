// ServeHost: the diagnostic log and the trend of menuObserveTrend, read from the device.
#include <chrono>
#include <map>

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
    std::vector<std::string> names;
    bool linked = false;
    {
        HostLock lock(*this);
        MenuEntries computed = computeMenu(host_, "menuObserveTrend");
        if (computed.error) return {500, errorBody("computing menuObserveTrend failed: " + *computed.error)};
        for (const MenuEntries::Entry& e : computed.entries)
            if (e.name && e.kind == KindVariable) names.push_back(*e.name);
        linked = link_ != nullptr;
    }
    // One read at a time, behind any user's request; the device's additional status with them.
    if (linked) readAdditionalStatus();
    std::map<std::string, std::string> failed;
    for (const std::string& name : linked ? names : std::vector<std::string>{}) {
        DeviceQueue::Turn turn;
        try {
            turn = device_.background();
        } catch (const DeviceBusy& e) {
            return {503, errorBody(e.what())};
        }
        HostLock lock(*this);
        try {
            live_->states.record(host_, link_->read(name));
        } catch (const std::exception& x) {
            live_->states.bad({name});
            failed[name] = x.what();
        }
        // The page polls the trend for as long as it is open; the server keeps its own log.
        link_->clearLog();
    }
    HostLock lock(*this);
    json values = json::array(), series = json::array();
    std::vector<json> sample;
    for (const std::string& name : names) {
        json entry = variableEntry(*live_, name, language);
        if (auto it = failed.find(name); it != failed.end()) entry["error"] = it->second;
        values.push_back({{"name", name},
                          {"label", entry.value("label", name)},
                          {"unit", entry.value("unit", "")},
                          {"value", entry.value("value", json())},
                          {"text", entry.value("text", "")},
                          {"error", entry.value("error", "")}});
        // With a device, a value not read now is no sample: the history keeps a gap, never the
        // last value again. Without one the host's own values are the trend.
        const bool current = !linked || !failed.contains(name);
        sample.push_back(current ? entry.value("value", json()) : json());
        series.push_back({{"name", name}});
    }
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    trendHistory_.add(now.count(), names, sample);
    trendSeries_ = std::move(series);
    return {200, {{"time", now.count()}, {"values", std::move(values)}}};
}

Reply ServeHost::trendHistory(const std::string& language) {
    HostLock lock(*this);
    // Labels and units as they read now in `language`: pages in other languages poll it too.
    json series = json::array();
    for (const json& s : trendSeries_) {
        const std::string name = s.at("name").get<std::string>();
        json entry = variableEntry(*live_, name, language);
        series.push_back({{"name", name}, {"label", entry.value("label", name)}, {"unit", entry.value("unit", "")}});
    }
    return {200, {{"series", std::move(series)}, {"samples", trendHistory_.samples()}}};
}

}  // namespace ddhost::serve
