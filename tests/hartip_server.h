#pragma once
// A small HART-IP server on a loopback port for the tests: it answers session initiate, keep-alive,
// pass-through and session close as a HART-IP server does, passes each HART frame to the test's
// device function and counts what it received. Optionally it forgets its first session after an
// inactivity time while keeping the TCP connection open, as some servers do: what comes in that
// session afterwards goes unanswered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace hartip_server {

using Bytes = std::vector<std::uint8_t>;

// A listening socket on a free loopback port; `port` gets the port.
inline int listenOnLoopback(std::uint16_t& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(listener);
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(address.sin_port);
    return listener;
}

class Server {
public:
    // Answers a request frame with a reply frame, or nothing (the reply is lost).
    using Device = std::function<std::optional<Bytes>(const Bytes& frame)>;

    struct Counts {
        int connections = 0, initiates = 0, keepAlives = 0, passThroughs = 0, closes = 0;
    };

    // `inactivity`: the time the server confirms at session initiate; `forgetFirstSession`: the
    // first session is dropped after that time without traffic (keep-alives do not count), the
    // connection stays open.
    explicit Server(Device device, std::chrono::milliseconds inactivity = std::chrono::milliseconds(60000),
                    bool forgetFirstSession = false)
        : device_(std::move(device)), inactivity_(inactivity), forgetFirst_(forgetFirstSession) {
        listener_ = listenOnLoopback(port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~Server() {
        stop_ = true;
        thread_.join();
        for (int fd : open_) ::close(fd);
        ::close(listener_);
    }

    std::string url() const { return "hart-ip://127.0.0.1:" + std::to_string(port_); }
    // A pass-through carrying HART command `command` makes the server close the connection
    // without an answer, as a connection that breaks after the request went out.
    void hangUpOn(std::uint8_t command) { hangUpOn_ = command; }
    Counts counts() const {
        std::lock_guard lock(mutex_);
        return counts_;
    }
    // The HART frames received, in order.
    std::vector<Bytes> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    struct Connection {
        int fd;
        int session = 0;  // the number of its session, counted over all connections; 0: none yet
        bool forgotten = false;
        std::chrono::steady_clock::time_point lastRequest;
        Bytes buffer;
    };

    void serve() {
        std::vector<Connection> connections;
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const Connection& c : connections) fds.push_back({c.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int fd = ::accept(listener_, nullptr, nullptr);
                if (fd >= 0) {
                    std::lock_guard lock(mutex_);
                    ++counts_.connections;
                    connections.push_back(Connection{fd, 0, false, {}, {}});
                    open_.push_back(fd);
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                Connection& c = connections[i - 1];
                std::uint8_t chunk[512];
                ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    c.fd = -1;
                    continue;
                }
                c.buffer.insert(c.buffer.end(), chunk, chunk + n);
                while (c.buffer.size() >= 8) {
                    const std::size_t size = static_cast<std::size_t>(c.buffer[6] << 8 | c.buffer[7]);
                    if (size < 8 || c.buffer.size() < size) break;
                    const Bytes message(c.buffer.begin(), c.buffer.begin() + static_cast<std::ptrdiff_t>(size));
                    c.buffer.erase(c.buffer.begin(), c.buffer.begin() + static_cast<std::ptrdiff_t>(size));
                    handle(c, message);
                }
            }
            std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
        }
    }

    void handle(Connection& c, const Bytes& message) {
        const std::uint8_t id = message[2];
        const Bytes body(message.begin() + 8, message.end());
        const auto now = std::chrono::steady_clock::now();
        if (forgetFirst_ && c.session == 1 && id != 0 && now - c.lastRequest > inactivity_) c.forgotten = true;
        if (id != 2) c.lastRequest = now;  // keep-alives do not count for a server that forgets
        std::optional<Bytes> answer;
        {
            std::lock_guard lock(mutex_);
            switch (id) {
                case 0: {
                    c.session = ++counts_.initiates;
                    c.forgotten = false;
                    const auto ms = static_cast<std::uint32_t>(inactivity_.count());
                    answer = Bytes{1, static_cast<std::uint8_t>(ms >> 24), static_cast<std::uint8_t>(ms >> 16),
                                   static_cast<std::uint8_t>(ms >> 8), static_cast<std::uint8_t>(ms)};
                    break;
                }
                case 1:
                    ++counts_.closes;
                    answer = Bytes{};
                    break;
                case 2:
                    ++counts_.keepAlives;
                    if (!c.forgotten) answer = Bytes{};
                    break;
                case 3:
                    ++counts_.passThroughs;
                    if (!c.forgotten) {
                        frames_.push_back(body);
                        answer = device_(body);
                    }
                    break;
            }
        }
        if (id == 3 && commandOf(body) == hangUpOn_) {
            ::shutdown(c.fd, SHUT_RDWR);
            return;
        }
        if (!answer) return;
        const std::size_t size = 8 + answer->size();
        Bytes reply{1, 1, id, 0, message[4], message[5], static_cast<std::uint8_t>(size >> 8),
                    static_cast<std::uint8_t>(size)};
        reply.insert(reply.end(), answer->begin(), answer->end());
        ::send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    // The command number of a HART request frame: after a short (1 byte) or long (5 bytes) address.
    static int commandOf(const Bytes& frame) {
        const std::size_t at = frame.empty() ? 0 : (frame[0] & 0x80) ? 6 : 2;
        return at < frame.size() ? frame[at] : -1;
    }

    Device device_;
    std::atomic<int> hangUpOn_{-1};
    std::chrono::milliseconds inactivity_;
    bool forgetFirst_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Counts counts_;
    std::vector<Bytes> frames_;
    std::vector<int> open_;
    std::thread thread_;
};

}  // namespace hartip_server
