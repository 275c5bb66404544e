// The HART-IP client against a scripted server on loopback: every byte the client sends is compared
// with the hand-written message, and every answer is written by hand.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "hartip_server.h"
#include "wire/HartIp.h"

namespace {

using namespace QBXHartComps::hart;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// One accepted connection, seen from the server.
class Peer {
public:
    explicit Peer(int fd) : fd_(fd) {}
    ~Peer() { ::close(fd_); }

    // Reads `expected.size()` bytes and compares them.
    void expect(const Bytes& expected, const char* what) {
        EXPECT_EQ(read(expected.size()), expected) << what;
    }
    void write(const Bytes& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    // The client closes the connection and sends nothing more.
    void expectClosed() { EXPECT_EQ(read(1), Bytes()) << "bytes after the session close"; }

private:
    Bytes read(std::size_t size) {
        Bytes got;
        while (got.size() < size) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1) break;
            std::uint8_t buffer[256];
            ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, size - got.size()), 0);
            if (n <= 0) break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }
    int fd_;
};

// A server on a loopback port that runs one script per accepted connection, in order, on its own
// thread, and then counts any further connection.
class ScriptedServer {
public:
    using Script = std::function<void(Peer&)>;

    explicit ScriptedServer(std::vector<Script> scripts) : scripts_(std::move(scripts)) {
        listener_ = hartip_server::listenOnLoopback(port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer() { finish(); }

    std::string url() const { return "hart-ip://127.0.0.1:" + std::to_string(port_); }
    HartIpEndpoint endpoint() const { return parseHartIpUrl(url()); }

    // Waits for the scripts to end; returns how many connections came after them.
    int finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
        return extra_;
    }

private:
    int accept(int waitMs) {
        pollfd p{listener_, POLLIN, 0};
        return ::poll(&p, 1, waitMs) == 1 ? ::accept(listener_, nullptr, nullptr) : -1;
    }
    void serve() {
        for (const Script& script : scripts_) {
            int fd = accept(5000);
            if (fd < 0) {
                ADD_FAILURE() << "the client did not connect";
                return;
            }
            Peer peer(fd);
            script(peer);
        }
        while (!stop_) {
            if (int fd = accept(20); fd >= 0) {
                ++extra_;
                ::close(fd);
            }
        }
    }

    std::vector<Script> scripts_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    int extra_ = 0;
    std::thread thread_;
};

// Messages with sequence number `s`. Session initiate asks for 60 s of inactivity (0x0000EA60).
Bytes initiate(std::uint8_t s) { return {1, 0, 0, 0, 0, s, 0, 13, 1, 0x00, 0x00, 0xEA, 0x60}; }
Bytes initiateOk(std::uint8_t s) { return {1, 1, 0, 0, 0, s, 0, 13, 1, 0x00, 0x00, 0xEA, 0x60}; }
Bytes close(std::uint8_t s) { return {1, 0, 1, 0, 0, s, 0, 8}; }
Bytes closeOk(std::uint8_t s) { return {1, 1, 1, 0, 0, s, 0, 8}; }

// Command 0 to polling address 0 and the device's reply, as frames without preambles.
const Bytes command0 = {0x02, 0x80, 0x00, 0x00, 0x82};
const Bytes reply0 = {0x06, 0x80, 0x00, 0x02, 0x00, 0x00, 0x84};
Bytes passThrough(std::uint8_t s) { return {1, 0, 3, 0, 0, s, 0, 13, 0x02, 0x80, 0x00, 0x00, 0x82}; }
Bytes passThroughOk(std::uint8_t s) { return {1, 1, 3, 0, 0, s, 0, 15, 0x06, 0x80, 0x00, 0x02, 0x00, 0x00, 0x84}; }

void openSession(Peer& peer, std::uint8_t s) {
    peer.expect(initiate(s), "session initiate");
    peer.write(initiateOk(s));
}

void closeSession(Peer& peer, std::uint8_t s) {
    peer.expect(close(s), "session close");
    peer.write(closeOk(s));
    peer.expectClosed();
}

HartIpTimeouts quick() {
    HartIpTimeouts t;
    t.reply = 300ms;
    t.session = 300ms;
    return t;
}

TEST(HartIpClient, InitiatesPassesThroughAndClosesTheSession) {
    ScriptedServer server({[](Peer& peer) {
        openSession(peer, 1);
        peer.expect(passThrough(2), "first pass-through");
        Bytes reply = passThroughOk(2);
        // The reply arrives in two pieces, split inside the header.
        peer.write(Bytes(reply.begin(), reply.begin() + 3));
        std::this_thread::sleep_for(20ms);
        peer.write(Bytes(reply.begin() + 3, reply.end()));
        peer.expect(passThrough(3), "second pass-through, at once: no keep-alive");
        peer.write(passThroughOk(3));
        closeSession(peer, 4);
    }});
    {
        HartIpClient client(server.endpoint(), quick());
        EXPECT_EQ(client.exchange(command0), reply0);
        EXPECT_EQ(client.exchange(command0), reply0);
    }
    EXPECT_EQ(server.finish(), 0);
}

// While idle, the client's timer sends keep-alives well inside the inactivity time that the
// server confirmed, so the session lives on; a state listener hears of no change.
TEST(HartIpClient, KeepsAnIdleSessionAliveWithKeepAlives) {
    // Requests 2 s apart against a 4.5 s inactivity time (keep-alives after 1.5 s idle): a margin
    // that a loaded machine keeps.
    hartip_server::Server server([](const Bytes&) { return reply0; }, 4500ms, true);
    std::vector<ConnectionState> states;
    {
        HartIpClient client(parseHartIpUrl(server.url()), quick());
        client.setConnectionListener([&](ConnectionState s) { states.push_back(s); });
        EXPECT_EQ(client.keepAliveInterval(), 1500ms);
        std::this_thread::sleep_for(2000ms);
        EXPECT_EQ(client.exchange(command0), reply0);
        std::this_thread::sleep_for(2000ms);
        EXPECT_EQ(client.exchange(command0), reply0);
    }
    const auto counts = server.counts();
    EXPECT_EQ(counts.initiates, 1);
    EXPECT_GE(counts.keepAlives, 2);
    EXPECT_EQ(counts.passThroughs, 2);
    EXPECT_TRUE(states.empty());
}

// A server that drops the session after its inactivity time but keeps the TCP connection open
// leaves a keep-alive unanswered: the client opens one new session and goes on in it.
TEST(HartIpClient, ASessionTheServerDroppedIsReplacedByANewOne) {
    hartip_server::Server server([](const Bytes&) { return reply0; }, 150ms, true);
    std::vector<ConnectionState> states;
    {
        HartIpClient client(parseHartIpUrl(server.url()), quick());
        client.setConnectionListener([&](ConnectionState s) { states.push_back(s); });
        // Past the inactivity time, the first keep-alive (at the floor of a second), its timeout and a new session.
        std::this_thread::sleep_for(1600ms);
        EXPECT_EQ(client.exchange(command0), reply0);
    }
    const auto counts = server.counts();
    EXPECT_EQ(counts.initiates, 2);
    EXPECT_EQ(counts.connections, 2);
    EXPECT_EQ(counts.passThroughs, 1);
    EXPECT_EQ(states, (std::vector<ConnectionState>{ConnectionState::Reconnecting, ConnectionState::Online}));
}

TEST(HartIpClient, ATimeoutFailsTheExchangeAndTheNextOneStartsANewSession) {
    ScriptedServer server({[](Peer& peer) {
                               openSession(peer, 1);
                               peer.expect(passThrough(2), "pass-through left unanswered");
                               peer.expectClosed();  // the client gave up on this connection
                           },
                           [](Peer& peer) {
                               openSession(peer, 3);
                               peer.expect(passThrough(4), "pass-through in the new session");
                               peer.write(passThroughOk(4));
                               closeSession(peer, 5);
                           }});
    {
        HartIpClient client(server.endpoint(), quick());
        try {
            client.exchange(command0);
            ADD_FAILURE() << "no timeout";
        } catch (const TransportError& e) {
            EXPECT_THAT(e.what(), HasSubstr("no answer from 127.0.0.1:"));
            EXPECT_THAT(e.what(), HasSubstr("within 300 ms"));
        }
        EXPECT_EQ(client.exchange(command0), reply0);
    }
    EXPECT_EQ(server.finish(), 0);
}

// A request may have reached the device before its connection broke: the client never sends it
// again by itself (a write would reach the device twice); the next exchange gets a new session.
TEST(HartIpClient, ABrokenConnectionFailsTheRequestWithoutSendingItAgain) {
    ScriptedServer server({[](Peer& peer) {
                               openSession(peer, 1);
                               peer.expect(passThrough(2), "pass-through on the connection that breaks");
                           },
                           [](Peer& peer) {
                               openSession(peer, 3);
                               peer.expect(passThrough(4), "the next request, in a new session");
                               peer.write(passThroughOk(4));
                               closeSession(peer, 5);
                           }});
    {
        HartIpClient client(server.endpoint(), quick());
        try {
            client.exchange(command0);
            ADD_FAILURE() << "the exchange succeeded";
        } catch (const TransportError& e) {
            EXPECT_THAT(e.what(), HasSubstr("was closed by the server"));
            EXPECT_TRUE(e.requestSent());
        }
        EXPECT_EQ(client.exchange(command0), reply0);
    }
    EXPECT_EQ(server.finish(), 0);
}

// A connection the server closed while idle is noticed before the request goes out: the request
// is sent once, in a new session.
TEST(HartIpClient, AConnectionClosedWhileIdleGetsANewSessionBeforeTheRequest) {
    ScriptedServer server({[](Peer& peer) { openSession(peer, 1); },
                           [](Peer& peer) {
                               openSession(peer, 2);
                               peer.expect(passThrough(3), "the request, in the new session");
                               peer.write(passThroughOk(3));
                               closeSession(peer, 4);
                           }});
    {
        HartIpClient client(server.endpoint(), quick());
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(client.exchange(command0), reply0);
    }
    EXPECT_EQ(server.finish(), 0);
}

// No server to open a new session with: nothing of the request was sent.
TEST(HartIpClient, AFailedNewSessionSaysTheRequestWasNotSent) {
    ScriptedServer server({[](Peer& peer) { openSession(peer, 1); }});
    HartIpClient client(server.endpoint(), quick());
    EXPECT_EQ(server.finish(), 0);  // the server stops listening too
    std::this_thread::sleep_for(50ms);
    try {
        client.exchange(command0);
        ADD_FAILURE() << "the exchange succeeded";
    } catch (const TransportError& e) {
        EXPECT_THAT(e.what(), HasSubstr("cannot connect to"));
        EXPECT_FALSE(e.requestSent());
    }
}

TEST(HartIpClient, RefusalsAndRepliesOutOfSequenceFail) {
    struct Case {
        const char* name;
        Bytes answer;     // to the pass-through with sequence number 2
        bool keepsSession;  // the next exchange goes on in the same session
        const char* message;
    };
    const Case cases[] = {
        {"error", {1, 3, 3, 5, 0, 2, 0, 8}, true, "answered the pass-through with an error, status 5"},
        {"NAK", {1, 15, 3, 16, 0, 2, 0, 8}, true, "answered the pass-through with a NAK, status 16"},
        {"status", {1, 1, 3, 6, 0, 2, 0, 8}, true, "answered the pass-through with status 6"},
        {"sequence", {1, 1, 3, 0, 0, 7, 0, 15, 0x06, 0x80, 0x00, 0x02, 0x00, 0x00, 0x84}, false,
         "answered the pass-through with sequence number 7 instead of 2"},
        {"message id", {1, 1, 2, 0, 0, 2, 0, 8}, false, "answered the pass-through with message id 2"},
        {"version", {2, 1, 3, 0, 0, 2, 0, 8}, false, "answered the pass-through with HART-IP version 2"},
        {"byte count", {1, 1, 3, 0, 0, 2, 0, 7}, false, "answered the pass-through with a byte count of 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptedServer::Script> scripts = {[&](Peer& peer) {
            openSession(peer, 1);
            peer.expect(passThrough(2), "pass-through");
            peer.write(c.answer);
            if (c.keepsSession) {
                peer.expect(passThrough(3), "pass-through in the same session");
                peer.write(passThroughOk(3));
                closeSession(peer, 4);
            } else {
                peer.expectClosed();
            }
        }};
        if (!c.keepsSession) {
            scripts.push_back([](Peer& peer) {
                openSession(peer, 3);
                peer.expect(passThrough(4), "pass-through in a new session");
                peer.write(passThroughOk(4));
                closeSession(peer, 5);
            });
        }
        ScriptedServer server(std::move(scripts));
        {
            HartIpClient client(server.endpoint(), quick());
            try {
                client.exchange(command0);
                ADD_FAILURE() << "the exchange succeeded";
            } catch (const TransportError& e) {
                EXPECT_THAT(e.what(), HasSubstr(c.message));
            }
            EXPECT_EQ(client.exchange(command0), reply0);
        }
        EXPECT_EQ(server.finish(), 0);
    }
}

