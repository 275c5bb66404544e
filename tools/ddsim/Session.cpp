/*
 * Runs one connection on its own thread. SessionHandle is shared with the server thread under a
 * mutex. Session::run reads each header and body through receive, which also publishes due burst
 * frames and enforces the idle time. Answers go out through send, after waitOut when a delay is
 * asked for.
 */
#include "tools/ddsim/Session.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "tools/ddsim/LineTime.h"

namespace ddsim {

SessionHandle::SessionHandle(int socket) : socket_(socket), lastHeard_(std::chrono::steady_clock::now()) {}

void SessionHandle::heard() {
    std::lock_guard lock(mutex_);
    lastHeard_ = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point SessionHandle::lastHeard() const {
    std::lock_guard lock(mutex_);
    return lastHeard_;
}

void SessionHandle::end() {
    std::lock_guard lock(mutex_);
    // The shutdown makes the socket readable, which wakes the session thread's poll in receive.
    if (!ending_) ::shutdown(socket_, SHUT_RDWR);
    ending_ = true;
}

bool SessionHandle::ending() const {
    std::lock_guard lock(mutex_);
    return ending_;
}

void SessionHandle::close() {
    std::lock_guard lock(mutex_);
    ::close(socket_);
    ending_ = true;
}

Session::Session(SessionHandle& handle, int socket, SslPtr tls, Responder& responder, int stopFd, ReplyTiming timing,
                 unsigned longestIdleMs, std::chrono::milliseconds burstPeriod)
    : handle_(handle), socket_(socket), tls_(std::move(tls)), stopFd_(stopFd),
      protocol_(responder, timing, longestIdleMs, tls_ ? hartip::secureVersion : hartip::version),
      burstPeriod_(burstPeriod), nextBurst_(std::chrono::steady_clock::now() + burstPeriod) {}

void Session::run() {
    Bytes header, body;
    while (receive(header, hartip::headerSize)) {
        hartip::Header h = hartip::parseHeader(header);
        // The byte count includes the header. A smaller count is malformed and ends the session.
        if (h.byteCount < hartip::headerSize) return;
        if (!receive(body, h.byteCount - hartip::headerSize)) return;
        // Only complete messages count for the server's idle-first eviction.
        handle_.heard();
        std::optional<Answer> answer = protocol_.handle(h, body);
        if (answer && answer->delay.count() != 0 && !waitOut(answer->delay)) return;
        if (answer && !send(answer->message)) return;
        // This is checked after sending, so the reply to a session close still reaches the client.
        if (protocol_.ended()) return;
    }
}

bool Session::receive(Bytes& into, std::size_t size) {
    using Clock = std::chrono::steady_clock;
    into.resize(size);
    std::size_t got = 0;
    // The inactivity time is read on each call, so a time granted by initiate applies from the
    // next message on.
    Clock::time_point idleEnd = Clock::now() + std::chrono::milliseconds(protocol_.inactivityMs());
    while (got < size) {
        // TLS may hold decrypted bytes that the socket's poll cannot see, so the poll is skipped
        // then.
        if (!tls_ || SSL_pending(tls_.get()) == 0) {
            // Between messages the device may publish its burst frames.
            const bool between = got == 0;
            const Clock::time_point wake = between ? std::min(idleEnd, nextBurst_) : idleEnd;
            // Rounding up avoids waking just before the deadline and spinning. A deadline already
            // past gives a wait of 0.
            const auto wait = std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count());
            pollfd fds[] = {{socket_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            int ready = ::poll(fds, 2, static_cast<int>(wait));
            if (ready < 0 && errno == EINTR) continue;
            // Publishing does not move idleEnd, so bursts never keep an idle session alive.
            if (ready == 0 && between && Clock::now() >= nextBurst_ && Clock::now() < idleEnd) {
                nextBurst_ = Clock::now() + burstPeriod_;
                if (std::optional<Bytes> message = protocol_.published(); message && !send(*message)) return false;
                continue;
            }
            if (ready == 0 && Clock::now() < idleEnd) continue;
            if (ready <= 0 || fds[1].revents != 0) return false;  // idle, or the server stops
        }
        ssize_t n = tls_ ? SSL_read(tls_.get(), into.data() + got, static_cast<int>(size - got))
                         : ::recv(socket_, into.data() + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
        // The idle timer restarts after each chunk received.
        idleEnd = Clock::now() + std::chrono::milliseconds(protocol_.inactivityMs());
    }
    return true;
}

bool Session::send(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = tls_ ? SSL_write(tls_.get(), bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                         : ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Lets `time` pass; false when the server stops meanwhile.
bool Session::waitOut(std::chrono::microseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        // For example, 1.5 ms left becomes {0 s, 1500000 ns}.
        const timespec timeout{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        pollfd stop{stopFd_, POLLIN, 0};
        const int ready = ::ppoll(&stop, 1, &timeout, nullptr);
        // A positive result means stopFd is readable. EINTR loops and recomputes the time left.
        if (ready > 0 || (ready < 0 && errno != EINTR)) return false;
    }
}

}  // namespace ddsim
