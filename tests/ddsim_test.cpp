// The simulated device as a HART-IP client meets it: the real ddsim binary on a free port, raw
// bytes over a socket, and replies compared with bytes worked out by hand from the HART layouts.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int replyTimeoutMs = 5000;
// How long a test waits to be sure that no reply comes.
constexpr int silenceMs = 400;

// ddsim started with `args` (and --port 0); stopped with SIGTERM when the test ends.
class Simulator {
public:
    explicit Simulator(std::vector<std::string> args = {}) {
        args.insert(args.begin(), {QBX_DDSIM_PATH, "--port", "0"});
        start(args);
        std::string line = readLine();
        const std::string prefix = "ddsim listening on 127.0.0.1:";
        if (line.rfind(prefix, 0) == 0) port_ = std::stoi(line.substr(prefix.size()));
    }
    ~Simulator() {
        if (pid_ > 0) stop(SIGTERM);
        if (out_ >= 0) ::close(out_);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    int port() const { return port_; }

    // Sends `signal` and waits; the exit code, or -1 when the process ended by the signal.
    int stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs ddsim with `args` to its end; its exit code and stdout + stderr.
    static std::pair<int, std::string> runToEnd(const std::vector<std::string>& args) {
        Simulator sim(Unstarted{});
        std::vector<std::string> all = {QBX_DDSIM_PATH};
        all.insert(all.end(), args.begin(), args.end());
        sim.start(all);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::read(sim.out_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        int status = 0;
        ::waitpid(sim.pid_, &status, 0);
        sim.pid_ = -1;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
    }

    // ddsim on a free port with at most `files` open file descriptors.
    static std::unique_ptr<Simulator> withFileLimit(int files) {
        std::unique_ptr<Simulator> sim(new Simulator(Unstarted{}));
        sim->start({"/bin/sh", "-c", "ulimit -n " + std::to_string(files) + " && exec " QBX_DDSIM_PATH " --port 0"});
        std::string line = sim->readLine();
        const std::string prefix = "ddsim listening on 127.0.0.1:";
        if (line.rfind(prefix, 0) == 0) sim->port_ = std::stoi(line.substr(prefix.size()));
        return sim;
    }

    // The processor time ddsim has used so far, in clock ticks.
    long cpuTicks() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));  // from field 3, the state
        std::string skip;
        for (int field = 3; field < 14; ++field) fields >> skip;
        long user = 0, system = 0;
        fields >> user >> system;
        return user + system;
    }

private:
    struct Unstarted {};
    explicit Simulator(Unstarted) {}

    void start(std::vector<std::string> args) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out_ = pipeFds[0];
        ASSERT_EQ(rc, 0) << "cannot start ddsim";
    }

    std::string readLine() {
        std::string line;
        char c = 0;
        while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
};

// One TCP connection to the simulator.
class Client {
public:
    explicit Client(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<std::uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }

    void send(const Bytes& bytes) { ASSERT_TRUE(trySend(bytes)); }
    bool trySend(const Bytes& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    // One whole HART-IP message, or nullopt when none comes within `timeoutMs` or the server closed.
    std::optional<Bytes> receive(int timeoutMs = replyTimeoutMs) {
        Bytes message;
        if (!read(message, 8, timeoutMs)) return std::nullopt;
        std::size_t size = message[6] << 8 | message[7];
        if (size > 8 && !read(message, size - 8, timeoutMs)) return std::nullopt;
        return message;
    }

    // Whether the server closes the connection within `timeoutMs`, without sending anything.
    bool closedByServer(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return false;
        char c = 0;
        return ::recv(fd_, &c, 1, 0) == 0;
    }

private:
    bool read(Bytes& into, std::size_t size, int timeoutMs) {
        std::size_t start = into.size();
        into.resize(start + size);
        for (std::size_t got = 0; got < size;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) != 1) return false;
            ssize_t n = ::recv(fd_, into.data() + start + got, size - got, 0);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
};

// HART-IP version 1 header: version, message type, message id, status, sequence number, byte count.
Bytes header(std::uint8_t type, std::uint8_t id, std::uint8_t status, std::uint16_t sequence, std::size_t bodySize) {
    std::size_t count = 8 + bodySize;
    return {1, type, id, status, std::uint8_t(sequence >> 8), std::uint8_t(sequence), std::uint8_t(count >> 8),
            std::uint8_t(count)};
}

Bytes withHeader(Bytes head, const Bytes& body) {
    head.insert(head.end(), body.begin(), body.end());
    return head;
}

// A client with a session: master type 1, inactivity close time 30 s.
// Session initiate: primary master, 30 s inactivity close time.
const Bytes initiateSession = {1, 0, 0, 0, 0, 0, 0, 13, 1, 0x00, 0x00, 0x75, 0x30};

class Session : public Client {
public:
    explicit Session(int port) : Client(port) {
        send(initiateSession);
        initiated_ = receive().has_value();
    }
    bool initiated() const { return initiated_; }

