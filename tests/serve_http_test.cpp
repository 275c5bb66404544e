// The HTTP server of ddhost serve as a careless or hostile client meets it: raw requests over
// loopback sockets to a server in this process, so that its memory can be read from /proc. A stop
// ends the server whenever it comes, even before it listens (a SIGTERM right after the address was
// printed).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HostFixture.h"
#include "tools/ddhost/serve/ServeHost.h"
#include "tools/ddhost/serve/ServeHttp.h"
#include "tools/ddhost/serve/ServeRoutes.h"

namespace {

using ddhost::serve::Access;
using ddhost::serve::ConnectionLimits;
using ddhost::serve::ServeHost;
using ddhost::serve::ServeOptions;
using ddhost::serve::WebServer;
using namespace std::chrono_literals;

// A WebServer listening on a free loopback port while the object lives.
class Listening {
public:
    Listening(ServeHost& served, ServeOptions options) : server_(served, std::move(options)) {
        port_ = server_.bind();
        listened_ = std::async(std::launch::async, [this] { return server_.listen(); });
    }
    ~Listening() {
        server_.stop();
        listened_.wait();
    }
    int port() const { return port_; }

private:
    WebServer server_;
    int port_ = 0;
    std::future<bool> listened_;
};

struct Response {
    int status = 0;  // 0: no response
    std::string head, body;
};

// One TCP connection to the server, from `from` (any address of 127.0.0.0/8).
class RawClient {
public:
    explicit RawClient(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<std::uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }

    // False once the server has closed the connection.
    bool send(std::string_view bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The next response, read within `timeout`: its head and its Content-Length of body.
    Response receive(std::chrono::milliseconds timeout = 5s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        std::string& text = pending_;
        std::size_t headEnd = std::string::npos, length = 0;
        for (;;) {
            if (headEnd == std::string::npos && (headEnd = text.find("\r\n\r\n")) != std::string::npos) {
                std::size_t at = text.find("Content-Length: ");
                if (at != std::string::npos && at < headEnd) length = std::stoul(text.substr(at + 16));
            }
            if (headEnd != std::string::npos && text.size() >= headEnd + 4 + length) break;
            if (!readSome(text, until)) return {};
        }
        Response r;
        r.head = text.substr(0, headEnd);
        r.body = text.substr(headEnd + 4, length);
        r.status = std::stoi(r.head.substr(9, 3));
        text.erase(0, headEnd + 4 + length);
        return r;
    }

    // Whether the server closes the connection within `timeout` (what it still sends aside).
    bool closedByServer(std::chrono::milliseconds timeout = 5s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        std::string ignored;
        while (readSome(ignored, until)) ignored.clear();
        return closed_;
    }

private:
    bool readSome(std::string& into, std::chrono::steady_clock::time_point until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0))) != 1) return false;
        char buffer[8192];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false, closed_ = false;
    std::string pending_;  // received, not yet taken
};

// This process's resident memory, in KiB.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

class ServeHttp : public testing_support::HostFixture {
protected:
    std::string get(const std::string& path, int port) {
        return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    }
    std::string put(const std::string& path, int port, const std::string& body, const std::string& more = "") {
        return "PUT " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + more +
               "\r\n" + body;
    }
    ServeHost served{host, nullptr};
};

TEST_F(ServeHttp, AStopBeforeListeningEndsTheServer) {
    WebServer server(served, {});
    ASSERT_GT(server.bind(), 0);
    server.stop();
    auto listening = std::async(std::launch::async, [&] { return server.listen(); });
    const bool ended = listening.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // A server that missed the stop is stopped again, so that the test ends either way.
    while (listening.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) server.stop();
    EXPECT_TRUE(ended) << "the stop before listen() was lost";
    EXPECT_TRUE(listening.get());
}

