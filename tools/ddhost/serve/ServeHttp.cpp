#include "tools/ddhost/serve/ServeHttp.h"

#include <httplib.h>

#include <charconv>
#include <stdexcept>
#include <thread>

#include "tools/ddhost/serve/ServeAssets.h"
#include "tools/ddhost/serve/ServeAuth.h"
#include "tools/ddhost/serve/ServeHost.h"

namespace ddhost::serve {

using nlohmann::json;

namespace {

constexpr std::string_view languages[] = {"en", "de", "fr", "it", "kt"};
constexpr std::size_t kLargestBody = 64 * 1024;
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
    for (std::string_view known : languages)
        if (lang == known) return lang;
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

}  // namespace

WebServer::WebServer(ServeHost& host, ServeOptions options)
    : host_(host), options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {
    server_->set_payload_max_length(kLargestBody);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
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

    // Every API request passes here first.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!req.path.starts_with("/api/")) return httplib::Server::HandlerResponse::Unhandled;
        if (options_.token) {
            const std::string authorization = req.get_header_value("Authorization");
            auto presented = bearerToken(authorization);
            if (!presented || !tokenMatches(*options_.token, *presented)) {
                res.set_header("WWW-Authenticate", "Bearer");
                refuse(res, 401, "this server needs its bearer token");
                return httplib::Server::HandlerResponse::Handled;
            }
        } else {
            // Without a token only this machine reaches the server; its own name keeps other
            // sites' pages out (DNS rebinding), and so does the Origin of their requests.
            std::string host = req.get_header_value("Host");
            std::string origin = req.get_header_value("Origin");
            if (!loopbackHostAllowed(host, port_) || (!origin.empty() && origin != "http://" + host)) {
                refuse(res, 403, "requests must come from this server's own page");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        // A JSON body cannot be sent by another site's form without a preflight, which this
        // server never grants.
        if ((req.method == "PUT" || req.method == "POST") && !isJson(req)) {
            refuse(res, 415, "send application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Reads that take the language of their texts.
    auto withLanguage = [this](auto answer) {
        return [this, answer](const httplib::Request& req, httplib::Response& res) {
            auto lang = languageOf(req, options_.language);
            if (!lang) return refuse(res, 400, "lang must be one of en, de, fr, it, kt");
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
    s.Get("/api/menus", withLanguage([this](const httplib::Request&, const std::string& lang) {
              return host_.menuTree(lang);
          }));
    s.Get(std::string("/api/menus/") + kItemName, withLanguage([this](const httplib::Request& req, const std::string& lang) {
              return host_.menu(req.matches[1].str(), lang, datasetOf(req));
          }));
    s.Get(std::string("/api/variables/") + kItemName,
          withLanguage([this](const httplib::Request& req, const std::string& lang) {
              return host_.variable(req.matches[1].str(), lang, datasetOf(req));
          }));
    s.Put(std::string("/api/variables/") + kItemName, [this](const httplib::Request& req, httplib::Response& res) {
        auto lang = languageOf(req, options_.language);
        if (!lang) return refuse(res, 400, "lang must be one of en, de, fr, it, kt");
        json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("value")) {
            return refuse(res, 400, "send {\"value\": ...}");
        }
        send(res, host_.write(req.matches[1].str(), body["value"], *lang, datasetOf(req)));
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
        if (!lang || !since) return refuse(res, 400, "since must be a whole number and lang one of en, de, fr, it, kt");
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

    s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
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