    // Sends `frame` as a pass-through request; returns the reply frame, checking the HART-IP header
    // of the reply on the way, or nullopt when no reply comes within `timeoutMs`.
    std::optional<Bytes> exchange(const Bytes& frame, int timeoutMs = replyTimeoutMs) {
        ++sequence_;
        send(withHeader(header(0, 3, 0, sequence_, frame.size()), frame));
        std::optional<Bytes> reply = receive(timeoutMs);
        if (!reply) return std::nullopt;
        Bytes head(reply->begin(), reply->begin() + 8);
        EXPECT_EQ(head, header(1, 3, 0, sequence_, reply->size() - 8));
        return Bytes(reply->begin() + 8, reply->end());
    }

private:
    bool initiated_ = false;
    std::uint16_t sequence_ = 0x100;
};

// Frames of the factory device: polling address 0; long address 0x91 (master bit + manufacturer 17),
// device type 12, device id 01 E2 40.
const Bytes command0Short = {0x02, 0x80, 0x00, 0x00, 0x82};
const Bytes command0Reply = {0x06, 0x80, 0x00, 0x0E, 0x00, 0x00,
                             0xFE, 0x11, 0x0C, 0x05, 0x05, 0x02, 0x03, 0x08, 0x00, 0x01, 0xE2, 0x40, 0xC1};
const Bytes command1 = {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x01, 0x00, 0xBD};
const Bytes command2 = {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x02, 0x00, 0xBE};

struct Exchange {
    const char* what;
    Bytes request;
    std::optional<Bytes> reply;  // nullopt: the device stays silent
};

void expectExchanges(Session& session, const std::vector<Exchange>& exchanges) {
    for (const Exchange& e : exchanges) {
        SCOPED_TRACE(e.what);
        std::optional<Bytes> reply = session.exchange(e.request, e.reply ? replyTimeoutMs : silenceMs);
        EXPECT_EQ(reply, e.reply);
    }
}

TEST(DdsimSession, InitiateKeepAliveAndCloseAreAnsweredWithTheirSequenceNumbers) {
    Simulator sim;
    Client client(sim.port());
    ASSERT_TRUE(client.connected());
    // Session initiate: master type 1 (primary), inactivity close time 30000 ms; the body comes back.
    client.send({0x01, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x0D, 0x01, 0x00, 0x00, 0x75, 0x30});
    EXPECT_EQ(client.receive(), (Bytes{0x01, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x0D, 0x01, 0x00, 0x00, 0x75, 0x30}));
    client.send({0x01, 0x00, 0x02, 0x00, 0x00, 0x08, 0x00, 0x08});  // keep alive
    EXPECT_EQ(client.receive(), (Bytes{0x01, 0x01, 0x02, 0x00, 0x00, 0x08, 0x00, 0x08}));
    // A pass-through of command 0 (short frame) with sequence number 0x1234.
    client.send({0x01, 0x00, 0x03, 0x00, 0x12, 0x34, 0x00, 0x0D, 0x02, 0x80, 0x00, 0x00, 0x82});
    EXPECT_EQ(client.receive(), withHeader({0x01, 0x01, 0x03, 0x00, 0x12, 0x34, 0x00, 0x1B}, command0Reply));
    client.send({0x01, 0x00, 0x01, 0x00, 0x00, 0x09, 0x00, 0x08});  // session close
    EXPECT_EQ(client.receive(), (Bytes{0x01, 0x01, 0x01, 0x00, 0x00, 0x09, 0x00, 0x08}));
    EXPECT_TRUE(client.closedByServer(replyTimeoutMs));
}

TEST(DdsimSession, RequestsOutsideASessionAreRefused) {
    Simulator sim;
    Client client(sim.port());
    // Pass-through before any session initiate: NAK (15) with status 16, access restricted.
    client.send({0x01, 0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x0D, 0x02, 0x80, 0x00, 0x00, 0x82});
    EXPECT_EQ(client.receive(), (Bytes{0x01, 0x0F, 0x03, 0x10, 0x00, 0x01, 0x00, 0x08}));
    // A session initiate without its inactivity time: status 5, too few data bytes; still no session.
    client.send({0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x09, 0x01});
    EXPECT_EQ(client.receive(), (Bytes{0x01, 0x01, 0x00, 0x05, 0x00, 0x02, 0x00, 0x08}));
    client.send({0x01, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00, 0x08});
    EXPECT_EQ(client.receive(), (Bytes{0x01, 0x0F, 0x02, 0x10, 0x00, 0x03, 0x00, 0x08}));
    // An unknown message id within a session: NAK with status 2, invalid selection.
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    session.send({0x01, 0x00, 0x09, 0x00, 0x00, 0x04, 0x00, 0x08});
    EXPECT_EQ(session.receive(), (Bytes{0x01, 0x0F, 0x09, 0x02, 0x00, 0x04, 0x00, 0x08}));
}

// A client probing for a newer HART-IP version gets a version-1 error answer, status 14 (version not
// supported), and may go on with version 1 on the same connection.
TEST(DdsimSession, ANewerVersionIsAnsweredInVersion1AndTheConnectionKept) {
    Simulator sim;
    Client client(sim.port());
    client.send({0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0D, 0x01, 0x00, 0x00, 0x75, 0x30});
    EXPECT_EQ(client.receive(), (Bytes{0x01, 0x03, 0x00, 0x0E, 0x00, 0x01, 0x00, 0x08}));
    client.send({0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x0D, 0x01, 0x00, 0x00, 0x75, 0x30});
    EXPECT_EQ(client.receive(), (Bytes{0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x0D, 0x01, 0x00, 0x00, 0x75, 0x30}));
    client.send({0x01, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x0D, 0x02, 0x80, 0x00, 0x00, 0x82});
    EXPECT_EQ(client.receive(), withHeader({0x01, 0x01, 0x03, 0x00, 0x00, 0x03, 0x00, 0x1B}, command0Reply));
}

TEST(DdsimSession, AnIdleSessionIsClosedAfterItsInactivityTime) {
    Simulator sim;
    Client client(sim.port());
    client.send({0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0D, 0x01, 0x00, 0x00, 0x00, 0xC8});  // 200 ms
    ASSERT_TRUE(client.receive());
    EXPECT_TRUE(client.closedByServer(replyTimeoutMs));
}

// A client that asks for no inactivity time (0) or more than the longest gets the longest, with
// status 8 (set to nearest) and the time in the reply, and its idle session is closed all the same.
TEST(DdsimSession, AnInactivityTimeOfNoneOrBeyondTheLongestIsSetToTheLongest) {
    Simulator sim({"--max-idle", "300"});
    for (std::uint32_t asked : {0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(asked);
        Client client(sim.port());
        client.send({0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0D, 0x01, std::uint8_t(asked >> 24),
                     std::uint8_t(asked >> 16), std::uint8_t(asked >> 8), std::uint8_t(asked)});
        EXPECT_EQ(client.receive(),
                  (Bytes{0x01, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x0D, 0x01, 0x00, 0x00, 0x01, 0x2C}));
        EXPECT_TRUE(client.closedByServer(replyTimeoutMs));
    }
}

// Beyond --max-sessions, a new connection closes the session whose client was silent longest; the
// others go on.
TEST(DdsimSession, BeyondTheSessionCapTheSessionIdleLongestIsClosed) {
    Simulator sim({"--max-sessions", "2"});
    Session older(sim.port()), newer(sim.port());
    ASSERT_TRUE(older.initiated());
    ASSERT_TRUE(newer.initiated());
    ASSERT_EQ(older.exchange(command0Short), command0Reply);  // now `newer` has been silent longest
    Session third(sim.port());
    ASSERT_TRUE(third.initiated());
    EXPECT_TRUE(newer.closedByServer(replyTimeoutMs));
    EXPECT_EQ(older.exchange(command0Short), command0Reply);
    EXPECT_EQ(third.exchange(command0Short), command0Reply);
}

TEST(DdsimSession, SeveralSessionsAreServedAtOnce) {
    Simulator sim;
    Session first(sim.port()), second(sim.port());
    ASSERT_TRUE(first.initiated());
    ASSERT_TRUE(second.initiated());
    EXPECT_EQ(second.exchange(command0Short), command0Reply);
    EXPECT_EQ(first.exchange(command0Short), command0Reply);
}

// Connections beyond its file descriptors wait in the backlog, without ddsim spinning on them,
// and are served once sessions end.
TEST(DdsimSession, ConnectionsBeyondTheFileLimitWaitWithoutBusyLooping) {
    std::unique_ptr<Simulator> sim = Simulator::withFileLimit(16);
    ASSERT_NE(sim->port(), 0) << "ddsim did not start with 16 file descriptors";
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 24; ++i) clients.push_back(std::make_unique<Client>(sim->port()));
    ::usleep(200'000);  // ddsim has taken what it can
    const long before = sim->cpuTicks();
    ::usleep(1'000'000);
    const long ticks = sim->cpuTicks() - before;
    EXPECT_LT(ticks, sysconf(_SC_CLK_TCK) / 5) << "ddsim used " << ticks << " clock ticks in one second while waiting";
    clients.clear();
    // ddsim drains the backlog of the connections that ended first; then a new session is served.
    bool initiated = false;
    for (int attempt = 0; attempt < 50 && !initiated; ++attempt) {
        Client probe(sim->port());
        initiated = probe.trySend(initiateSession) && probe.receive().has_value();
        if (!initiated) ::usleep(100'000);
    }
    ASSERT_TRUE(initiated) << "no session was initiated within 5 s after the connections ended";
    Session session(sim->port());
    EXPECT_TRUE(session.initiated());
    EXPECT_EQ(session.exchange(command0Short), command0Reply);
}

TEST(DdsimFrames, RepliesFromTheFactoryState) {
    Simulator sim;
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    expectExchanges(
        session,
        {
            {"command 0, short frame", command0Short, command0Reply},
            {"command 0 at polling address 1", {0x02, 0x81, 0x00, 0x00, 0x83}, std::nullopt},
            {"command 1 as a short frame", {0x02, 0x80, 0x01, 0x00, 0x83}, std::nullopt},
            // Tag "LT-101" (6 bytes packed), descriptor "RADAR LEVEL" (12 bytes packed), 1 June 2024.
            {"command 13",
             {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x0D, 0x00, 0xB1},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x0D, 0x17, 0x00, 0x00, 0x31, 0x4B, 0x71, 0xC3, 0x18, 0x20,
                   0x48, 0x11, 0x01, 0x4A, 0x03, 0x05, 0x58, 0x53, 0x20, 0x82, 0x08, 0x20, 0x01, 0x06, 0x7C, 0xBC}},
            // PV unit 45 (m), PV 2.75.
            {"command 1", command1,
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x01, 0x07, 0x00, 0x00, 0x2D, 0x40, 0x30, 0x00, 0x00, 0xE3}},
            {"command 1 to another device id", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x41, 0x01, 0x00, 0xBC}, std::nullopt},
            {"command 1 with a bad checksum", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x01, 0x00, 0x42}, std::nullopt},
            // Broadcast address with the device's tag: the identity; with another tag: silence.
            {"command 11, own tag",
             {0x82, 0x80, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x06, 0x31, 0x4B, 0x71, 0xC3, 0x18, 0x20, 0xFF},
             Bytes{0x86, 0x80, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x0E, 0x00, 0x00, 0xFE, 0x11, 0x0C, 0x05, 0x05, 0x02,
                   0x03, 0x08, 0x00, 0x01, 0xE2, 0x40, 0x4A}},
            {"command 11, another tag",
             {0x82, 0x80, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x06, 0x31, 0x4B, 0x71, 0xC3, 0x28, 0x20, 0xCF},
             std::nullopt},
            {"command 142, format-table index 5: format 2",
             {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x8E, 0x01, 0x05, 0x36},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x8E, 0x04, 0x00, 0x00, 0x05, 0x02, 0x35}},
            {"command 99 is not implemented: code 64",
             {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x63, 0x00, 0xDF},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x63, 0x02, 0x40, 0x00, 0x99}},
        });
}

