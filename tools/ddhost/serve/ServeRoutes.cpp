/*
 * Maps HTTP requests to handlers through a fixed table, kRoutes. Each entry pairs a method and a
 * path pattern with an access level, a description and a handler. findRoute matches a request
 * against regular expressions built once from those patterns, and routeDocumentation renders the
 * same table as a Markdown table. Handlers check query parameters and bodies (language, dataset,
 * since, bounded numbers, JSON bodies) and answer 400 through refuse when one is wrong. Otherwise
 * they pass the call to the RouteContext's host and send its Reply as JSON. Page files and the
 * HTML report are sent with their own security headers instead of JSON.
 */
#include "tools/ddhost/serve/ServeRoutes.h"

#include <charconv>
#include <regex>
#include <vector>

#include "session/Language.h"
#include "session/Messages.h"
#include "tools/ddhost/serve/ServeAssets.h"
#include "tools/ddhost/serve/ServeEvents.h"
#include "tools/ddhost/serve/ServeHost.h"
#include "tools/ddhost/serve/ServeHttp.h"

namespace ddhost::serve {

using nlohmann::json;

// Dumps compactly (indent -1), and with error_handler_t::replace so that invalid UTF-8 in a string
// is replaced rather than making dump throw. no-store keeps every API answer out of caches, since
// values change with the device.
void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

// Every refusal has the same shape, {"error": message}, with the given status.
void refuse(httplib::Response& res, int status, const std::string& message) { sendJson(res, status, {{"error", message}}); }

// The text for the "Who" column of routeDocumentation. The empty string after the switch is only
// reached for a value outside the three enumerators.
std::string_view accessText(Access access) {
    switch (access) {
        case Access::Anyone: return "anyone";
        case Access::Read: return "client";
        case Access::Change: return "client, JSON body";
    }
    return "";
}

namespace {

// Sends a host Reply unchanged: its status and its JSON body.
void send(httplib::Response& res, const Reply& reply) { sendJson(res, reply.status, reply.body); }

// ?dataset=offline: the offline tree's values; anything else the live ones.
Dataset datasetOf(const httplib::Request& req) {
    // Only the exact value "offline" selects the offline dataset, so a missing or misspelled
    // parameter falls back to Live.
    return req.get_param_value("dataset") == "offline" ? Dataset::Offline : Dataset::Live;
}

// The language a request asks for, checked against the five the texts carry.
std::optional<std::string> languageOf(const httplib::Request& req, const std::string& fallback) {
    // A missing lang uses the fallback, but a present one must be a known language. So "?lang="
    // (empty) is refused, not defaulted.
    if (!req.has_param("lang")) return fallback;
    std::string lang = req.get_param_value("lang");
    if (session::isLanguage(lang)) return lang;
    return std::nullopt;
}

// Returns 0 when since is absent, so the caller gets entries from the start. "12a" stops
// from_chars at 'a', which is not the end, and "-1" or an empty value fail to parse; all of these
// give nullopt, as does a number too large for uint64_t.
std::optional<std::uint64_t> sinceOf(const httplib::Request& req) {
    if (!req.has_param("since")) return 0;
    std::string text = req.get_param_value("since");
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// The request's language, or a refusal that names the choices.
std::optional<std::string> languageOrRefuse(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    // When this returns nullopt the 400 is already in res, so every caller must return at once
    // without writing another answer.
    auto lang = languageOf(req, c.options.language);
    if (!lang) refuse(res, 400, "lang must be " + session::languageChoices());
    return lang;
}

// The body of a write: {"value": V}, V a scalar or a list of scalars. Anything nested deeper is
// refused while it is parsed, so that no deep value is ever built.
std::optional<json> writeBody(const std::string& text) {
    // A local type thrown from the parse callback to abort parsing; only this function catches it.
    struct TooDeep {};
    try {
        // The last argument, false, turns syntax errors into a discarded value instead of an
        // exception. Only TooDeep is thrown out of parse.
        json body = json::parse(
            text,
            [](int depth, json::parse_event_t event, json&) {
                // The callback's depth is the nesting level of the container being opened. The top
                // object opens at 0, and a value inside it opens at 1. So {"value": [1, 2]}
                // passes, while {"value": {}} (object at 1) and {"value": [[1]]} (array at 2)
                // throw before any inner value is built.
                const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
                if (opens && (depth >= 2 || (depth == 1 && event == json::parse_event_t::object_start))) throw TooDeep{};
                return true;
            },
            false);
        // A top-level array or scalar passes the callback but fails is_object here. Keys other
        // than "value" are kept and not checked.
        if (body.is_discarded() || !body.is_object() || !body.contains("value")) return std::nullopt;
        return body;
    } catch (const TooDeep&) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- the page

void pageFile(RouteContext&, const httplib::Request& req, httplib::Response& res) {
    // "/" is served as index.html. Any other path must equal an asset's path exactly, or the loop
    // ends and answers 404.
    const std::string path = req.path == "/" ? "/index.html" : req.path;
    for (const Asset& asset : assets()) {
        if (asset.path != path) continue;
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        // Scripts, styles and images may come only from the server itself; blob: images are also
        // allowed. frame-ancestors 'none' stops the page from being framed by another site.
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' blob:; style-src 'self'; script-src 'self'; "
                       "frame-ancestors 'none'");
        res.set_content(std::string(asset.body), std::string(asset.contentType));
        return;
    }
    // Unlike the API routes, a missing page file is answered with plain text, not JSON.
    res.status = 404;
    res.set_content("not found\n", "text/plain; charset=utf-8");
}

// An empty 204 answer, so a browser asking for an icon gets no error and no body.
void favicon(RouteContext&, const httplib::Request&, httplib::Response& res) { res.status = 204; }

// ---------------------------------------------------------------- the API

// The page's words in the language asked for: {key: text}.
void messages(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    auto lang = languageOrRefuse(c, req, res);
    if (!lang) return;
    json texts = json::object();
    // One entry for each key that session::messages lists, with its text in the requested
    // language.
    for (const session::Message& m : session::messages()) texts[std::string(m.key)] = session::message(m.key, *lang);
    send(res, {200, std::move(texts)});
}

void identity(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    auto lang = languageOrRefuse(c, req, res);
    if (!lang) return;
    Reply reply = c.host.identity(*lang);
    // Added to the host's identity reply, so the page learns whether a token is configured
    // (options.token is set).
    reply.body["tokenRequired"] = c.options.token.has_value();
    send(res, reply);
}

void icon(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    // req.matches[1] is the first captured part of the request path, passed on as the icon's name;
    // a missing icon is a JSON 404.
    auto bmp = c.host.icon(req.matches[1].str());
    if (!bmp) return refuse(res, 404, "the component has no such icon");
    res.set_header("Cache-Control", "no-store");
    res.set_content(*bmp, "image/bmp");
}

void connection(RouteContext& c, const httplib::Request&, httplib::Response& res) { send(res, c.host.connection()); }

// The body of a request of the device picker: a JSON object, else nullopt.
std::optional<json> objectBody(const std::string& text) {
    // Parses without exceptions; malformed text or a non-object gives nullopt.
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    return body;
}

void recentDevices(RouteContext& c, const httplib::Request&, httplib::Response& res) { send(res, c.host.recentDevices()); }

void scanDevices(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    auto body = objectBody(req.body);
    // operator[] on the non-const body inserts null for a missing "url", which then fails
    // is_string. "addresses" may be absent (then "0-63") but must be a string when present.
    if (!body || !(*body)["url"].is_string() || !body->value("addresses", json("0-63")).is_string())
        return refuse(res, 400, "send {\"url\": \"hart-ip://HOST:PORT\" or \"serial:///dev/...\", \"addresses\": \"N-M\"}");
    send(res, c.host.scan((*body)["url"], body->value("addresses", std::string("0-63"))));
}

void connectDevice(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    auto body = objectBody(req.body);
    // "address" defaults to 0 when absent; when present it must be an integer, so 1.5 or "3" is
    // refused.
    if (!body || !(*body)["url"].is_string() || !body->value("address", json(0)).is_number_integer())
        return refuse(res, 400, "send {\"url\": \"hart-ip://HOST:PORT\" or \"serial:///dev/...\", \"address\": N}");
    send(res, c.host.connectDevice((*body)["url"], body->value("address", std::int64_t{0})));
}

void disconnectDevice(RouteContext& c, const httplib::Request&, httplib::Response& res) {
    send(res, c.host.disconnectDevice());
}

void menuTree(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    if (auto lang = languageOrRefuse(c, req, res)) send(res, c.host.menuTree(*lang));
}

void menu(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    auto lang = languageOrRefuse(c, req, res);
    if (!lang) return;
    // A refresh happens only on the live dataset and only for "dynamic" or "all". With the offline
    // dataset or any other refresh value, the stored menu is answered without reading the device.
    const std::string refresh = req.get_param_value("refresh");
    if (datasetOf(req) == Dataset::Live && (refresh == "dynamic" || refresh == "all")) {
        return send(res, c.host.refreshedMenu(req.matches[1].str(), *lang,
                                              refresh == "all" ? ServeHost::Refresh::All : ServeHost::Refresh::Dynamic));
    }
    send(res, c.host.menu(req.matches[1].str(), *lang, datasetOf(req)));
}

void variable(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    if (auto lang = languageOrRefuse(c, req, res)) send(res, c.host.variable(req.matches[1].str(), *lang, datasetOf(req)));
}

void write(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    auto lang = languageOrRefuse(c, req, res);
    if (!lang) return;
    // A malformed, non-object or too-deep body, or one without "value", ends here; the host is
    // never called.
    auto body = writeBody(req.body);
    if (!body) return refuse(res, 400, "send {\"value\": ...}");
    send(res, c.host.write(req.matches[1].str(), (*body)["value"], *lang, datasetOf(req)));
}

void startRun(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    send(res, c.host.startRun(req.matches[1].str(), datasetOf(req)));
}

void loopTestStep(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    // Parsed without exceptions; "current" must be a JSON number, so a string such as "4" is
    // refused.
    const json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("current") || !body["current"].is_number())
        return refuse(res, 400, "send {\"current\": MA}");
    const double current = body["current"].get<double>();
    // 0 mA would leave fixed-current mode: that is the end route's, which says so.
    if (!(current > 0)) return refuse(res, 400, "current must be above 0 mA; /api/loop-test/end leaves fixed-current mode");
    send(res, c.host.loopTestStep(current));
}

void endLoopTest(RouteContext& c, const httplib::Request&, httplib::Response& res) {
    // The fixed reason passed with every end requested through this route.
    send(res, c.host.endLoopTest("the page asked"));
}

void runState(RouteContext& c, const httplib::Request&, httplib::Response& res) { send(res, c.host.runState()); }

void abortRun(RouteContext& c, const httplib::Request&, httplib::Response& res) { send(res, c.host.abortRun()); }

void log(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    // Uses languageOf rather than languageOrRefuse, so one refusal message can name both wrong
    // parameters.
    auto lang = languageOf(req, c.options.language);
    auto since = sinceOf(req);
    if (!lang || !since) return refuse(res, 400, "since must be a whole number and lang " + session::languageChoices());
    send(res, c.host.log(*since, *lang));
}

void diagnostics(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    auto since = sinceOf(req);
    if (!since) return refuse(res, 400, "since must be a whole number");
    // since was parsed as uint64_t; it is cast to the size_t the host's diagnostics call takes.
    send(res, c.host.diagnostics(static_cast<std::size_t>(*since)));
}

void trend(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    if (auto lang = languageOrRefuse(c, req, res)) send(res, c.host.trend(*lang));
}

// A whole number from `low` to `high` in parameter `name`, `fallback` without one; nullopt otherwise.
std::optional<std::int64_t> boundedParameter(const httplib::Request& req, const char* name, std::int64_t low,
                                             std::int64_t high, std::int64_t fallback) {
    // Absent gives the fallback. A value that does not fully parse or lies outside low..high gives
    // nullopt. For example, window=0 is refused, and window=86400000 is accepted.
    if (!req.has_param(name)) return fallback;
    const std::string text = req.get_param_value(name);
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return std::nullopt;
    return v;
}

// kLongestWindow is one day in milliseconds: 24 × 3600 × 1000 = 86,400,000. kMostPoints bounds the
// points asked per series.
constexpr std::int64_t kLongestWindow = 24 * 3600 * 1000, kMostPoints = 4000;

void trendHistory(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    auto lang = languageOrRefuse(c, req, res);
    if (!lang) return;
    // Without window, the whole day is used. Without points, 2000 are asked, half of the 4000
    // allowed.
    auto window = boundedParameter(req, "window", 1, kLongestWindow, kLongestWindow);
    auto points = boundedParameter(req, "points", 1, kMostPoints, 2000);
    if (!window || !points) {
        return refuse(res, 400, "window must be 1 to " + std::to_string(kLongestWindow) + " ms and points 1 to " +
                                    std::to_string(kMostPoints));
    }
    send(res, c.host.trendHistory(*lang, *window, static_cast<std::size_t>(*points)));
}

void health(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    if (auto lang = languageOrRefuse(c, req, res)) send(res, c.host.health(*lang));
}

void dataset(RouteContext& c, const httplib::Request&, httplib::Response& res) { send(res, c.host.dataset()); }

void compareDataset(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    if (auto lang = languageOrRefuse(c, req, res)) send(res, c.host.compareDataset(req.body, *lang));
}

void downloadDataset(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    const std::string other = req.get_param_value("otherDevice");
    // An absent or empty otherDevice means false, and only the exact text "true" enables it.
    // Anything else, such as "yes", is refused before the language is checked.
    if (!other.empty() && other != "true" && other != "false") return refuse(res, 400, "otherDevice must be true or false");
    if (auto lang = languageOrRefuse(c, req, res)) send(res, c.host.downloadDataset(req.body, *lang, other == "true"));
}

void offlineDataset(RouteContext& c, const httplib::Request&, httplib::Response& res) {
    send(res, c.host.offlineDataset());
}

void openDataset(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    send(res, c.host.openDataset(req.body));
}

void copyDeviceToOffline(RouteContext& c, const httplib::Request&, httplib::Response& res) {
    send(res, c.host.copyDeviceToOffline());
}

void saveOfflineDataset(RouteContext& c, const httplib::Request&, httplib::Response& res) {
    send(res, c.host.saveOfflineDataset());
}

// The report is a page of its own: its styles and its icon are inside it.
void report(RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    auto lang = languageOrRefuse(c, req, res);
    if (!lang) return;
    // Stricter than the page's policy: no scripts at all, only inline styles, and images only from
    // data: URLs. The report therefore has to carry its styles and icon inside itself.
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src data:");
    res.set_header("Cache-Control", "no-store");
    res.set_content(c.host.report(*lang), "text/html; charset=utf-8");
}

// The route table, in the order both findRoute and routeDocumentation use. Capitalised path parts
// (NAME, WHICH, FILE) become capture groups through partPattern. Because findRoute returns the
// first match, "/favicon.ico", which also fits "/FILE", reaches favicon since it is listed
// earlier. The same path may appear under two methods, as "/api/variables/NAME" does for GET and
// PUT.
const Route kRoutes[] = {
    {"GET", "/", Access::Anyone, "the page", pageFile},
    {"GET", "/favicon.ico", Access::Anyone, "204: the page has no icon of its own", favicon},
    {"GET", "/FILE", Access::Anyone, "the page's files (`index.html`, its scripts and styles)", pageFile},
    {"GET", "/api/messages", Access::Anyone,
     "`?lang=`: `{KEY: text}`: the host's own words in that language (the description's texts come with the "
     "items); anyone may read them, since the token form needs them before the token is given",
     messages},
    {"GET", "/api/identity", Access::Read,
     "every `IKernelInformation` answer, `stdMenuEntries` for -1 to 13, icon sizes, `connection`, `language`, "
     "`languages` (`[{code, name}]`, each name written in its own language), `tokenRequired`",
     identity},
    {"GET", "/api/icons/WHICH.bmp", Access::Read, "the icon `device` or `manufacturer` as a BMP image", icon},
    {"GET", "/api/connection", Access::Read,
     "`{state, connection, progress: {done, total, text}, picker, error?}`; state `none` (no device), `connecting`, "
     "`uploading`, `online`, `lost`, `reconnecting`, `failed` (a connect from the picker, `error` says why); `picker`: "
     "whether the page may scan and connect; answered while the host is busy",
     connection},
    {"GET", "/api/devices/recent", Access::Read,
     "`{devices: [{url, address, tag, identity, time}], error?}`: the devices connected to from this machine, newest "
     "first",
     recentDevices},
    {"POST", "/api/devices/scan", Access::Change,
     "`{url, addresses}` (a device URL's line, polling addresses `N-M`, 0-63 without): `{devices: [{pollingAddress, tag, "
     "identity, deviceId, universalRevision, component, described, url, address, subDevices?}]}` as `ddhost scan` finds them; 400 "
     "for a URL or range that is wrong, 409 while a device is connected or another scan runs, 502 when the line cannot "
     "be opened",
     scanDevices},
    {"POST", "/api/devices/connect", Access::Change,
     "`{url, address}`: 202 and the connection, which follows as `connection` events (`failed` with `error` when the "
     "device cannot be reached or is another one); 400 for a URL or address that is wrong, 409 while a device is "
     "connected",
     connectDevice},
    {"POST", "/api/devices/disconnect", Access::Change,
     "`{}`: lets the device go once the operation in progress has ended; the values stay, stale: 200 and the "
     "connection; 409 without a device, 503 while it is busy",
     disconnectDevice},
    {"GET", "/api/menus", Access::Read,
     "`?lang=`: `{device, host, other}`: menu trees; the two device roots carry `dataset` (`live`, `offline`); host "
     "menus carry `stdMenuIds`, and `shortcut: true` (name and label, no children) when a device root holds them; a "
     "name that is no menu has `missing: true`",
     menuTree},
    {"GET", "/api/menus/NAME", Access::Read,
     "`?lang=&dataset=`: `{name, label, dataset, entries}`; an entry is a variable, `menu`, `method` or `unresolved`, "
     "with `member` when reached through a collection member; 404 if NAME is no menu. With `refresh=dynamic` (or "
     "`all`) the same after reading the menu's dynamic (or all) values from the device, one read at a time so that a "
     "write waits at most for the exchange on the wire",
     menu},
    {"GET", "/api/variables/NAME", Access::Read,
     "`?lang=&dataset=`: `name, label, help, value, text, editText, unit, readable, writable, valid, postEdit, type` "
     "(`kind`, `size`, `min`/`max`, formats, `decimals`, `entries`/`bits`/`indexValues`/`maxLength`)",
     variable},
    {"PUT", "/api/variables/NAME", Access::Change,
     "`?dataset=`, `{\"value\": V}`: `{outcome, message, variable, postEdit: [{method, outcome, codes}], refreshed, "
     "stale, sent}`: 200 written (`sent`: to a device, else kept in the host only, as in the offline dataset; "
     "`refreshed`: the values read again, those of the refresh relations and, for a unit, the values in it; `stale`: "
     "those the device did not give); 422 rejected, with `error` and `reason`, nothing sent; "
     "409 refused by the device, with `error` and `response: {command, name, code, description}`; 502 unknown or a "
     "link failure, with `error`; 409 `{error}` also while a method runs",
     write},
    {"POST", "/api/methods/NAME/run", Access::Change,
     "`?dataset=`: 202 `{run, method}`; 409 while another run or a write is in progress; 404 if NAME is no method",
     startRun},
    {"GET", "/api/run", Access::Read,
     "`{run, running, kind, method, outcome}`; kind `method` (a method run) or `write` (a write or a download); outcome "
     "of a run `finished`, `aborted`, `refused`, `failed`; of a write its outcome",
     runState},
    {"POST", "/api/run/abort", Access::Change, "asks the run in progress to abort: 200; 409 when nothing runs, or, once it has ended, when a write "
     "was in progress (a write is never cut off), with its `outcome`",
     abortRun},
    {"POST", "/api/loop-test", Access::Change,
     "`{\"current\": MA}`: fixes the loop current (command 40), the first step beginning the loop test: 200 "
     "`{asked, confirmed, fixedOutput}`; 409 without a device, or refused by the device (with `error`); 502 a link "
     "failure; the server ends fixed-current mode when no page watches, after 10 minutes without a step, and as it stops",
     loopTestStep},
    {"POST", "/api/loop-test/end", Access::Change,
     "`{}`: leaves fixed-current mode (command 40 with 0 mA): `{ended}` (false: no loop test held it); 502 a link "
     "failure (the server tries again until the device answers)",
     endLoopTest},
    {"GET", "/api/log", Access::Read,
     "`?since=N&lang=`: `{next, entries}`: write, written, rejected, refused, unknown, link-failure, kept, run, send, "
     "response (with the code's description), comm-error, end (with `codes`), refresh, abort",
     log},
    {"GET", "/api/diagnostics", Access::Read, "`?since=N`: `{next, entries}`: the diagnostic log's texts", diagnostics},
    {"GET", "/api/events", Access::Read,
     "`?lang=&menu=&log=N&diagnostics=N`: a stream of server-sent events, each sent at the start and whenever it "
     "changes: `connection`, `health`, `run` (as their routes answer), `log` and `diagnostics` (the new entries, "
     "from entry N on), `trend` "
     "(each new sample) and, with `menu` (a live menu), `values`: that menu after its values were read again at the "
     "host's refresh periods",
     streamEvents},
    {"GET", "/api/trend", Access::Read,
     "`?lang=`: `{time, values}`: the newest sample of the variables of `menuObserveTrend`, which the server reads "
     "once a second; reading it never reads the device",
     trend},
    {"GET", "/api/trend/history", Access::Read,
     "`?lang=&window=MS&points=N`: `{series: [{name, label, unit}], window, samples: [{time, values: [{name, value, "
     "min, max}]}]}`: the samples of the newest `window` ms (at most a day, the newest 86400 samples), as at most "
     "`points` (at most 4000, 2000 without) per series: each the newest value of its span of time with the span's "
     "lowest and highest",
     trendHistory},
    {"GET", "/api/health", Access::Read,
     "`?lang=`: `{health, conditions: [{variable, bit, severity, text}], header: [{name, label, text, unit, quality, time}]}`: health "
     "`ok`, `warning` or `failure` from the status the host holds, answered without waiting for the device (command "
     "48 is read with the trend and the refresh, once a second at most); `error` when its last read failed",
     health},
    {"GET", "/api/dataset", Access::Read,
     "the live host's configuration as a dataset file (the format of `ddhost save`); 409 without an identified device",
     dataset},
    {"POST", "/api/dataset/compare", Access::Change,
     "`?lang=`, a dataset file: `{differences: [{name, label, file, device, value}], identity: {verdict, "
     "differences}, plan: [{name, label, value, file, device, unitChangedBy}]}`: the configuration values in which the "
     "file and the device differ, units first; whose file it is (`verdict` `same`, `noted` for another tag, "
     "`otherDevice` for another device id, `refused` for another manufacturer or device type, each difference "
     "named); the download's plan, made in the file's own context as `ddhost download` makes it; 422 `{error, "
     "refused?}` for a file refused as `download` refuses it, 409 without an identified device or an offline host",
     compareDataset},
    {"POST", "/api/dataset/download", Access::Change,
     "`?lang=&otherDevice=true|false`, a dataset file: downloads it as `ddhost download` does (the device read "
     "first, the plan in the file's context, each write read back, the device read again and compared): `{identity, "
     "steps: [{name, label, outcome, done, message}], written, refused, failed, notSent, unchanged, done, open, "
     "partial, before, equal, remaining: [{name, file, device}]}`; `before` is the device's configuration before the "
     "download as a dataset file (downloaded back, it restores it). 200 when the device equals the file, 409 when it "
     "does not and the device refused a write (or for a file of another device id without `otherDevice=true`), 502 "
     "when it does not otherwise or the device could not be read, 422 for a file refused, nothing written then",
     downloadDataset},
    {"GET", "/api/dataset/offline", Access::Read,
     "`{file, dataset}`: the offline dataset as a dataset file, and the server's file it is saved to (`--dataset`), "
     "else null",
     offlineDataset},
    {"POST", "/api/dataset/offline", Access::Change,
     "a dataset file, which becomes the offline dataset: 200 `{values}`, the number of values it gives; 422 `{error, "
     "refused?}` for a file refused (read as `download` reads it, each value the write policy refuses in `refused`), "
     "nothing changed",
     openDataset},
    {"POST", "/api/dataset/offline/from-device", Access::Change,
     "`{}`: the live device's configuration becomes the offline dataset, checked as a file is: 200 `{values}`; 409 "
     "without an identified device, 422 `{error, refused}` when the write policy refuses values the device holds",
     copyDeviceToOffline},
    {"POST", "/api/dataset/offline/save", Access::Change,
     "`{}`: writes the offline dataset to the server's file: 200 `{file}`; 409 when it has none (started without "
     "`--dataset`, or a file was opened from the page since)",
     saveOfflineDataset},
    {"GET", "/api/report", Access::Read,
     "`?lang=`: the configuration report of the live host as an HTML page (the same page as `ddhost report`), with "
     "its own styles and icon inside it",
     report},
};

// The regular expression of a path's part named in capitals.
std::string_view partPattern(std::string_view part) {
    // NAME captures one segment of letters, digits and underscores, so a path with a slash or a
    // dot in that place matches no route.
    if (part == "NAME") return "([A-Za-z0-9_]+)";
    if (part == "WHICH") return "(device|manufacturer)";
    if (part == "FILE") return "([A-Za-z0-9_-]+\\.[a-z]+)";  // one name in the page's folder
    // An empty view means the capital word is not a known part, and Route::pattern copies it
    // literally.
    return {};
}

// route points into the static kRoutes array, so the pointer stays valid for the whole program.
struct CompiledRoute {
    const Route* route;
    std::regex pattern;
};

const std::vector<CompiledRoute>& compiledRoutes() {
    // A function-local static is built once, on the first call, and that initialisation is
    // thread-safe. Each regex is therefore compiled once, not on every request.
    static const std::vector<CompiledRoute> compiled = [] {
        std::vector<CompiledRoute> all;
        for (const Route& route : routes()) all.push_back({&route, std::regex(route.pattern())});
        return all;
    }();
    return compiled;
}

}  // namespace

// Walks the path. A run of two or more capitals that partPattern knows is replaced by its group,
// and any other character is copied with '.' escaped. For example, "/api/icons/WHICH.bmp" becomes
// "/api/icons/(device|manufacturer)\.bmp". An unknown capital run is copied one character at a
// time, since the run is checked again from each next position.
std::string Route::pattern() const {
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t end = i;
        while (end < path.size() && path[end] >= 'A' && path[end] <= 'Z') ++end;
        if (end - i >= 2 && !partPattern(path.substr(i, end - i)).empty()) {
            out += partPattern(path.substr(i, end - i));
            i = end;
            continue;
        }
        const char c = path[i++];
        if (c == '.') out += "\\.";
        else out += c;
    }
    return out;
}

std::span<const Route> routes() { return kRoutes; }

const Route* findRoute(std::string_view method, const std::string& path) {
    // A HEAD request is matched as the GET route of the same path.
    if (method == "HEAD") method = "GET";
    for (const CompiledRoute& c : compiledRoutes()) {
        // regex_match must cover the whole path, so "/api/dataset" does not match
        // "/api/dataset/offline". The first route in table order that fits is returned; nullptr
        // when none does.
        if (c.route->method == method && std::regex_match(path, c.pattern)) return c.route;
    }
    return nullptr;
}

std::string routeDocumentation() {
    // A Markdown table with one row for each route, in table order. The answers text is inserted
    // as written in kRoutes.
    std::string out = "| Route | Who | Answer |\n|---|---|---|\n";
    for (const Route& r : routes()) {
        out += "| `" + std::string(r.method) + " " + std::string(r.path) + "` | " + std::string(accessText(r.access)) +
               " | " + std::string(r.answers) + " |\n";
    }
    return out;
}

}  // namespace ddhost::serve