TEST(HartIpClient, SessionInitiateAnswers) {
    // A server that adjusts the inactivity time answers with the warning 8: the session is open.
    ScriptedServer adjusted({[](Peer& peer) {
        peer.expect(initiate(1), "session initiate");
        peer.write({1, 1, 0, 8, 0, 1, 0, 13, 1, 0x00, 0x00, 0x75, 0x30});
        peer.expect(passThrough(2), "pass-through");
        peer.write(passThroughOk(2));
        closeSession(peer, 3);
    }});
    {
        HartIpClient client(adjusted.endpoint(), quick());
        EXPECT_EQ(client.exchange(command0), reply0);
    }
    EXPECT_EQ(adjusted.finish(), 0);

    // A server with every session in use refuses; the client closes the connection.
    ScriptedServer busy({[](Peer& peer) {
        peer.expect(initiate(1), "session initiate");
        peer.write({1, 15, 0, 15, 0, 1, 0, 8});
        peer.expectClosed();
    }});
    try {
        HartIpClient client(busy.endpoint(), quick());
        ADD_FAILURE() << "the session was opened";
    } catch (const TransportError& e) {
        EXPECT_THAT(e.what(), HasSubstr("answered the session initiate with a NAK, status 15"));
    }
    EXPECT_EQ(busy.finish(), 0);
}

