// ServeHost: the device's health for the page's header and status pane, with menu_Header's items.
#include "session/DeviceHealth.h"
#include "session/Language.h"
#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using nlohmann::json;

namespace {

constexpr Int16 additionalStatusCommand = 48;
constexpr const char* headerMenu = "menu_Header";

}  // namespace

bool ServeHost::readAdditionalStatus() {
    DeviceQueue::Turn turn;
    try {
        turn = device_.background();
    } catch (const DeviceBusy&) {
        return true;  // read with the next poll
    }
    HostLock lock(*this);
    const auto now = std::chrono::steady_clock::now();
    // Each page's poll asks; the device is read once a second at most.
    if (now - statusReadAt_ < std::chrono::seconds(1)) return !statusError_;
    statusReadAt_ = now;
    statusError_.reset();
    try {
        link_->send(additionalStatusCommand);
    } catch (const std::exception& e) {
        statusError_ = e.what();
    }
    // Polled like the trend: the server's own log does not list these reads.
    link_->clearLog();
    return !statusError_;
}

Reply ServeHost::health(const std::string& language) {
    HostLock lock(*this);
    const std::optional<std::string> failed = statusError_;
    const session::DeviceHealth health = session::deviceHealth(host_);
    json conditions = json::array();
    for (const session::StatusCondition& c : health.conditions) {
        conditions.push_back({{"variable", c.variable},
                              {"bit", c.bit},
                              {"severity", session::severityName(c.severity)},
                              {"text", session::languageSection(c.description, language)}});
    }
    json header = json::array();
    MenuEntries computed = computeMenu(host_, headerMenu);
    for (const MenuEntries::Entry& e : computed.entries) {
        if (!e.name || e.kind != KindVariable) continue;
        json entry = variableEntry(*live_, *e.name, language);
        header.push_back({{"name", *e.name},
                          {"label", entry.value("label", *e.name)},
                          {"text", entry.value("text", "")},
                          {"unit", entry.value("unit", "")},
                          {"quality", entry.value("quality", "good")},
                          {"time", entry.value("time", json())}});
    }
    // The status bytes say nothing of a device that is not there, or that is not answering now.
    std::string summary(session::severityName(health.summary));
    if (!link_) summary = "not-connected";
    else if (failed || connection().body["state"] != "online") summary = "unknown";
    json body = {{"health", summary}, {"conditions", std::move(conditions)}, {"header", std::move(header)}};
    if (failed) body["error"] = *failed;
    return {200, std::move(body)};
}

}  // namespace ddhost::serve
