#include "tools/ddhost/serve/ServeEvents.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "session/Language.h"
#include "tools/ddhost/serve/ServeGuard.h"
#include "tools/ddhost/serve/ServeHost.h"
#include "tools/ddhost/serve/ServeHttp.h"

namespace ddhost::serve {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// How often the stream looks for changes.
constexpr std::chrono::milliseconds kRound{250};
// The refresh periods while the host's settings hold none, in seconds.
constexpr double kDynamicDefault = 5, kAllDefault = 300;

// What one stream has sent so far.
struct StreamState {
    std::string language;
    std::optional<std::string> menu;
    std::string connection, health, run;
    std::uint64_t logSince = 0;
    std::size_t diagnosticsSince = 0;
    std::int64_t trendTime = -1;
    Clock::time_point dynamicAt = Clock::now(), allAt = Clock::now();
    std::shared_ptr<void> watching;  // the page watches while its stream is open
};

bool sendEvent(httplib::DataSink& sink, const char* name, const json& data) {
    const std::string text = std::string("event: ") + name + "\ndata: " +
                             data.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
    return sink.write(text.data(), text.size());
}

// Sends `data` as `name` when its text differs from `last`.
bool sendChanged(httplib::DataSink& sink, const char* name, const json& data, std::string& last) {
    std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text == last) return true;
    last = std::move(text);
    return sendEvent(sink, name, data);
}

// A refresh period in seconds from the host's setting `variable`; `fallback` while it has none.
double period(ServeHost& host, const char* variable, double fallback) {
    const json value = host.variable(variable, "en").body.value("value", json());
    return value.is_number() ? value.get<double>() : fallback;
}

// The open menu's values, read again when a refresh period has passed and the device is online.
bool refreshMenu(httplib::DataSink& sink, ServeHost& host, StreamState& s, const json& connection) {
    if (!s.menu || connection.value("state", "") != "online") return true;
    const auto now = Clock::now();
    const auto due = [&](Clock::time_point at, double seconds) {
        return seconds > 0 && now - at >= std::chrono::duration<double>(seconds);
    };
    std::optional<ServeHost::Refresh> which;
    if (due(s.allAt, period(host, "__QBX__StaticAvailTime", kAllDefault))) which = ServeHost::Refresh::All;
    else if (due(s.dynamicAt, period(host, "__QBX__DynAvailTime", kDynamicDefault))) which = ServeHost::Refresh::Dynamic;
    if (!which) return true;
    Reply menu = host.refreshedMenu(*s.menu, s.language, *which);
    s.dynamicAt = Clock::now();
    if (which == ServeHost::Refresh::All) s.allAt = s.dynamicAt;
    return menu.status != 200 || sendEvent(sink, "values", menu.body);
}

// One round: every event whose data changed since the last.
bool sendChanges(httplib::DataSink& sink, ServeHost& host, StreamState& s) {
    const json connection = host.connection().body;
    if (!sendChanged(sink, "connection", connection, s.connection)) return false;
    if (!sendChanged(sink, "health", host.health(s.language).body, s.health)) return false;
    if (!sendChanged(sink, "run", host.runState().body, s.run)) return false;
    json log = host.log(s.logSince, s.language).body;
    s.logSince = log.value("next", s.logSince);
    if (!log["entries"].empty() && !sendEvent(sink, "log", log)) return false;
    json diagnostics = host.diagnostics(s.diagnosticsSince).body;
    s.diagnosticsSince = diagnostics.value("next", s.diagnosticsSince);
    if (!diagnostics["entries"].empty() && !sendEvent(sink, "diagnostics", diagnostics)) return false;
    json trend = host.trend(s.language).body;
    if (trend.value("time", std::int64_t{0}) != s.trendTime) {
        s.trendTime = trend.value("time", std::int64_t{0});
        if (s.trendTime != 0 && !sendEvent(sink, "trend", trend)) return false;
    }
    return refreshMenu(sink, host, s, connection);
}

}  // namespace

void streamEvents(RouteContext& context, const httplib::Request& req, httplib::Response& res) {
    auto state = std::make_shared<StreamState>();
    state->language = req.has_param("lang") ? req.get_param_value("lang") : context.options.language;
    if (!session::isLanguage(state->language)) return refuse(res, 400, "lang must be " + session::languageChoices());
    if (req.has_param("menu")) state->menu = req.get_param_value("menu");
    // The logs from where the page's lists end; from their start without.
    state->logSince = std::strtoull(req.get_param_value("log").c_str(), nullptr, 10);
    state->diagnosticsSince = std::strtoull(req.get_param_value("diagnostics").c_str(), nullptr, 10);
    state->watching = context.host.pageWatching();
    if (ConnectionState* connection = ConnectionState::current()) {
        connection->streamResponse();
        connection->closeAfterResponse();
    }
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(
        "text/event-stream", [&host = context.host, &stopping = context.stopping, state](std::size_t, httplib::DataSink& sink) {
            if (stopping || !sink.is_writable() || !sendChanges(sink, host, *state)) return false;
            std::this_thread::sleep_for(kRound);
            return !stopping;
        });
}

}  // namespace ddhost::serve