TEST(HartIpClient, APortWithNothingListeningIsRefusedClearly) {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ::close(probe);  // the port is free again and nothing listens there
    const std::string url = "hart-ip://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    try {
        HartIpClient client(parseHartIpUrl(url));
        ADD_FAILURE() << "connected";
    } catch (const TransportError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot connect to " + url.substr(10) + ": Connection refused");
    }
}

TEST(HartIpUrl, ParsesHostPortCarrierAndSecurity) {
    struct Case {
        const char* url;
        const char* host;
        std::uint16_t port;
        HartIpCarrier carrier;
        const char* pskIdentity;  // nullptr: plaintext
        const char* again;        // the URL as the endpoint writes it
    };
    const Case cases[] = {
        {"hart-ip://127.0.0.1:5094", "127.0.0.1", 5094, HartIpCarrier::Tcp, nullptr, "hart-ip://127.0.0.1:5094"},
        {"hart-ip://localhost:20004", "127.0.0.1", 20004, HartIpCarrier::Tcp, nullptr, "hart-ip://127.0.0.1:20004"},
        {"hart-ip://:1", "127.0.0.1", 1, HartIpCarrier::Tcp, nullptr, "hart-ip://127.0.0.1:1"},
        {"hart-ip://10.1.2.3", "10.1.2.3", 5094, HartIpCarrier::Tcp, nullptr, "hart-ip://10.1.2.3:5094"},
        {"hart-ip://gw-7.plant.example:65535", "gw-7.plant.example", 65535, HartIpCarrier::Tcp, nullptr,
         "hart-ip://gw-7.plant.example:65535"},
        {"hart-ip+udp://10.1.2.3:20004", "10.1.2.3", 20004, HartIpCarrier::Udp, nullptr, "hart-ip+udp://10.1.2.3:20004"},
        {"hart-ips://gw?psk-identity=host1&psk-key-file=/k/host1.key", "gw", 5094, HartIpCarrier::Tcp, "host1",
         "hart-ips://gw:5094?psk-identity=host1&psk-key-file=/k/host1.key"},
        {"hart-ips://gw:7?psk-key-file=k&psk-identity=a", "gw", 7, HartIpCarrier::Tcp, "a",
         "hart-ips://gw:7?psk-identity=a&psk-key-file=k"},
        {"hart-ips://gw?ca=/ca.pem&cert=/c.pem&key=/c.key", "gw", 5094, HartIpCarrier::Tcp, "",
         "hart-ips://gw:5094?ca=/ca.pem&cert=/c.pem&key=/c.key"},
    };
    for (const Case& c : cases) {
        HartIpEndpoint e = parseHartIpUrl(c.url);
        EXPECT_EQ(e.host, c.host) << c.url;
        EXPECT_EQ(e.port, c.port) << c.url;
        EXPECT_EQ(e.carrier, c.carrier) << c.url;
        EXPECT_EQ(e.security.has_value(), c.pskIdentity != nullptr) << c.url;
        if (e.security) {
            EXPECT_EQ(e.security->pskIdentity, c.pskIdentity) << c.url;
        }
        EXPECT_EQ(e.url(), c.again) << c.url;
    }
}