// A long frame to the factory device, checksum appended.
Bytes longFrame(std::uint8_t command, const Bytes& data) {
    Bytes frame = {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, command, std::uint8_t(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    for (std::uint8_t b : frame) sum ^= b;
    frame.push_back(sum);
    return frame;
}

// Every command answers with code 0 and as many data bytes as its reply items take; command 144
// answers at exactly the 48 matrix positions, with the size of the value's type there.
TEST(DdsimFrames, EveryCommandAndMatrixPositionAnswersWithItsLayout) {
    Simulator sim({"--restart-time", "0"});  // command 42 restarts it at once
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    struct Case {
        std::uint8_t command;
        Bytes request;
        std::size_t replySize;
    };
    const Bytes float4mA = {0x40, 0x80, 0x00, 0x00}, float0 = {0, 0, 0, 0};
    for (const Case& c : std::vector<Case>{
             {0, {}, 12},
             {1, {}, 5},
             {2, {}, 8},
             {3, {}, 9},
             {6, {0}, 1},
             {12, {}, 24},
             {13, {}, 21},
             {14, {}, 16},
             {15, {}, 17},
             {16, {}, 3},
             {17, Bytes(24, 0x82), 24},
             {18, Bytes(21, 0x01), 21},
             {19, {0, 0, 7}, 3},
             {34, float0, 4},
             {38, {}, 0},
             {40, float4mA, 4},
             {40, float0, 4},
             {42, {}, 0},
             {44, {44}, 1},
             {48, {}, 6},
             {59, {7}, 1},
             {108, {3}, 1},
             {109, {0}, 1},  // burst mode off: no publish messages among the replies
             {142, {6}, 2},
         }) {
        SCOPED_TRACE(int(c.command));
        std::optional<Bytes> reply = session.exchange(longFrame(c.command, c.request));
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[8], 0) << "response code";
        EXPECT_EQ((*reply)[7], c.replySize + 2) << "byte count";
    }
    // Index and value size of every matrix position: floats 4, enumerations and 1-byte integers 1,
    // 2-byte integers 2, the tag 6 (8 characters packed).
    const std::map<int, std::size_t> matrix = {
        {0, 4},   {1, 4},   {2, 4},   {3, 1},   {4, 4},   {5, 4},   {6, 4},   {7, 1},   {8, 4},   {9, 4},
        {32, 1},  {33, 1},  {34, 4},  {35, 4},  {37, 4},  {48, 1},  {49, 4},  {50, 1},  {51, 4},  {52, 1},
        {53, 4},  {54, 4},  {112, 2}, {113, 4}, {114, 4}, {115, 1}, {116, 1}, {117, 4}, {118, 4}, {119, 4},
        {120, 4}, {121, 2}, {129, 1}, {130, 1}, {131, 2}, {133, 1}, {134, 1}, {144, 2}, {145, 2}, {147, 2},
        {148, 1}, {149, 2}, {150, 1}, {151, 4}, {152, 4}, {153, 2}, {160, 6}, {163, 1},
    };
    ASSERT_EQ(matrix.size(), 48u);
    for (int index = 0; index < 256; ++index) {
        SCOPED_TRACE(index);
        std::optional<Bytes> reply = session.exchange(longFrame(144, {std::uint8_t(index)}));
        ASSERT_TRUE(reply);
        auto position = matrix.find(index);
        if (position == matrix.end()) {
            EXPECT_EQ((*reply)[8], 2) << "response code";
        } else {
            EXPECT_EQ((*reply)[8], 0) << "response code";
            EXPECT_EQ((*reply)[7], 2 + 1 + 1 + position->second) << "byte count";
            EXPECT_EQ((*reply)[10], index);
        }
    }
}

// Command 42: the reply, then silence while the device restarts, then a reply that reports the
// cold start (device status 0x20), once.
TEST(DdsimCommissioning, AMasterResetSilencesTheDeviceThenReportsAColdStartOnce) {
    Simulator sim({"--restart-time", "800"});
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    std::optional<Bytes> reset = session.exchange(longFrame(42, {}));
    ASSERT_TRUE(reset);
    EXPECT_EQ((*reset)[8], 0);
    EXPECT_EQ((*reset)[9], 0x00);
    EXPECT_FALSE(session.exchange(command0Short, silenceMs)) << "answered while restarting";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    std::optional<Bytes> back = session.exchange(command0Short);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[5], 0x20) << "cold start";
    EXPECT_EQ(session.exchange(command0Short), command0Reply);
}

