#include "tools/ddhost/serve/ServeGuard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

namespace ddhost::serve {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the server stops.
constexpr std::chrono::milliseconds kStopCheck{100};
// Requests on one connection before the server closes it.
constexpr std::size_t kRequestsPerConnection = 100;
// After the response, what a client still sends (an unread body) is read and dropped for this
// long, so that the close does not reset the connection before the client has read the response.
constexpr std::chrono::milliseconds kLingerTime{500};
constexpr std::size_t kLingerBytes = 256 * 1024;
// Threads beyond the connection cap: they answer the connections beyond it at once.
constexpr std::size_t kSpareThreads = 8;

thread_local ConnectionState* currentConnection = nullptr;

// Waits until `sock` is ready for `events`; false at `deadline`, or when `stopping()`.
bool waitFor(int sock, short events, Clock::time_point deadline, const std::function<bool()>& stopping) {
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline || stopping()) return false;
        const auto slice = std::min<Clock::duration>(deadline - now, kStopCheck);
        pollfd p{sock, events, 0};
        const int ready =
            ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

std::string addressText(const sockaddr_storage& address, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    return text;
}

// One client connection as the library's stream: reads within the request's deadline and the
// bound of its request line and headers, writes within the response's deadline.
class Connection final : public httplib::Stream, public ConnectionState {
public:
    Connection(int sock, const ConnectionLimits& limits, std::function<bool()> stopping)
        : sock_(sock), limits_(limits), stopping_(std::move(stopping)) {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            remoteAddress_ = addressText(address, remotePort_);
        size = sizeof address;
        if (::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            localAddress_ = addressText(address, localPort_);
    }

    using httplib::Stream::write;

    const std::string& remoteAddress() const { return remoteAddress_; }

    // Waits, at most the keep-alive time, for the first byte of the next request.
    bool awaitRequest() {
        if (begin_ < end_) return true;
        readDeadline_ = Clock::now() + limits_.keepAlive;
        return fill();
    }

    // The request's deadlines start now, and its head bound afresh.
    void beginRequest() {
        readDeadline_ = Clock::now() + limits_.requestDeadline;
        responseBegun_ = false;
        headBytes_ = 0;
        headDone_ = false;
        lineEnds_ = 0;
    }

    bool is_readable() const override {
        return begin_ < end_ || waitFor(sock_, POLLIN, readDeadline_, stopping_);
    }

    bool is_writable() const override {
        return waitFor(sock_, POLLOUT, responseBegun_ ? writeDeadline_ : Clock::now() + limits_.responseDeadline,
                       stopping_);
    }

    // A read that fails (the deadline passed, the client closed) ends the connection after the
    // library's answer, if any.
    ssize_t read(char* ptr, size_t size) override {
        if (headTooLarge_) return -1;
        if (begin_ == end_ && !fill()) {
            close_ = true;
            return -1;
        }
        std::size_t n = std::min(size, end_ - begin_);
        if (!headDone_ && !countHead(n)) {
            headTooLarge_ = true;
            close_ = true;
            return -1;
        }
        std::memcpy(ptr, buffer_.data() + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!responseBegun_ || streaming_) {
            responseBegun_ = true;
            writeDeadline_ = Clock::now() + limits_.responseDeadline;
        }
        std::size_t sent = 0;
        while (sent < size) {
            if (!waitFor(sock_, POLLOUT, writeDeadline_, stopping_)) return -1;
            const ssize_t n = ::send(sock_, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return -1;
            sent += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = remoteAddress_;
        port = remotePort_;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = localAddress_;
        port = localPort_;
    }
    socket_t socket() const override { return sock_; }

private:
    bool fill() {
        if (!waitFor(sock_, POLLIN, readDeadline_, stopping_)) return false;
        const ssize_t n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
        if (n <= 0) return false;
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
        return true;
    }

    // Counts the next `n` bytes against the head's bound, up to the blank line that ends it; false
    // when they go past the bound.
    bool countHead(std::size_t n) {
        std::size_t counted = 0;
        while (counted < n && !headDone_) {
            const char c = buffer_[begin_ + counted++];
            if (c == '\n') {
                headDone_ = ++lineEnds_ == 2;
            } else if (c != '\r') {
                lineEnds_ = 0;
            }
        }
        headBytes_ += counted;
        return headBytes_ <= limits_.headBytes;
    }

    int sock_;
    const ConnectionLimits& limits_;
    std::function<bool()> stopping_;
    std::string remoteAddress_, localAddress_;
    int remotePort_ = -1, localPort_ = -1;

    std::array<char, 4096> buffer_{};
    std::size_t begin_ = 0, end_ = 0;
    Clock::time_point readDeadline_ = Clock::now(), writeDeadline_ = Clock::now();
    bool responseBegun_ = false;
    std::size_t headBytes_ = 0;
    bool headDone_ = false;
    int lineEnds_ = 0;  // line ends in a row, carriage returns aside
};

// Ends the sending side, then drops what the client still sends for a short while before closing.
void lingeringClose(int sock) {
    ::shutdown(sock, SHUT_WR);
    const auto until = Clock::now() + kLingerTime;
    std::array<char, 4096> discard;
    for (std::size_t dropped = 0; dropped < kLingerBytes;) {
        if (!waitFor(sock, POLLIN, until, [] { return false; })) break;
        const ssize_t n = ::recv(sock, discard.data(), discard.size(), 0);
        if (n <= 0) break;
        dropped += static_cast<std::size_t>(n);
    }
    ::close(sock);
}

}  // namespace

ConnectionState* ConnectionState::current() { return currentConnection; }

bool GuardedServer::Admissions::admit(const std::string& address, const ConnectionLimits& limits) {
    std::lock_guard lock(mutex_);
    std::size_t& fromAddress = perAddress_[address];
    if (total_ >= limits.connections || fromAddress >= limits.connectionsPerAddress) {
        if (fromAddress == 0) perAddress_.erase(address);
        return false;
    }
    ++fromAddress;
    ++total_;
    return true;
}

void GuardedServer::Admissions::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    if (--perAddress_[address] == 0) perAddress_.erase(address);
    --total_;
}

GuardedServer::GuardedServer(ConnectionLimits limits) : limits_(limits) {
    new_task_queue = [threads = limits.connections + kSpareThreads] { return new httplib::ThreadPool(threads); };
    set_tcp_nodelay(true);
    // What the library's Keep-Alive header tells the client.
    set_keep_alive_max_count(kRequestsPerConnection);
    set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(limits.keepAlive).count());
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
    Connection connection(sock, limits_, stopping);
    const std::string address = connection.remoteAddress();
    if (!admissions_.admit(address, limits_)) {
        const std::string body = R"({"error":"too many connections; try again shortly"})";
        connection.beginRequest();
        connection.write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
                         "Cache-Control: no-store\r\nRetry-After: 1\r\nConnection: close\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n" + body);
    } else {
        currentConnection = &connection;
        for (std::size_t served = 0; served < kRequestsPerConnection && connection.awaitRequest(); ++served) {
            connection.beginRequest();
            bool closed = false;
            const bool last = served + 1 == kRequestsPerConnection;
            if (!process_request(connection, last, closed, {}) || closed || connection.closing()) break;
        }
        currentConnection = nullptr;
        admissions_.release(address);
    }
    lingeringClose(sock);
    return true;
}

}  // namespace ddhost::serve