// Each request sends its head only: the answer comes without the body, which the server never
// waits for, and the connection closes after it.
TEST_F(ServeHttp, RequestsBeyondTheBoundsAreRefusedBeforeTheirBody) {
    Listening server(served, {});
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    const std::string json = "Content-Type: application/json\r\n";
    std::string manyFields, flood;
    for (int i = 0; i < 64; ++i) manyFields += "X-Field-" + std::to_string(i) + ": 1\r\n";  // and Host
    for (int i = 0; i < 3000; ++i) flood += "X-Flood-" + std::to_string(i) + ": 1\r\n";
    struct Case {
        const char* what;
        std::string head;
        int status;
    };
    for (const Case& c : std::vector<Case>{
             {"chunked", "PUT /api/variables/tag HTTP/1.1\r\n" + host + json + "Transfer-Encoding: chunked\r\n\r\n", 413},
             {"gzip", "PUT /api/variables/tag HTTP/1.1\r\n" + host + json +
                          "Content-Encoding: gzip\r\nContent-Length: 60000\r\n\r\n", 415},
             {"10 MiB", "PUT /api/variables/tag HTTP/1.1\r\n" + host + json + "Content-Length: 10485760\r\n\r\n", 413},
             {"10 MiB after 100 Continue", "PUT /api/variables/tag HTTP/1.1\r\n" + host + json +
                                                 "Content-Length: 10485760\r\nExpect: 100-continue\r\n\r\n", 413},
             {"a body outside /api/", "POST /index.html HTTP/1.1\r\n" + host + "Content-Length: 1000\r\n\r\n", 413},
             {"65 header fields", "GET /api/log HTTP/1.1\r\n" + host + manyFields + "\r\n", 431},
             {"header flood", "GET /api/log HTTP/1.1\r\n" + host + flood + "\r\n", 431},
             {"two ranges", "GET / HTTP/1.1\r\n" + host + "Range: bytes=0-1,3-4\r\n\r\n", 416},
             {"two lengths", "PUT /api/variables/tag HTTP/1.1\r\n" + host + json +
                                 "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
         }) {
        SCOPED_TRACE(c.what);
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send(c.head);  // a flood may meet a closed connection half-way
        Response r = client.receive();
        EXPECT_EQ(r.status, c.status) << r.head;
        EXPECT_NE(r.body.find("\"error\""), std::string::npos) << r.body;
        EXPECT_TRUE(client.closedByServer());
    }
    // Within the bounds: 64 header fields, one range, and a kept-alive connection that serves
    // several requests.
    RawClient client(server.port());
    client.send("GET /api/log HTTP/1.1\r\n" + host + manyFields.substr(manyFields.find("X-Field-1:")) + "\r\n");
    EXPECT_EQ(client.receive().status, 200);
    client.send("GET / HTTP/1.1\r\n" + host + "Range: bytes=0-9\r\n\r\n");
    Response part = client.receive();
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body.size(), 10u);
    client.send(get("/api/log", server.port()) + get("/api/log", server.port()));
    EXPECT_EQ(client.receive().status, 200);
    EXPECT_EQ(client.receive().status, 200);
}