// At a polling address other than 0 the loop current stays at 4 mA with the fixed-output bit, and
// command 40 is refused (11, multidrop); back at 0 the measured current returns.
TEST(DdsimCommissioning, ANonZeroPollingAddressFixesTheLoopCurrentAt4mA) {
    Simulator sim;
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    const Bytes current4 = {0x40, 0x80, 0x00, 0x00}, current12 = {0x41, 0x40, 0x00, 0x00};
    auto loopCurrent = [&](std::uint8_t& status) {
        std::optional<Bytes> reply = session.exchange(command2);
        EXPECT_TRUE(reply);
        if (!reply) return Bytes{};
        status = (*reply)[9];
        return Bytes(reply->begin() + 10, reply->begin() + 14);
    };
    std::uint8_t status = 0;
    ASSERT_TRUE(session.exchange(longFrame(6, {3})));
    EXPECT_EQ(loopCurrent(status), current4);
    EXPECT_EQ(status & 0x08, 0x08);
    std::optional<Bytes> fixed = session.exchange(longFrame(40, current12));
    ASSERT_TRUE(fixed);
    EXPECT_EQ((*fixed)[8], 11);
    EXPECT_FALSE(session.exchange(command0Short, silenceMs)) << "answered at address 0";
    EXPECT_TRUE(session.exchange({0x02, 0x83, 0x00, 0x00, 0x81})) << "no answer at address 3";
    ASSERT_TRUE(session.exchange(longFrame(6, {0})));
    EXPECT_EQ(loopCurrent(status), current12);
    EXPECT_EQ(status & 0x08, 0);
}

