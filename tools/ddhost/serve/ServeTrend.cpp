// ServeHost: the diagnostic log, and the trend of menuObserveTrend: sampled from the device by the
// server's own background read, kept in the history, read by clients without touching either.
#include <chrono>
#include <map>
#include <optional>

#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using nlohmann::json;

namespace {

// A loop test left this long after its last step is ended by the server.
constexpr std::chrono::minutes kLoopTestIdle{10};

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Reply ServeHost::diagnostics(std::size_t since) {
    HostLock lock(*this);
    const std::vector<std::string>& texts = host_.diagnostics();
    json entries = json::array();
    for (std::size_t i = since; i < texts.size(); ++i) entries.push_back(texts[i]);
    return {200, {{"next", texts.size()}, {"entries", std::move(entries)}}};
}

bool ServeHost::sampleTrend() {
    std::vector<std::string> names;
    bool linked = false;
    {
        HostLock lock(*this);
        MenuEntries computed = computeMenu(host_, "menuObserveTrend");
        if (computed.error) return true;  // no trend to sample
        for (const MenuEntries::Entry& e : computed.entries)
            if (e.name && e.kind == KindVariable) names.push_back(*e.name);
        linked = link_ != nullptr;
    }
    // One read at a time, behind any user's request; the device's additional status first. A
    // device that fails an exchange is not asked again in this sample: the rest are not read.
    std::optional<std::string> notAnswering;
    if (linked && !readAdditionalStatus()) notAnswering = "not read: the device did not answer command 48";
    std::map<std::string, std::string> failed;
    for (const std::string& name : linked ? names : std::vector<std::string>{}) {
        if (notAnswering) {
            failed[name] = *notAnswering;
            continue;
        }
        DeviceQueue::Turn turn;
        try {
            turn = device_.background();
        } catch (const DeviceBusy&) {
            return false;
        }
        HostLock lock(*this);
        if (!link_) {  // disconnected since the sample began
            failed[name] = "not read: no device";
            continue;
        }
        try {
            live_->states.record(host_, link_->read(name));
        } catch (const hart::NotCarriedError& x) {
            failed[name] = x.what();
        } catch (const std::exception& x) {
            live_->states.bad({name});
            failed[name] = x.what();
            notAnswering = "not read: the device did not answer the read of " + name;
        }
        // Sampled for as long as the server runs: its own log does not list these reads.
        link_->clearLog();
    }
    HostLock lock(*this);
    std::vector<json> sample;
    for (const std::string& name : names) {
        const json value = failed.contains(name) ? json() : variableEntry(*live_, name, "en").value("value", json());
        sample.push_back(value);
    }
    trendTime_ = nowMs();
    trendHistory_.add(trendTime_, names, sample);
    trendNames_ = std::move(names);
    trendErrors_ = std::move(failed);
    return true;
}

void ServeHost::startSampling(std::chrono::milliseconds period) {
    sampler_ = std::thread([this, period] {
        std::unique_lock lock(samplerMutex_);
        while (!samplerStops_) {
            lock.unlock();
            sampleTrend();
            endIdleLoopTest(kLoopTestIdle);
            lock.lock();
            samplerWakes_.wait_for(lock, period, [this] { return samplerStops_; });
        }
    });
}

Reply ServeHost::trend(const std::string& language) {
    HostLock lock(*this);
    json values = json::array();
    for (const std::string& name : trendNames_) {
        json entry = variableEntry(*live_, name, language);
        const auto failed = trendErrors_.find(name);
        values.push_back({{"name", name},
                          {"label", entry.value("label", name)},
                          {"unit", entry.value("unit", "")},
                          {"value", failed == trendErrors_.end() ? entry.value("value", json()) : json()},
                          {"text", failed == trendErrors_.end() ? entry.value("text", "") : ""},
                          {"error", failed == trendErrors_.end() ? entry.value("error", "") : failed->second}});
    }
    return {200, {{"time", trendTime_}, {"values", std::move(values)}}};
}

Reply ServeHost::trendHistory(const std::string& language, std::int64_t window, std::size_t points) {
    HostLock lock(*this);
    // Labels and units as they read now in `language`: pages in other languages read it too.
    json series = json::array();
    for (const std::string& name : trendNames_) {
        json entry = variableEntry(*live_, name, language);
        series.push_back({{"name", name}, {"label", entry.value("label", name)}, {"unit", entry.value("unit", "")}});
    }
    const std::int64_t to = trendTime_;
    return {200,
            {{"series", std::move(series)},
             {"window", window},
             {"samples", trendHistory_.window(to - window, to, points)}}};
}

}  // namespace ddhost::serve
