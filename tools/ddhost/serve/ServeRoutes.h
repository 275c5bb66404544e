#pragma once
// The routes of `ddhost serve`, one row each: method, path, who may use it, what it answers, and
// the function that answers it. The server registers and guards them from this table, and the API's
// documentation is written from it, so that a route, its rule and its description cannot part.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ddhost::serve {

class ServeHost;
struct ServeOptions;

// Who may use a route.
enum class Access {
    // Anyone who reaches the server: the page's own files, which hold no device data.
    Anyone,
    // A client of this server: its bearer token, or without one a request from this machine under
    // the server's own name (ServeAuth.h). Reads change nothing.
    Read,
    // A client of this server, as Read, with a JSON body: another site's form cannot send one
    // without a preflight, which this server never grants. Changes the host or the device.
    Change,
};

std::string_view accessText(Access access);

// What a route's handler has at hand.
struct RouteContext {
    ServeHost& host;
    const ServeOptions& options;
    const std::atomic<bool>& stopping;  // the server stops: a stream ends
};

using RouteHandler = void (*)(RouteContext&, const httplib::Request&, httplib::Response&);

class Route {
public:
    // A path names its parts in capitals: NAME an item's name, WHICH an icon (device or
    // manufacturer), FILE one of the page's files; everything else is literal. Every route has
    // an access rule: there is no constructor without one.
    constexpr Route(std::string_view method, std::string_view path, Access access, std::string_view answers,
                    RouteHandler handler)
        : method(method), path(path), access(access), answers(answers), handler(handler) {}

    std::string_view method;  // GET, PUT or POST
    std::string_view path;
    Access access;
    std::string_view answers;  // the query, the body and the answer, in Markdown
    RouteHandler handler;

    // The path as the regular expression that the server matches, its parts captured in order.
    std::string pattern() const;
};

// Every route of the server.
std::span<const Route> routes();

// The route for `method` (HEAD as GET) and `path`; nullptr when none matches.
const Route* findRoute(std::string_view method, const std::string& path);

// The API's reference as a Markdown table, from the route table.
std::string routeDocumentation();

// A JSON answer, never cached.
void sendJson(httplib::Response& res, int status, const nlohmann::json& body);
// A JSON refusal: {"error": message}.
void refuse(httplib::Response& res, int status, const std::string& message);

}  // namespace ddhost::serve
