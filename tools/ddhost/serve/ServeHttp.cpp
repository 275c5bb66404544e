#include "tools/ddhost/serve/ServeHttp.h"

#include <httplib.h>

#include <charconv>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "session/Language.h"
#include "tools/ddhost/serve/ServeAssets.h"
#include "tools/ddhost/serve/ServeAuth.h"
#include "tools/ddhost/serve/ServeHost.h"

namespace ddhost::serve {

using nlohmann::json;

namespace {

constexpr std::size_t kLargestBody = 64 * 1024;
constexpr std::size_t kMostHeaderFields = 64;
const char* const kItemName = "([A-Za-z0-9_]+)";

void send(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

void send(httplib::Response& res, const Reply& reply) { send(res, reply.status, reply.body); }

void refuse(httplib::Response& res, int status, const std::string& message) { send(res, status, {{"error", message}}); }

// ?dataset=offline: the offline tree's values; anything else the live ones.
Dataset datasetOf(const httplib::Request& req) {
    return req.get_param_value("dataset") == "offline" ? Dataset::Offline : Dataset::Live;
}

// The language a request asks for, checked against the five the texts carry.
std::optional<std::string> languageOf(const httplib::Request& req, const std::string& fallback) {
    if (!req.has_param("lang")) return fallback;
    std::string lang = req.get_param_value("lang");
    if (session::isLanguage(lang)) return lang;
    return std::nullopt;
}

std::optional<std::uint64_t> sinceOf(const httplib::Request& req) {
    if (!req.has_param("since")) return 0;
    std::string text = req.get_param_value("since");
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

bool isJson(const httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    return type == "application/json" || type.starts_with("application/json;");
}

// A refusal that ends the connection after it, the request's body (if any) left unread.
void refuseAndClose(const httplib::Request& req, httplib::Response& res, int status, const std::string& message) {
    if (ConnectionState* connection = ConnectionState::current()) connection->closeAfterResponse();
    // The library would cut the refusal into the ranges asked for; the request it hands over is
    // its own, mutable one.
    const_cast<httplib::Request&>(req).ranges.clear();
    res.set_header("Connection", "close");
    refuse(res, status, message);
}

struct Refused {
    int status;
    std::string message;
};

// The bounds of a request, checked before its body is read: header fields, the body's framing,
// coding and size (only the API takes a body), and ranges.
std::optional<Refused> outOfBounds(const httplib::Request& req) {
    const std::string largest = "send a body of at most " + std::to_string(kLargestBody) + " bytes with a Content-Length";
    // The library adds the addresses and ports of both ends to the fields that the client sent.
    std::size_t fields = req.headers.size();
    for (const char* added : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"})
        fields -= req.get_header_value_count(added);
    if (fields > kMostHeaderFields)
        return Refused{431, "at most " + std::to_string(kMostHeaderFields) + " header fields"};
    if (req.has_header("Transfer-Encoding")) return Refused{413, largest};
    if (req.has_header("Content-Encoding") && req.get_header_value("Content-Encoding") != "identity")
        return Refused{415, "bodies with a content coding are not accepted"};
    if (req.has_header("Content-Length")) {
        const std::string text = req.get_header_value("Content-Length");
        std::size_t length = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
            req.get_header_value_count("Content-Length") > 1)
            return Refused{400, "Content-Length must be one whole number"};
        if (length > kLargestBody) return Refused{413, largest};
        if (length > 0 && !req.path.starts_with("/api/")) return Refused{413, "only /api/ takes a body"};
    }
    if (req.ranges.size() > 1) return Refused{416, "one range at most"};
    return std::nullopt;
}

// The body of a write: {"value": V}, V a scalar or a list of scalars. Anything nested deeper is
// refused while it is parsed, so that no deep value is ever built.
std::optional<json> writeBody(const std::string& text) {
    struct TooDeep {};
    try {
        json body = json::parse(
            text,
            [](int depth, json::parse_event_t event, json&) {
                const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
                if (opens && (depth >= 2 || (depth == 1 && event == json::parse_event_t::object_start))) throw TooDeep{};
                return true;
            },
            false);
        if (body.is_discarded() || !body.is_object() || !body.contains("value")) return std::nullopt;
        return body;
    } catch (const TooDeep&) {
        return std::nullopt;
    }
}

}  // namespace

WebServer::WebServer(ServeHost& host, ServeOptions options)
    : host_(host), options_(std::move(options)), server_(std::make_unique<GuardedServer>(options_.limits)),
      failedAttempts_(options_.securityLog ? options_.securityLog
                                           : [](const std::string& line) { std::cerr << line << std::endl; }) {
    server_->set_payload_max_length(kLargestBody);
    routes();
}

WebServer::~WebServer() = default;

int WebServer::bind() {
    port_ = options_.port == 0 ? server_->bind_to_any_port(options_.address)
                               : (server_->bind_to_port(options_.address, options_.port) ? options_.port : -1);
    if (port_ <= 0) {
        throw std::runtime_error("cannot listen on " + options_.address + " port " + std::to_string(options_.port));
    }
    return port_;
}

bool WebServer::listen() {
    listenBegun_ = true;
    const bool served = stopRequested_ || server_->listen_after_bind();
    listenEnded_ = true;
    return served;
}

void WebServer::stop() {
    stopRequested_ = true;
    // httplib ignores a stop that comes before its accept loop runs: once listen() has begun (and
    // so may have missed the request), wait for the loop, or for listen() to have returned.
    while (listenBegun_ && !listenEnded_ && !server_->is_running()) std::this_thread::yield();
    server_->stop();
}

void WebServer::routes() {
    httplib::Server& s = *server_;
    using Handled = httplib::Server::HandlerResponse;

    // The page: static files, served to anyone who reaches the server; it holds no device data.
    for (const Asset& asset : assets()) {
        auto handler = [asset](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "no-store");
            res.set_header("X-Content-Type-Options", "nosniff");
            res.set_header("Content-Security-Policy",
                           "default-src 'self'; img-src 'self' blob:; style-src 'self'; script-src 'self'; "
                           "frame-ancestors 'none'");
            res.set_content(std::string(asset.body), std::string(asset.contentType).c_str());
        };
        s.Get(std::string(asset.path), handler);
        if (asset.path == "/index.html") s.Get("/", handler);
    }

    s.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });

    // A client that waits for "100 Continue" before it sends its body learns of a refusal first.
    s.set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
        auto bounds = outOfBounds(req);
        if (!bounds) return 100;
        refuseAndClose(req, res, bounds->status, bounds->message);
        return bounds->status;
    });

    // Every request passes here first, before its body is read. A refused request's connection
    // closes after the answer, since its body, if any, stays unread.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        auto refused = [&req, &res](int status, const std::string& message) {
            refuseAndClose(req, res, status, message);
            return Handled::Handled;
        };
        if (auto bounds = outOfBounds(req)) return refused(bounds->status, bounds->message);
        if (!req.path.starts_with("/api/")) return Handled::Unhandled;
        if (options_.token) {
            const std::string authorization = req.get_header_value("Authorization");
            auto presented = bearerToken(authorization);
            if (presented) {
                const auto now = FailedAttempts::Clock::now();
                if (auto wait = failedAttempts_.waitFor(req.remote_addr, now)) {
                    res.set_header("Retry-After", std::to_string(wait->count()));
                    return refused(429, "too many wrong tokens; try again in " + std::to_string(wait->count()) + " s");
                }
                if (tokenMatches(*options_.token, *presented)) {
                    failedAttempts_.succeeded(req.remote_addr);
                } else {
                    failedAttempts_.failed(req.remote_addr, now);
                    presented.reset();
                }
            }
            if (!presented) {
                res.set_header("WWW-Authenticate", "Bearer");
                return refused(401, "this server needs its bearer token");
            }
        } else {
            // Without a token only this machine reaches the server; its own name keeps other
            // sites' pages out (DNS rebinding), and so does the Origin of their requests.
            std::string host = req.get_header_value("Host");
            std::string origin = req.get_header_value("Origin");
            if (!loopbackHostAllowed(host, port_) || (!origin.empty() && origin != "http://" + host)) {
                return refused(403, "requests must come from this server's own page");
            }
        }
        // A JSON body cannot be sent by another site's form without a preflight, which this
        // server never grants.
        if ((req.method == "PUT" || req.method == "POST") && !isJson(req)) return refused(415, "send application/json");
        return Handled::Unhandled;
    });

    // Reads that take the language of their texts.
    auto withLanguage = [this](auto answer) {
        return [this, answer](const httplib::Request& req, httplib::Response& res) {
            auto lang = languageOf(req, options_.language);
            if (!lang) return refuse(res, 400, "lang must be " + session::languageChoices());
            send(res, answer(req, *lang));
        };
    };

    s.Get("/api/identity", withLanguage([this](const httplib::Request&, const std::string& lang) {
              Reply reply = host_.identity(lang);
              reply.body["tokenRequired"] = options_.token.has_value();
              return reply;
          }));
    s.Get("/api/icons/(device|manufacturer)\\.bmp", [this](const httplib::Request& req, httplib::Response& res) {
        auto bmp = host_.icon(req.matches[1].str());
        if (!bmp) return refuse(res, 404, "the component has no such icon");
        res.set_header("Cache-Control", "no-store");
        res.set_content(*bmp, "image/bmp");
    });
    s.Get("/api/dataset", [this](const httplib::Request&, httplib::Response& res) { send(res, host_.dataset()); });
    // The offline dataset as a file: read, opened from the page, saved to the server's file.
    s.Get("/api/dataset/offline", [this](const httplib::Request&, httplib::Response& res) { send(res, host_.offlineDataset()); });
    s.Post("/api/dataset/offline", [this](const httplib::Request& req, httplib::Response& res) {
        send(res, host_.openDataset(req.body));
    });
    s.Post("/api/dataset/offline/save", [this](const httplib::Request&, httplib::Response& res) {
        send(res, host_.saveOfflineDataset());
    });
    s.Post("/api/dataset/compare", [this](const httplib::Request& req, httplib::Response& res) {
        auto lang = languageOf(req, options_.language);
        if (!lang) return refuse(res, 400, "lang must be " + session::languageChoices());
        send(res, host_.compareDataset(req.body, *lang));
    });
    // The report is a page of its own: its styles and its icon are inside it.
    s.Get("/api/report", [this](const httplib::Request& req, httplib::Response& res) {
        auto lang = languageOf(req, options_.language);
        if (!lang) return refuse(res, 400, "lang must be " + session::languageChoices());
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src data:");
        res.set_header("Cache-Control", "no-store");
        res.set_content(host_.report(*lang), "text/html; charset=utf-8");
    });
    s.Get("/api/menus", withLanguage([this](const httplib::Request&, const std::string& lang) {
              return host_.menuTree(lang);
          }));
    s.Get(std::string("/api/menus/") + kItemName, withLanguage([this](const httplib::Request& req, const std::string& lang) {
              const std::string refresh = req.get_param_value("refresh");
              if (datasetOf(req) == Dataset::Live && (refresh == "dynamic" || refresh == "all")) {
                  return host_.refreshedMenu(req.matches[1].str(), lang,
                                             refresh == "all" ? ServeHost::Refresh::All : ServeHost::Refresh::Dynamic);
              }
              return host_.menu(req.matches[1].str(), lang, datasetOf(req));
          }));
    s.Get(std::string("/api/variables/") + kItemName,
          withLanguage([this](const httplib::Request& req, const std::string& lang) {
              return host_.variable(req.matches[1].str(), lang, datasetOf(req));
          }));
    s.Put(std::string("/api/variables/") + kItemName, [this](const httplib::Request& req, httplib::Response& res) {
        auto lang = languageOf(req, options_.language);
        if (!lang) return refuse(res, 400, "lang must be " + session::languageChoices());
        auto body = writeBody(req.body);
        if (!body) return refuse(res, 400, "send {\"value\": ...}");
        send(res, host_.write(req.matches[1].str(), (*body)["value"], *lang, datasetOf(req)));
    });
    s.Post(std::string("/api/methods/") + kItemName + "/run", [this](const httplib::Request& req, httplib::Response& res) {
        send(res, host_.startRun(req.matches[1].str(), datasetOf(req)));
    });
    s.Get("/api/connection", [this](const httplib::Request&, httplib::Response& res) { send(res, host_.connection()); });
    s.Get("/api/run", [this](const httplib::Request&, httplib::Response& res) { send(res, host_.runState()); });
    s.Post("/api/run/abort", [this](const httplib::Request&, httplib::Response& res) { send(res, host_.abortRun()); });
    s.Get("/api/log", [this](const httplib::Request& req, httplib::Response& res) {
        auto lang = languageOf(req, options_.language);
        auto since = sinceOf(req);
        if (!lang || !since) return refuse(res, 400, "since must be a whole number and lang " + session::languageChoices());
        send(res, host_.log(*since, *lang));
    });
    s.Get("/api/diagnostics", [this](const httplib::Request& req, httplib::Response& res) {
        auto since = sinceOf(req);
        if (!since) return refuse(res, 400, "since must be a whole number");
        send(res, host_.diagnostics(static_cast<std::size_t>(*since)));
    });
    s.Get("/api/trend", withLanguage([this](const httplib::Request&, const std::string& lang) {
              return host_.trend(lang);
          }));
    s.Get("/api/trend/history", withLanguage([this](const httplib::Request&, const std::string& lang) {
              return host_.trendHistory(lang);
          }));
    s.Get("/api/health", withLanguage([this](const httplib::Request&, const std::string& lang) {
              return host_.health(lang);
          }));

    s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        // The library's own 400 is a request it could not read whole: the connection ends after
        // the answer, which for a head cut off at its bound says so.
        if (ConnectionState* connection = ConnectionState::current(); connection && res.status == 400) {
            connection->closeAfterResponse();
            if (connection->headTooLarge()) return refuse(res, 431, "the request line and headers are too large");
        }
        if (req.path.starts_with("/api/")) {
            refuse(res, res.status, res.status == 404 ? "no such resource: " + req.method + " " + req.path
                                                      : "the request was refused (" + std::to_string(res.status) + ")");
        } else {
            res.set_content("not found\n", "text/plain; charset=utf-8");
        }
    });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr failure) {
        std::string message = "the host failed";
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            message += ": " + std::string(e.what());
        } catch (...) {
        }
        refuse(res, 500, message);
    });
}

}  // namespace ddhost::serve
