#include "tools/ddhost/serve/ServeHttp.h"

#include <httplib.h>

#include <charconv>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "tools/ddhost/serve/ServeAuth.h"
#include "tools/ddhost/serve/ServeHost.h"
#include "tools/ddhost/serve/ServeRoutes.h"

namespace ddhost::serve {

namespace {

constexpr std::size_t kLargestBody = 64 * 1024;
constexpr std::size_t kMostHeaderFields = 64;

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

// The bounds of a request, checked before its body is read: header fields, the body's framing,
// coding and size (only the API takes a body), and ranges.
std::optional<Refusal> outOfBounds(const httplib::Request& req) {
    const std::string largest = "send a body of at most " + std::to_string(kLargestBody) + " bytes with a Content-Length";
    // The library adds the addresses and ports of both ends to the fields that the client sent.
    std::size_t fields = req.headers.size();
    for (const char* added : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"})
        fields -= req.get_header_value_count(added);
    if (fields > kMostHeaderFields)
        return Refusal{431, "at most " + std::to_string(kMostHeaderFields) + " header fields"};
    if (req.has_header("Transfer-Encoding")) return Refusal{413, largest};
    if (req.has_header("Content-Encoding") && req.get_header_value("Content-Encoding") != "identity")
        return Refusal{415, "bodies with a content coding are not accepted"};
    if (req.has_header("Content-Length")) {
        const std::string text = req.get_header_value("Content-Length");
        std::size_t length = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
            req.get_header_value_count("Content-Length") > 1)
            return Refusal{400, "Content-Length must be one whole number"};
        if (length > kLargestBody) return Refusal{413, largest};
        if (length > 0 && !req.path.starts_with("/api/")) return Refusal{413, "only /api/ takes a body"};
    }
    if (req.ranges.size() > 1) return Refusal{416, "one range at most"};
    return std::nullopt;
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

std::optional<Refusal> WebServer::admit(Access access, const httplib::Request& req, httplib::Response& res) {
    if (access == Access::Anyone) return std::nullopt;
    if (options_.token) {
        const std::string authorization = req.get_header_value("Authorization");
        auto presented = bearerToken(authorization);
        if (presented) {
            const auto now = FailedAttempts::Clock::now();
            if (auto wait = failedAttempts_.waitFor(req.remote_addr, now)) {
                res.set_header("Retry-After", std::to_string(wait->count()));
                return Refusal{429, "too many wrong tokens; try again in " + std::to_string(wait->count()) + " s"};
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
            return Refusal{401, "this server needs its bearer token"};
        }
    } else {
        // Without a token only this machine reaches the server; its own name keeps other sites'
        // pages out (DNS rebinding), and so does the Origin of their requests.
        std::string host = req.get_header_value("Host");
        std::string origin = req.get_header_value("Origin");
        if (!loopbackHostAllowed(host, port_) || (!origin.empty() && origin != "http://" + host)) {
            return Refusal{403, "requests must come from this server's own page"};
        }
    }
    if (access == Access::Change && !isJson(req)) return Refusal{415, "send application/json"};
    return std::nullopt;
}

void WebServer::routes() {
    httplib::Server& s = *server_;
    using Handled = httplib::Server::HandlerResponse;

    for (const Route& route : serve::routes()) {
        auto handler = [this, &route](const httplib::Request& req, httplib::Response& res) {
            RouteContext context{host_, options_, stopRequested_};
            route.handler(context, req, res);
        };
        const std::string pattern = route.pattern();
        if (route.method == "GET") s.Get(pattern, handler);
        else if (route.method == "PUT") s.Put(pattern, handler);
        else if (route.method == "POST") s.Post(pattern, handler);
        else throw std::logic_error("a route with method " + std::string(route.method));
    }

    // A client that waits for "100 Continue" before it sends its body learns of a refusal first.
    s.set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
        auto bounds = outOfBounds(req);
        if (!bounds) return 100;
        refuseAndClose(req, res, bounds->status, bounds->message);
        return bounds->status;
    });

    // Every request passes here first, before its body is read: its bounds, then the access rule
    // of its route. A request that no route takes is held to the API's rule under /api/, so that
    // what the API offers shows to its clients only. A refused request's connection closes after
    // the answer, since its body, if any, stays unread.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (auto bounds = outOfBounds(req)) {
            refuseAndClose(req, res, bounds->status, bounds->message);
            return Handled::Handled;
        }
        const Route* route = findRoute(req.method, req.path);
        const Access access = route ? route->access : req.path.starts_with("/api/") ? Access::Read : Access::Anyone;
        if (auto refused = admit(access, req, res)) {
            refuseAndClose(req, res, refused->status, refused->message);
            return Handled::Handled;
        }
        return Handled::Unhandled;
    });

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