// Burst mode switched on with commands 108 and 109: the device publishes its burst frame to the
// session (message type 2, id 3) between requests until it is switched off.
TEST(DdsimCommissioning, BurstModeIsPublishedOverHartIp) {
    Simulator sim({"--burst-period", "50"});
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    ASSERT_TRUE(session.exchange(longFrame(108, {1})));
    ASSERT_TRUE(session.exchange(longFrame(109, {1})));
    for (int i = 0; i < 3; ++i) {
        std::optional<Bytes> published = session.receive(1000);
        ASSERT_TRUE(published);
        EXPECT_EQ((*published)[1], 2) << "message type";
        EXPECT_EQ((*published)[2], 3) << "message id";
        EXPECT_EQ((*published)[8], 0x81) << "burst frame delimiter";
        EXPECT_EQ((*published)[8 + 6], 1) << "command";
    }
    // Switched off: whatever was published before the reply, nothing after it.
    const Bytes off = longFrame(109, {0});
    session.send(withHeader(header(0, 3, 0, 0x7000, off.size()), off));
    for (;;) {
        std::optional<Bytes> message = session.receive(1000);
        ASSERT_TRUE(message);
        if ((*message)[1] == 1) break;
    }
    EXPECT_FALSE(session.receive(300));
}

// Requests the device refuses: the response code, no data, and the state stays as it was (the
// configuration-changed bit stays clear).
TEST(DdsimFrames, RefusedRequestsGetTheirResponseCodes) {
    Simulator sim;
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    expectExchanges(
        session,
        {
            {"144 without index: 5", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x90, 0x00, 0x2C},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x90, 0x02, 0x05, 0x00, 0x2F}},
            {"145 at 113 with half a float: 5",
             {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x91, 0x04, 0x71, 0x2C, 0x3F, 0xC0, 0x8B},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x91, 0x02, 0x05, 0x00, 0x2E}},
            {"34 without damping: 5", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x22, 0x00, 0x9E},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x22, 0x02, 0x05, 0x00, 0x9D}},
            {"144 at 36, no matrix position: 2", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x90, 0x01, 0x24, 0x09},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x90, 0x02, 0x02, 0x00, 0x28}},
            {"145 at 161, no matrix position: 2",
             {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x91, 0x06, 0xA1, 0xFB, 0x3F, 0x80, 0x00, 0x00, 0xCE},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x91, 0x02, 0x02, 0x00, 0x29}},
            {"142 at 1, no format-table index: 2", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x8E, 0x01, 0x01, 0x32},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x8E, 0x02, 0x02, 0x00, 0x36}},
            {"145 z_distance 20000 m, above 19999: 3",
             {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x91, 0x06, 0x71, 0x2D, 0x46, 0x9C, 0x40, 0x00, 0xED},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x91, 0x02, 0x03, 0x00, 0x28}},
            {"145 z_distance in unit 43 (m3), not a distance unit: 9",
             {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x91, 0x06, 0x71, 0x2B, 0x3F, 0x80, 0x00, 0x00, 0xCE},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x91, 0x02, 0x09, 0x00, 0x22}},
            {"34 damping -1 s: 4", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x22, 0x04, 0xBF, 0x80, 0x00, 0x00, 0xA5},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x22, 0x02, 0x04, 0x00, 0x9C}},
            {"6 polling address 16: 2", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x06, 0x01, 0x10, 0xAB},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x06, 0x02, 0x02, 0x00, 0xBE}},
            {"144 at 113 still reads the factory value: unit 45, 0.25",
             {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x90, 0x01, 0x71, 0x5C},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x90, 0x08, 0x00, 0x00, 0x71,
                   0x2D, 0x3E, 0x80, 0x00, 0x00, 0xC2}},
        });
}

