#pragma once
// The HTTP side of `ddhost serve`: the embedded page and the JSON API over a ServeHost.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tools/ddhost/serve/ServeAuth.h"
#include "tools/ddhost/serve/ServeGuard.h"
#include "tools/ddhost/serve/ServeRoutes.h"

namespace ddhost::serve {

class ServeHost;

struct ServeOptions {
    std::string address = "127.0.0.1";
    int port = 0;                      // 0: a free port
    std::optional<std::string> token;  // required on every API request when set
    std::string language = "en";       // when a request names none
    ConnectionLimits limits;
    // Where wrong tokens are reported (address and time); standard error when empty.
    std::function<void(const std::string&)> securityLog;
};

// A request refused before its route answers: the status and the error's text.
struct Refusal {
    int status;
    std::string message;
};

class WebServer {
public:
    WebServer(ServeHost& host, ServeOptions options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds the address and port; returns the port, or throws std::runtime_error.
    int bind();
    // Serves until stop(); returns false when the server could not run.
    bool listen();
    // Safe from any thread, and at any time: a stop before listen() makes listen() return at once.
    void stop();

private:
    void routes();
    // Whether `req` passes `access`; the refusal otherwise (headers it needs set on `res`).
    std::optional<Refusal> admit(Access access, const httplib::Request& req, httplib::Response& res);

    ServeHost& host_;
    ServeOptions options_;
    int port_ = 0;
    std::unique_ptr<GuardedServer> server_;
    FailedAttempts failedAttempts_;
    std::atomic<bool> stopRequested_{false}, listenBegun_{false}, listenEnded_{false};
};

}  // namespace ddhost::serve
