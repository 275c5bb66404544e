// `ddhost serve` as a client meets it, over loopback: a request on a kept-alive connection (where
// Nagle's algorithm and delayed acknowledgements would add tens of milliseconds), and the page on
// a new connection while ten clients each send a header line a second.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/Ddhost.h"
#include "bench/Load.h"

extern char** environ;

namespace bench {

namespace {

// The first line that a spawned program writes to `fd`, which is closed then.
std::string firstLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    ::close(fd);
    return line;
}

// `ddsim --port 0 ARGS...` next to ddhost while the object lives; port() is 0 when it did not start.
class Simulated {
public:
    explicit Simulated(std::vector<std::string> args) {
        int out[2];
        if (::pipe(out) != 0) return;
        std::vector<std::string> all{(ddhostPath().parent_path() / "ddsim").string(), "--port", "0"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) pid_ = -1;
        // "ddsim listening on 127.0.0.1:PORT"
        const std::string line = pid_ > 0 ? firstLine(out[0]) : (::close(out[0]), std::string());
        if (std::size_t colon = line.rfind(':'); colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
    }
    ~Simulated() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// `ddhost GLOBAL... serve --port 0` while the object lives; port() is 0 when it did not start.
class Served {
public:
    explicit Served(std::vector<std::string> global = {}) {
        if (runDdhost({"--registry", registry(), "register"}) != 0) return;
        int out[2];
        if (::pipe(out) != 0) return;
        std::vector<std::string> all{ddhostPath().string(), "--registry", registry()};
        all.insert(all.end(), global.begin(), global.end());
        all.insert(all.end(), {"serve", "--port", "0"});
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) pid_ = -1;
        // "serving on http://127.0.0.1:PORT/"
        std::string line;
        char c = 0;
        while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        if (std::size_t colon = line.rfind(':'); colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
    }
    ~Served() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

int connectTo(int port);

// Between ddhost and ddsim on loopback: forwards every byte both ways and notes when each request
// to the device went out, so that a benchmark sees when a click's first byte reached the wire.
class WireTap {
public:
    explicit WireTap(int devicePort) : devicePort_(devicePort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(listener_, 4) != 0) return;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        acceptor_ = std::thread([this] {
            for (;;) {
                const int host = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (host < 0) return;
                const int device = connectTo(devicePort_);
                if (device < 0) {
                    ::close(host);
                    continue;
                }
                std::lock_guard lock(mutex_);
                fds_.insert(fds_.end(), {host, device});
                pumps_.emplace_back([this, host, device] { pump(host, device, true); });
                pumps_.emplace_back([this, host, device] { pump(device, host, false); });
            }
        });
    }
    ~WireTap() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (acceptor_.joinable()) acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : pumps_) t.join();
        for (int fd : fds_) ::close(fd);
    }
    int port() const { return port_; }
    // When the first request after `after` went to the device; nullopt when none did within 10 s.
    std::optional<std::chrono::steady_clock::time_point> firstRequestAfter(std::chrono::steady_clock::time_point after) {
        std::unique_lock lock(mutex_);
        std::optional<std::chrono::steady_clock::time_point> found;
        sent_.wait_for(lock, std::chrono::seconds(10), [&] {
            for (auto t : requests_)
                if (t > after) return found = t, true;
            return false;
        });
        return found;
    }

private:
    void pump(int from, int to, bool requests) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            if (requests) {
                std::lock_guard lock(mutex_);
                requests_.push_back(std::chrono::steady_clock::now());
                sent_.notify_all();
            }
            if (::send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
        }
        ::shutdown(to, SHUT_WR);
    }

    int devicePort_;
    int listener_ = -1, port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable sent_;
    std::vector<int> fds_;
    std::vector<std::thread> pumps_;
    std::vector<std::chrono::steady_clock::time_point> requests_;
};