// Values no range check compares: NaN and the infinities are out of range (NaN as too high), also
// for a float without limits; impossible dates are refused, 29 February of a leap year is not.
TEST(DdsimFrames, NonFiniteFloatsAndImpossibleDatesAreRefused) {
    Simulator sim;
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    // Command 15's data (its damping among them), without the status that the date writes change.
    auto settings = [&] {
        std::optional<Bytes> reply = session.exchange(longFrame(15, {}));
        return reply && reply->size() > 11 ? Bytes(reply->begin() + 10, reply->end() - 1) : Bytes{};
    };
    const Bytes settingsBefore = settings();
    ASSERT_FALSE(settingsBefore.empty());
    const Bytes nan = {0x7F, 0xC0, 0x00, 0x00}, infinity = {0x7F, 0x80, 0x00, 0x00},
                minusInfinity = {0xFF, 0x80, 0x00, 0x00}, negativeNan = {0xFF, 0xC0, 0x00, 0x01};
    // Command 18: tag (6 bytes), descriptor (12), date (day, month, year - 1900).
    auto command18 = [](std::uint8_t day, std::uint8_t month, std::uint8_t year) {
        Bytes data(21, 0x82);
        data[18] = day;
        data[19] = month;
        data[20] = year;
        return data;
    };
    struct Case {
        const char* what;
        std::uint8_t command;
        Bytes request;
        std::uint8_t code;
    };
    for (const Case& c : std::vector<Case>{
             {"34 damping NaN", 34, nan, 3},
             {"34 damping -NaN", 34, negativeNan, 3},
             {"34 damping +inf", 34, infinity, 3},
             {"34 damping -inf", 34, minusInfinity, 4},
             {"40 loop current NaN", 40, nan, 3},
             {"40 loop current -inf", 40, minusInfinity, 4},
             {"18 date 31.04.2000", 18, command18(31, 4, 100), 2},
             {"18 date 29.02.2001", 18, command18(29, 2, 101), 2},
             {"18 date 29.02.1900", 18, command18(29, 2, 0), 2},
             {"18 date 00.01.1990", 18, command18(0, 1, 90), 2},
             {"18 date 01.13.1990", 18, command18(1, 13, 90), 2},
             {"18 date 29.02.2000", 18, command18(29, 2, 100), 0},
             {"18 date 31.12.2155", 18, command18(31, 12, 255), 0},
         }) {
        SCOPED_TRACE(c.what);
        std::optional<Bytes> reply = session.exchange(longFrame(c.command, c.request));
        ASSERT_TRUE(reply);
        ASSERT_GT(reply->size(), 8u);
        EXPECT_EQ((*reply)[8], c.code) << "response code";
    }
    EXPECT_EQ(settings(), settingsBefore) << "a refused float was stored";
}