// A chunked body streamed at the server is never read: the answer comes after the head, and the
// memory stays where it was while the client goes on sending.
TEST_F(ServeHttp, AStreamedChunkedBodyLeavesTheMemoryAsItWas) {
    Listening server(served, {});
    RawClient client(server.port());
    ASSERT_TRUE(client.send("PUT /api/variables/tag HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                            "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
    EXPECT_EQ(client.receive().status, 413);
    const long before = residentKiB();
    const std::string chunk = "10000\r\n" + std::string(0x10000, '[') + "\r\n";
    std::size_t sent = 0;
    while (sent < 32u << 20 && client.send(chunk)) sent += 0x10000;
    EXPECT_LT(sent, 32u << 20) << "the server kept reading the chunked body";
    EXPECT_LT(residentKiB() - before, 4 * 1024) << "resident memory grew by more than 4 MiB";
}

// A written value is a scalar or a flat list: anything deeper is refused while parsing (400), the
// rest reaches the host (here: 404, no such variable).
TEST_F(ServeHttp, NestedJsonIsRefusedWhileParsing) {
    Listening server(served, {});
    const std::string deep = "{\"value\":" + std::string(30000, '[') + std::string(30000, ']') + "}";
    struct Case {
        std::string body;
        int status;
    };
    for (const Case& c : std::vector<Case>{{deep, 400},
                                           {R"({"value":[[1]]})", 400},
                                           {R"({"value":{"a":1}})", 400},
                                           {R"({"value":[1,{"a":1}]})", 400},
                                           {R"({"other":[1], "value":1})", 404},
                                           {R"({"value":[1,"two"]})", 404},
                                           {R"({"value":"x"})", 404}}) {
        SCOPED_TRACE(c.body.substr(0, 30));
        RawClient client(server.port());
        client.send(put("/api/variables/no_such_variable", server.port(), c.body));
        EXPECT_EQ(client.receive().status, c.status);
    }
}

// Ten clients that send a header line now and then hold no one else up, and each is cut off at
// its request's deadline.
TEST_F(ServeHttp, SlowClientsLeaveThePageAndTheApiUsable) {
    ServeOptions options;
    options.limits.requestDeadline = 2s;
    Listening server(served, options);
    std::atomic<int> cutOff = 0;
    std::vector<std::thread> slow;
    for (int i = 0; i < 10; ++i) {
        slow.emplace_back([&] {
            RawClient client(server.port());
            bool open = client.send("GET / HTTP/1.1\r\n");
            for (int line = 0; open && line < 100; ++line) {  // 20 s at most
                std::this_thread::sleep_for(200ms);
                open = client.send("X-Slow: 1\r\n") && !client.closedByServer(0ms);
            }
            if (!open) ++cutOff;
        });
    }
    std::this_thread::sleep_for(300ms);
    RawClient page(server.port());
    page.send(get("/", server.port()) + get("/api/log", server.port()));
    EXPECT_EQ(page.receive(10s).status, 200);
    EXPECT_EQ(page.receive(10s).status, 200);
    for (std::thread& t : slow) t.join();
    EXPECT_EQ(cutOff, 10) << "slow clients kept their connections past the deadline";
}

// Beyond the connections allowed per address and in all, a client gets 503 at once; another
// address still gets in, and a freed place is taken again.
TEST_F(ServeHttp, ConnectionsBeyondTheCapsAreAnsweredWith503) {
    ServeOptions options;
    options.limits.connectionsPerAddress = 3;
    options.limits.connections = 5;
    options.limits.keepAlive = 30s;  // the idle connections stay for the test's length
    Listening server(served, options);
    // Kept-alive connections, each admitted for sure: it has had its answer.
    std::vector<std::unique_ptr<RawClient>> idle;
    for (const char* from : {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.2"}) {
        idle.push_back(std::make_unique<RawClient>(server.port(), from));
        ASSERT_TRUE(idle.back()->connected());
        idle.back()->send(get("/api/log", server.port()));
        ASSERT_EQ(idle.back()->receive().status, 200) << from;
    }
    auto statusFrom = [&](const char* from) {
        RawClient client(server.port(), from);
        client.send(get("/api/log", server.port()));
        return client.receive().status;
    };
    EXPECT_EQ(statusFrom("127.0.0.1"), 503);  // a fourth from .1
    RawClient fifth(server.port(), "127.0.0.3");  // the last place in all
    fifth.send(get("/api/log", server.port()));
    EXPECT_EQ(fifth.receive().status, 200);
    EXPECT_EQ(statusFrom("127.0.0.4"), 503);
    idle.erase(idle.begin());
    int freed = 0;
    for (int attempt = 0; attempt < 50 && (freed = statusFrom("127.0.0.4")) != 200; ++attempt)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(freed, 200);
}

// Wrong tokens: three are answered with 401, then the address waits (429 with Retry-After, the
// token not even checked), and each is reported with the address, never the token. A request
// without a token costs nothing.
TEST_F(ServeHttp, WrongTokensAreSlowedAndReportedWithoutTheToken) {
    ServeOptions options;
    options.token = "k4H9p2Qx7LmN3sTv8WyZ1bRc";
    std::mutex reportedMutex;
    std::vector<std::string> reported;
    options.securityLog = [&](const std::string& line) {
        std::lock_guard lock(reportedMutex);
        reported.push_back(line);
    };
    Listening server(served, options);
    auto statusWith = [&](const std::string& authorization, std::string* head = nullptr,
                          const char* from = "127.0.0.5") {
        RawClient client(server.port(), from);
        client.send("GET /api/log HTTP/1.1\r\nHost: x\r\n" + authorization + "\r\n");
        Response r = client.receive();
        if (head) *head = r.head;
        return r.status;
    };
    EXPECT_EQ(statusWith("Authorization: Bearer " + *options.token + "\r\n"), 200);
    EXPECT_EQ(statusWith(""), 401);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(statusWith("Authorization: Bearer guess-" + std::to_string(i) + "\r\n"), 401);
    std::string head;
    EXPECT_EQ(statusWith("Authorization: Bearer " + *options.token + "\r\n", &head), 429);
    EXPECT_NE(head.find("Retry-After: "), std::string::npos) << head;
    EXPECT_EQ(statusWith("Authorization: Bearer " + *options.token + "\r\n", nullptr, "127.0.0.6"), 200)
        << "another address waits for nothing";
    std::lock_guard lock(reportedMutex);
    ASSERT_EQ(reported.size(), 4u);
    for (const std::string& line : reported) {
        EXPECT_NE(line.find("127.0.0.5"), std::string::npos) << line;
        EXPECT_EQ(line.find("guess-"), std::string::npos) << line;
    }
}

// Each route of the table as the server guards it: without the token only the page's files answer,
// and with it a route that changes something still needs a JSON body.
TEST_F(ServeHttp, EveryRouteIsHeldToTheAccessRuleInItsRow) {
    ServeOptions options;
    options.token = "k4H9p2Qx7LmN3sTv8WyZ1bRc";
    Listening server(served, options);
    auto statusOf = [&](const ddhost::serve::Route& route, const std::string& authorization) {
        std::string path(route.path);
        for (auto [part, example] : {std::pair{"NAME", "root_menu"}, {"WHICH", "device"}, {"FILE", "index.html"}}) {
            if (auto at = path.find(part); at != std::string::npos) path.replace(at, std::string(part).size(), example);
        }
        RawClient client(server.port());
        client.send(std::string(route.method) + " " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n" +
                    authorization + "\r\n");
        return client.receive().status;
    };
    const std::string token = "Authorization: Bearer " + *options.token + "\r\n";
    for (const ddhost::serve::Route& route : ddhost::serve::routes()) {
        SCOPED_TRACE(std::string(route.method) + " " + std::string(route.path));
        const int anonymous = statusOf(route, "");
        const int client = statusOf(route, token);
        switch (route.access) {
            case Access::Anyone:
                EXPECT_NE(anonymous, 401);
                EXPECT_LT(anonymous, 400);
                break;
            case Access::Read:
                EXPECT_EQ(anonymous, 401);
                EXPECT_NE(client, 401);
                EXPECT_NE(client, 415);
                break;
            case Access::Change:
                EXPECT_EQ(anonymous, 401);
                EXPECT_EQ(client, 415) << "a change without a JSON body";
                break;
        }
    }
    EXPECT_EQ(statusOf(ddhost::serve::Route("GET", "/api/no-such-route", Access::Anyone, "", nullptr), ""), 401)
        << "what the API does not offer shows to its clients only";
}

// The API's reference in README is the one written from the route table.
TEST(ServeRoutes, ReadmeDocumentsEveryRouteFromTheTable) {
    std::ifstream in(std::string(QBX_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string table = ddhost::serve::routeDocumentation();
    EXPECT_NE(readme.find(table), std::string::npos) << "README's route table should read:\n" << table;
}

// The page's stream: each event at once, then what changes (a new trend sample) without another
// request; a server that stops ends it.
TEST_F(ServeHttp, TheEventStreamPushesEachEventThenWhatChanges) {
    std::string received;
    {
        Listening server(served, {});
        RawClient client(server.port());
        client.send(get("/api/events?lang=de", server.port()));
        const auto readUntil = [&](const std::string& text) {
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (received.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
                pollfd p{client.fd(), POLLIN, 0};
                if (::poll(&p, 1, 100) != 1) continue;
                char buffer[4096];
                const ssize_t n = ::recv(client.fd(), buffer, sizeof buffer, 0);
                if (n <= 0) break;
                received.append(buffer, static_cast<std::size_t>(n));
            }
            return received.find(text) != std::string::npos;
        };
        for (const char* event : {"event: connection\n", "event: health\n", "event: run\n"})
            EXPECT_TRUE(readUntil(event)) << event << " in " << received;
        EXPECT_NE(received.find("Content-Type: text/event-stream"), std::string::npos) << received;
        EXPECT_EQ(received.find("event: trend"), std::string::npos) << "no sample yet";
        host.setValue("measured_parameter", 2.5);
        ASSERT_TRUE(served.sampleTrend());
        EXPECT_TRUE(readUntil("event: trend\ndata: {\"time\":")) << received;
        EXPECT_NE(received.find("MESSWERT"), std::string::npos) << "labelled in the stream's language";
    }  // the server stops with the stream open, and its listener ends
}

}  // namespace