// A connection with TCP_NODELAY, as browsers open them, so that what is measured is the server's.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `request` and reads its whole response (by its Content-Length) into `response`; false on
// any failure.
bool roundTrip(int fd, const std::string& request, std::string* response = nullptr) {
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
    std::string text;
    char buffer[16384];
    for (;;) {
        const std::size_t head = text.find("\r\n\r\n");
        if (head != std::string::npos) {
            const std::size_t at = text.find("Content-Length: ");
            const std::size_t length = at < head ? std::stoul(text.substr(at + 16)) : 0;
            if (text.size() >= head + 4 + length) {
                if (response) *response = text;
                return true;
            }
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1) return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string get(const std::string& path, int port) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

void keptAliveRequest(benchmark::State& state) {
    Served served;
    int fd = served.port() > 0 ? connectTo(served.port()) : -1;
    if (fd < 0) return state.SkipWithError("ddhost serve did not start");
    // Head and body in two sends, as many clients write them.
    const std::string body = R"({"value":1})";
    const std::string head = "PUT /api/variables/no_such HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(served.port()) +
                             "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n";
    auto once = [&] {
        return ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size()) &&
               roundTrip(fd, body);
    };
    for (auto _ : state) {
        if (once()) continue;
        // The server closes a connection after so many requests: the next one opens anew.
        ::close(fd);
        fd = connectTo(served.port());
        if (fd < 0 || !once()) {
            state.SkipWithError("the connection failed");
            break;
        }
    }
    if (fd >= 0) ::close(fd);
}

void pageBesideSlowClients(benchmark::State& state) {
    Served served;
    if (served.port() <= 0) return state.SkipWithError("ddhost serve did not start");
    std::atomic<bool> done = false;
    std::thread slow([&] {
        std::vector<int> clients;
        while (!done) {
            // Clients the server has cut off at their deadline come back.
            while (clients.size() < 10) {
                const int fd = connectTo(served.port());
                if (fd >= 0 && ::send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL) == 16) clients.push_back(fd);
            }
            for (auto fd = clients.begin(); fd != clients.end();) {
                if (::send(*fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) != 11) {
                    ::close(*fd);
                    fd = clients.erase(fd);
                } else {
                    ++fd;
                }
            }
            for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (int fd : clients) ::close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (auto _ : state) {
        const int fd = connectTo(served.port());
        const bool answered = fd >= 0 && roundTrip(fd, get("/", served.port()));
        if (fd >= 0) ::close(fd);
        if (!answered) {
            state.SkipWithError("the page was not served within 10 s");
            break;
        }
    }
    done = true;
    slow.join();
}

// Whether the server's device is online (the upload done) within a minute.
bool waitOnline(int port) {
    for (int tries = 0; tries < 300; ++tries) {
        const int fd = connectTo(port);
        std::string answer;
        const bool online = fd >= 0 && roundTrip(fd, get("/api/connection", port), &answer) &&
                            answer.find(R"("state":"online")") != std::string::npos;
        if (fd >= 0) ::close(fd);
        if (online) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// What a page does in the background, from `level` on: the trend without pause (1), and its
// health and open menu's dynamic values as well (2); each path on a thread of its own until `done`.
std::vector<std::thread> pagePolling(int port, std::int64_t level, const std::atomic<bool>& done) {
    const auto polling = [&done, port](std::vector<std::string> paths) {
        return std::thread([&done, port, paths = std::move(paths)] {
            while (!done) {
                for (const std::string& path : paths) {
                    const int fd = connectTo(port);
                    if (fd < 0) continue;
                    roundTrip(fd, get(path, port));
                    ::close(fd);
                }
            }
        });
    };
    std::vector<std::thread> threads;
    if (level >= 1) threads.push_back(polling({"/api/trend"}));
    if (level >= 2) threads.push_back(polling({"/api/health", "/api/menus/SERVICES?refresh=dynamic"}));
    return threads;
}

// A write to a device on a 1200-baud loop (`ddsim --line 1200`: each exchange takes its frames'
// time on the line), alone (argument 0), while the page's trend polls it (1), and while a page
// does all it does in the background (2: the trend, the health and the open menu's dynamic
// values, without pause): the write goes before the background reads, so it waits at most for the
// one exchange on the wire.
void writeBesidePagePolling(benchmark::State& state) {
    Simulated device({"--line", "1200"});
    if (device.port() <= 0) return state.SkipWithError("ddsim did not start");
    Served served({"--device", "hart-ip://127.0.0.1:" + std::to_string(device.port())});
    if (served.port() <= 0) return state.SkipWithError("ddhost serve did not start");
    // The server listens while it uploads; the device is online once the upload is done.
    if (!waitOnline(served.port())) return state.SkipWithError("the upload did not end");
    std::atomic<bool> done = false;
    std::vector<std::thread> background = pagePolling(served.port(), state.range(0), done);
    std::chrono::duration<double> longest{0};
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the trend's reads are under way
    int value = 1;
    for (auto _ : state) {
        const std::string body = R"({"value":)" + std::to_string(value++ % 9 + 1) + "}";
        const std::string request = "PUT /api/variables/level_damping HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    std::to_string(served.port()) + "\r\nContent-Type: application/json\r\n"
                                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        const auto start = std::chrono::steady_clock::now();
        const int fd = connectTo(served.port());
        const bool answered = fd >= 0 && roundTrip(fd, request);
        if (fd >= 0) ::close(fd);
        longest = std::max<std::chrono::duration<double>>(longest, std::chrono::steady_clock::now() - start);
        if (!answered) {
            state.SkipWithError("the write was not answered");
            break;
        }
    }
    state.counters["longest_ms"] = longest.count() * 1000;
    done = true;
    for (std::thread& t : background) t.join();
}

// A click that starts a method run (`__QBX__ResetCCFMethod`, whose first send goes to the device)
// to the run's first byte on the wire, on a device on a 1200-baud loop, alone (argument 0) and
// while a page polls in the background (2): the run waits at most for the exchange already on the
// wire. Measured between this client and the device's socket.
void clickToWire(benchmark::State& state) {
    Simulated device({"--line", "1200"});
    if (device.port() <= 0) return state.SkipWithError("ddsim did not start");
    WireTap tap(device.port());
    if (tap.port() <= 0) return state.SkipWithError("the wire tap did not listen");
    Served served({"--device", "hart-ip://127.0.0.1:" + std::to_string(tap.port())});
    if (served.port() <= 0) return state.SkipWithError("ddhost serve did not start");
    if (!waitOnline(served.port())) return state.SkipWithError("the upload did not end");
    std::atomic<bool> done = false;
    std::vector<std::thread> background = pagePolling(served.port(), state.range(0), done);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string click = "POST /api/methods/__QBX__ResetCCFMethod/run HTTP/1.1\r\nHost: 127.0.0.1:" +
                              std::to_string(served.port()) +
                              "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    std::chrono::duration<double> longest{0};
    for (auto _ : state) {
        const auto clicked = std::chrono::steady_clock::now();
        const int fd = connectTo(served.port());
        const bool started = fd >= 0 && roundTrip(fd, click);
        if (fd >= 0) ::close(fd);
        const auto onTheWire = started ? tap.firstRequestAfter(clicked) : std::nullopt;
        if (!onTheWire) {
            state.SkipWithError("the run sent nothing within 10 s");
            break;
        }
        const std::chrono::duration<double> latency = *onTheWire - clicked;
        state.SetIterationTime(latency.count());
        longest = std::max(longest, latency);
        // The run ends before the next click.
        for (std::string answer; answer.find(R"("running":false)") == std::string::npos;) {
            const int run = connectTo(served.port());
            if (run < 0 || !roundTrip(run, get("/api/run", served.port()), &answer)) break;
            ::close(run);
        }
    }
    state.counters["longest_ms"] = longest.count() * 1000;
    done = true;
    for (std::thread& t : background) t.join();
}

}  // namespace

void registerServeBenchmarks() {
    benchmark::RegisterBenchmark("BM_Serve/write_beside_page_polling_line_1200", writeBesidePagePolling)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(10)
        ->Arg(0)
        ->Arg(1)
        ->Arg(2);
    benchmark::RegisterBenchmark("BM_Serve/click_to_wire_line_1200", clickToWire)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(10)
        ->Arg(0)
        ->Arg(2);
    benchmark::RegisterBenchmark("BM_Serve/kept_alive_request", keptAliveRequest)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_Serve/page_beside_10_slow_clients", pageBesideSlowClients)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace bench