// Writes store what they carry and set the configuration-changed bit (0x40); reads through another
// command see the same variable; command 38 clears the bit.
TEST(DdsimFrames, WritesAreReadBackAndCommand38ClearsConfigurationChanged) {
    Simulator sim;
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    expectExchanges(
        session,
        {
            {"145 z_distance (113) = 1.5 ft (44)",
             {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x91, 0x06, 0x71, 0x2C, 0x3F, 0xC0, 0x00, 0x00, 0x89},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x91, 0x08, 0x00, 0x40, 0x71,
                   0x2C, 0x3F, 0xC0, 0x00, 0x00, 0xC3}},
            {"144 at 113", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x90, 0x01, 0x71, 0x5C},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x90, 0x08, 0x00, 0x40, 0x71,
                   0x2C, 0x3F, 0xC0, 0x00, 0x00, 0xC2}},
            // Tag "LT-7", descriptor "SILO 3", 24 December 2026.
            {"18 tag, descriptor, date",
             {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x12, 0x15, 0x31, 0x4B, 0x77, 0x82, 0x08, 0x20, 0x4C, 0x93,
              0x0F, 0x83, 0x38, 0x20, 0x82, 0x08, 0x20, 0x82, 0x08, 0x20, 0x18, 0x0C, 0x7E, 0x3D},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x12, 0x17, 0x00, 0x40, 0x31, 0x4B, 0x77, 0x82, 0x08, 0x20,
                   0x4C, 0x93, 0x0F, 0x83, 0x38, 0x20, 0x82, 0x08, 0x20, 0x82, 0x08, 0x20, 0x18, 0x0C, 0x7E, 0x7B}},
            {"144 at 160, the tag, unit 251", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x90, 0x01, 0xA0, 0x8D},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x90, 0x0A, 0x00, 0x40, 0xA0, 0xFB, 0x31, 0x4B, 0x77, 0x82,
                   0x08, 0x20, 0x9E}},
            {"38", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x26, 0x00, 0x9A},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x26, 0x02, 0x00, 0x00, 0x9C}},
        });
}

// --code 1=6 answers command 1 with the error 6 and no data; --code 34=8 lets the write happen and
// answers with the warning 8 and the data; --status 0x10 shows in every reply.
TEST(DdsimFaults, ForcedCodesAndStatusBits) {
    Simulator sim({"--code", "1=6", "--code", "34=8", "--status", "0x10"});
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    expectExchanges(
        session,
        {
            {"1: forced 6", command1, Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x01, 0x02, 0x06, 0x10, 0xAD}},
            {"34 damping 2 s: forced 8",
             {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x22, 0x04, 0x40, 0x00, 0x00, 0x00, 0xDA},
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x22, 0x06, 0x08, 0x50, 0x40, 0x00, 0x00, 0x00, 0x84}},
            // Loop current 12 mA, 50 %.
            {"2: not forced", command2,
             Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x02, 0x0A, 0x00, 0x50, 0x41, 0x40, 0x00, 0x00, 0x42, 0x48,
                   0x00, 0x00, 0xEB}},
        });
}

// Command 48's bytes as given (the rest zero), with "more status available" in the device status.
TEST(DdsimFaults, Command48BytesAsGiven) {
    Simulator sim({"--status48", "0x01,0,0x80"});
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    expectExchanges(session, {{"48", {0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x30, 0x00, 0x8C},
                               Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x30, 0x08, 0x00, 0x10, 0x01, 0x00, 0x80,
                                     0x00, 0x00, 0x00, 0x11}}});
}

