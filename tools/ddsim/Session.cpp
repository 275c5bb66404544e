#include "tools/ddsim/Session.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "tools/ddsim/LineTime.h"

namespace ddsim {

namespace {

// Until the client initiates a session, the connection may be idle this long.
constexpr int inactivityBeforeInitiate = 60000;

// Status values of HART-IP replies, as the HART response codes of the same meaning.
constexpr std::uint8_t invalidSelection = 2;
constexpr std::uint8_t setToNearest = 8;
constexpr std::uint8_t tooFewDataBytes = 5;
constexpr std::uint8_t accessRestricted = 16;
constexpr std::uint8_t versionNotSupported = 14;

constexpr std::size_t initiateBodySize = 5;  // master type, inactivity close time

}  // namespace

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

Session::Session(SessionHandle& handle, int socket, Responder& responder, int stopFd, ReplyTiming timing,
                 unsigned longestIdleMs, std::chrono::milliseconds burstPeriod)
    : handle_(handle), socket_(socket), responder_(responder), stopFd_(stopFd), timing_(timing),
      longestIdleMs_(longestIdleMs),
      inactivityMs_(static_cast<int>(std::min<unsigned>(inactivityBeforeInitiate, longestIdleMs))),
      burstPeriod_(burstPeriod), nextBurst_(std::chrono::steady_clock::now() + burstPeriod) {}

void Session::run() {
    Bytes header, body;
    while (receive(header, hartip::headerSize)) {
        hartip::Header h = hartip::parseHeader(header);
        if (h.byteCount < hartip::headerSize) return;
        if (!receive(body, h.byteCount - hartip::headerSize)) return;
        handle_.heard();
        if (!handle(h, body)) return;
    }
}

bool Session::handle(const hartip::Header& h, ByteView body) {
    if (h.type != hartip::type::request) return true;
    if (h.version != hartip::version) {
        // A client probing for a newer version learns ours from the answer, and may go on.
        return send(hartip::message({.type = hartip::type::error, .id = h.id, .status = versionNotSupported,
                                     .sequence = h.sequence},
                                    {}));
    }
    hartip::Header reply{.type = hartip::type::response, .id = h.id, .sequence = h.sequence};
    auto refuse = [&](std::uint8_t status) {
        reply.type = hartip::type::nak;
        reply.status = status;
        return send(hartip::message(reply, {}));
    };
    switch (h.id) {
        case hartip::id::sessionInitiate: {
            if (body.size() < initiateBodySize) {
                reply.status = tooFewDataBytes;
                return send(hartip::message(reply, {}));
            }
            if (body[0] > 1) {  // neither secondary (0) nor primary (1) master
                reply.status = invalidSelection;
                return send(hartip::message(reply, {}));
            }
            // An inactivity time of 0 (none) or beyond the longest is set to the longest, and the
            // reply says so with the time it set.
            std::uint32_t ms = getUnsigned(body.subspan(1, 4));
            Bytes granted(body.begin(), body.begin() + initiateBodySize);
            if (ms == 0 || ms > longestIdleMs_) {
                ms = longestIdleMs_;
                reply.status = setToNearest;
                granted = {body[0]};
                putUnsigned(granted, ms, 4);
            }
            inactivityMs_ = static_cast<int>(ms);
            initiated_ = true;
            return send(hartip::message(reply, granted));
        }
        case hartip::id::sessionClose:
            send(hartip::message(reply, {}));
            return false;
        case hartip::id::keepAlive:
            if (!initiated_) return refuse(accessRestricted);
            return send(hartip::message(reply, {}));
        case hartip::id::passThrough: {
            if (!initiated_) return refuse(accessRestricted);
            std::optional<Bytes> frame = responder_.respond(body);
            if (!frame) return true;
            std::chrono::microseconds wait = std::chrono::milliseconds(timing_.delayMs);
            if (timing_.loopTiming) wait += exchangeTime(body.size(), frame->size());
            if (wait.count() != 0 && !waitOut(wait)) return false;
            return send(hartip::message(reply, *frame));
        }
        default:
            return refuse(invalidSelection);
    }
}

bool Session::receive(Bytes& into, std::size_t size) {
    using Clock = std::chrono::steady_clock;
    into.resize(size);
    std::size_t got = 0;
    Clock::time_point idleEnd = Clock::now() + std::chrono::milliseconds(inactivityMs_);
    while (got < size) {
        // Between messages of an initiated session the device may publish its burst frames.
        const bool between = got == 0 && initiated_;
        const Clock::time_point wake = between ? std::min(idleEnd, nextBurst_) : idleEnd;
        const auto wait = std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count());
        pollfd fds[] = {{socket_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        int ready = ::poll(fds, 2, static_cast<int>(wait));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && between && Clock::now() >= nextBurst_ && Clock::now() < idleEnd) {
            if (!publish()) return false;
            continue;
        }
        if (ready == 0 && Clock::now() < idleEnd) continue;
        if (ready <= 0 || fds[1].revents != 0) return false;  // idle, or the server stops
        ssize_t n = ::recv(socket_, into.data() + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
        idleEnd = Clock::now() + std::chrono::milliseconds(inactivityMs_);
    }
    return true;
}

bool Session::publish() {
    nextBurst_ = std::chrono::steady_clock::now() + burstPeriod_;
    std::optional<std::uint8_t> command = responder_.burstCommand();
    if (!command) return true;
    std::optional<Bytes> frame = responder_.burst(*command);
    if (!frame) return true;
    return send(hartip::message({.type = hartip::type::publish, .id = hartip::id::passThrough,
                                 .sequence = publishSequence_++},
                                *frame));
}

bool Session::send(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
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
        const timespec timeout{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        pollfd stop{stopFd_, POLLIN, 0};
        const int ready = ::ppoll(&stop, 1, &timeout, nullptr);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return false;
    }
}

}  // namespace ddsim