TEST(HartIpUrl, RefusesMalformedAddresses) {
    struct Case {
        const char* url;
        const char* why;
    };
    const Case cases[] = {
        {"", "it does not start with a HART-IP scheme"},
        {"127.0.0.1:5094", "it does not start with a HART-IP scheme"},
        {"HART-IP://127.0.0.1:5094", "it does not start with a HART-IP scheme"},
        {"hart-ipx://127.0.0.1:5094", "it does not start with a HART-IP scheme"},
        {"hart-ip://127.0.0.1:", "the port must be"},
        {"hart-ip://127.0.0.1:0", "the port must be"},
        {"hart-ip://127.0.0.1:65536", "the port must be"},
        {"hart-ip://127.0.0.1:+80", "the port must be"},
        {"hart-ip://127.0.0.1:50x", "the port must be"},
        {"hart-ip://127.0.0.1:5094/device", "the port must be"},
        {"hart-ip://[::1]:5094", "the host must be a name or a numeric IPv4 address"},
        {"hart-ip://user@127.0.0.1:5094", "the host must be a name or a numeric IPv4 address"},
        {"hart-ip://gw?psk-identity=a", "hart-ip:// takes no option \"psk-identity\""},
        {"hart-ips://gw?colour=red", "hart-ips:// takes no option \"colour\""},
        {"hart-ips://gw", "a secure session needs psk-identity and psk-key-file, or ca"},
        {"hart-ips://gw?psk-identity=a", "psk-identity and psk-key-file go together"},
        {"hart-ips://gw?psk-identity=&psk-key-file=k", "the option \"psk-identity\" needs a value"},
        {"hart-ips://gw?psk-identity=a&psk-key-file=k&ca=c", "a secure session needs psk-identity and psk-key-file, or ca"},
        {"hart-ips://gw?cert=c&key=k", "certificates need ca, and cert and key together"},
        {"hart-ips://gw?ca=c&cert=c", "certificates need ca, and cert and key together"},
        {"hart-ips+udp://gw?psk-identity=a&psk-key-file=k", "DTLS (hart-ips+udp://) is not offered yet"},
    };
    for (const Case& c : cases) {
        try {
            parseHartIpUrl(c.url);
            ADD_FAILURE() << c.url << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_THAT(e.what(), HasSubstr(std::string("bad device address \"") + c.url + "\": " + c.why)) << c.url;
        }
    }
}

}  // namespace