TEST(DdsimFaults, DroppedRepliesLeaveTheClientWaitingAndTheSessionUsable) {
    {
        Simulator sim({"--drop", "1"});
        Session session(sim.port());
        ASSERT_TRUE(session.initiated());
        EXPECT_EQ(session.exchange(command1, silenceMs), std::nullopt);
        EXPECT_EQ(session.exchange(command0Short), command0Reply);
    }
    {
        Simulator sim({"--drop-every", "2"});
        Session session(sim.port());
        ASSERT_TRUE(session.initiated());
        EXPECT_EQ(session.exchange(command0Short), command0Reply);
        EXPECT_EQ(session.exchange(command0Short, silenceMs), std::nullopt);
        EXPECT_EQ(session.exchange(command0Short), command0Reply);
    }
}

TEST(DdsimFaults, DelayedRepliesComeLate) {
    Simulator sim({"--delay", "1500"});
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    session.send(withHeader(header(0, 3, 0, 7, command0Short.size()), command0Short));
    EXPECT_EQ(session.receive(silenceMs), std::nullopt);
    EXPECT_EQ(session.receive(), withHeader(header(1, 3, 0, 7, command0Reply.size()), command0Reply));
}

// With --line 1200 a reply waits for what its exchange takes on a 1200-baud loop: command 0's
// request (5 preambles and 5 bytes) and reply (5 preambles and 19 bytes) at 11 bits a character,
// and the device's turnaround of 20 ms.
TEST(DdsimFaults, RepliesTakeTheirTimeOnTheLoop) {
    Simulator sim({"--line", "1200"});
    Session session(sim.port());
    ASSERT_TRUE(session.initiated());
    const int lineMs = ((5 + 5) + (5 + 19)) * 11 * 1000 / 1200 + 20;
    session.send(withHeader(header(0, 3, 0, 7, command0Short.size()), command0Short));
    EXPECT_EQ(session.receive(lineMs - 30), std::nullopt);
    EXPECT_EQ(session.receive(), withHeader(header(1, 3, 0, 7, command0Reply.size()), command0Reply));
}

TEST(DdsimProcess, SigintAndSigtermEndItCleanlyWithSessionsOpen) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Simulator sim;
        Session session(sim.port());
        ASSERT_TRUE(session.initiated());
        EXPECT_EQ(sim.stop(signal), 0);
        EXPECT_TRUE(session.closedByServer(replyTimeoutMs));
    }
}

TEST(DdsimProcess, CommandLine) {
    auto [helpCode, help] = Simulator::runToEnd({"--help"});
    EXPECT_EQ(helpCode, 0);
    EXPECT_NE(help.find("--drop-every N"), std::string::npos) << help;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{"--port", "65536"}, "ddsim: --port needs a whole number from 0 to 65535\n"},
             {{"--code", "1"}, "ddsim: --code needs COMMAND=CODE\n"},
             {{"--status", "0x100"}, "ddsim: --status needs a whole number from 0 to 255\n"},
             {{"--drop-every", "0"}, "ddsim: --drop-every needs a number from 1\n"},
             {{"--max-sessions", "0"}, "ddsim: --max-sessions needs a number from 1\n"},
             {{"--max-idle", "0"}, "ddsim: --max-idle needs a number from 1\n"},
             {{"--status48", "1,2,3,4,5,6,7"}, "ddsim: --status48 takes at most 6 bytes\n"},
             {{"--status48", "1,,2"}, "ddsim: --status48 needs a whole number from 0 to 255\n"},
             {{"--diagnostic", "65536"}, "ddsim: --diagnostic needs a whole number from 0 to 65535\n"},
             {{"--fill-rate", "fast"}, "ddsim: --fill-rate needs a number from 0 to 1000\n"},
             {{"--level-noise", "-0.1"}, "ddsim: --level-noise needs a number from 0 to 1000\n"},
             {{"--line", "9600"}, "ddsim: --line needs 1200 or fast\n"},
             {{"--noise", "0.1"}, "ddsim: --devices and --noise need --serial\n"},
             {{"--restart-time", "60001"}, "ddsim: --restart-time needs a whole number from 0 to 60000\n"},
             {{"--bind", "10.1.2.3"},
              "ddsim: --bind 10.1.2.3 would make the device reachable from other machines; add --allow-remote to "
              "mean it\n"},
             {{"--frobnicate", "1"}, "ddsim: unknown option --frobnicate (see ddsim --help)\n"},
             {{"--gateway", "0"}, "ddsim: --gateway needs a number from 1 to 256\n"},
             {{"--gateway", "2", "--serial"}, "ddsim: --gateway is a HART-IP server's: not with --serial\n"},
             {{"--gateway", "2", "--drop", "3/13"}, "ddsim: --code and --drop SUB/...: sub-device 3 needs --gateway with as many\n"},
             {{"--code", "0/13=16"}, "ddsim: --code 0/13=16: sub-devices are numbered from 1\n"},
         }) {
        auto [code, text] = Simulator::runToEnd(c.args);
        EXPECT_EQ(code, 2) << c.args[0];
        EXPECT_EQ(text, c.message);
    }
}

}  // namespace
