// HART-IP version 1 over TCP: message framing, the session and the client's error handling.
#include "hostlib/HartIp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace QBXHartComps::hart {

namespace {

using Clock = std::chrono::steady_clock;

// Every header starts with this byte; transact rejects answers with another, and takePublished
// leaves peeked bytes that do not match in the socket.
constexpr std::uint8_t version = 1;
// The header is version, message type, message id, status, a two-byte sequence number and a
// two-byte byte count that includes these eight bytes, all big-endian.
constexpr std::size_t headerSize = 8;

// Values of the header's second byte: only Response is a good answer, Publish frames are consumed
// on the side, and Error and Nak become refusals.
enum MessageType : std::uint8_t { Request = 0, Response = 1, Publish = 2, Error = 3, Nak = 15 };
// Values of the header's third byte; the answer must echo the id that was sent.
enum MessageId : std::uint8_t { SessionInitiate = 0, SessionClose = 1, KeepAlive = 2, PassThrough = 3 };
// First byte of the session-initiate body, ahead of the four-byte inactivity time.
constexpr std::uint8_t primaryHost = 1;
constexpr std::uint8_t statusSetToNearest = 8;  // a warning: the server chose another inactivity time

// Names the message in error texts; any other id reads as "message".
const char* messageName(std::uint8_t id) {
    switch (id) {
        case SessionInitiate: return "session initiate";
        case SessionClose: return "session close";
        case KeepAlive: return "keep-alive";
        case PassThrough: return "pass-through";
    }
    return "message";
}

std::string systemError(int error) { return std::strerror(error); }

}  // namespace

HartIpEndpoint parseHartIpUrl(std::string_view url) {
    constexpr std::string_view scheme = "hart-ip://";
    auto bad = [&](const std::string& why) {
        return std::invalid_argument("bad device address \"" + std::string(url) + "\": " + why +
                                     " (expected hart-ip://HOST:PORT)");
    };
    if (!url.starts_with(scheme)) throw bad("it does not start with hart-ip://");
    std::string_view rest = url.substr(scheme.size());
    std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) throw bad("the port is missing");
    std::string_view host = rest.substr(0, colon), port = rest.substr(colon + 1);

    HartIpEndpoint endpoint;
    if (host.empty() || host == "localhost") {
        endpoint.host = "127.0.0.1";
    } else {
        in_addr address{};
        std::string text(host);
        if (::inet_pton(AF_INET, text.c_str(), &address) != 1) {
            throw bad("the host must be a numeric IPv4 address or localhost");
        }
        endpoint.host = text;
    }
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so "5094x" reads 5094 but leaves end short and is
    // refused; 0 and 70000 fail the range test.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
        throw bad("the port must be a whole number from 1 to 65535, with nothing after it");
    }
    endpoint.port = static_cast<std::uint16_t>(value);
    return endpoint;
}

// The session is opened before the timer thread exists, so a failed first open throws out of the
// constructor with no thread to join; everOpen_ makes later reopens report Reconnecting.
HartIpClient::HartIpClient(HartIpEndpoint endpoint, HartIpTimeouts timeouts)
    : endpoint_(std::move(endpoint)), timeouts_(timeouts) {
    open();
    everOpen_ = true;
    // The timer is the library's own thread: process signals stay with the threads that handle them.
    sigset_t all, previous;
    sigfillset(&all);
    // A new thread inherits the mask in force when it is created, so only the timer thread has
    // every signal blocked; the caller's mask is restored right after.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    timer_ = std::thread([this] { keepAlives(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// The stop flag is set under the mutex so the timer cannot miss it, and the thread is joined
// before the socket is touched, so no keep-alive overlaps the close.
HartIpClient::~HartIpClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    timer_.join();
    // A connection already lost gets no session-close message.
    if (socket_ < 0) return;
    try {
        transact(SessionClose, {});
    } catch (...) {
        // The server may be gone already; the connection is closed either way.
    }
    drop();
}

void HartIpClient::setConnectionListener(ConnectionListener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

std::chrono::milliseconds HartIpClient::keepAliveInterval() const {
    std::lock_guard lock(mutex_);
    return interval();
}

// Keep-alives go out after the configured idle time or a third of the server's inactivity time,
// whichever is shorter: 30000 ms idle with a 60000 ms server time gives 20000 ms. A zero server
// time leaves the idle time.
std::chrono::milliseconds HartIpClient::interval() const {
    if (serverInactivity_.count() > 0) return std::min(timeouts_.keepAliveIdle, serverInactivity_ / 3);
    return timeouts_.keepAliveIdle;
}

// Called with mutex_ held; the listener hears only changes, so the Online report after every
// exchange calls it once.
void HartIpClient::report(ConnectionState state) {
    if (state == state_) return;
    state_ = state;
    if (listener_) listener_(state);
}

// The mutex is held for the whole round trip, so the timer thread's keep-alives never come between
// a request and its answer.
Bytes HartIpClient::exchange(const Bytes& request) {
    std::lock_guard lock(mutex_);
    ensureSession();
    try {
        Bytes reply = transact(PassThrough, request);
        report(ConnectionState::Online);
        return reply;
    } catch (const TransportError&) {
        // Only errors that dropped the socket mean the link is lost; an Error or NAK keeps the
        // socket and the state unchanged.
        if (socket_ < 0) report(ConnectionState::Lost);
        throw;
    }
}

// Before a request, a socket the server closed, or one idle past the interval whose keep-alive
// fails, is dropped and replaced by a new session.
void HartIpClient::ensureSession() {
    if (socket_ >= 0 && closedByPeer()) drop();
    if (socket_ >= 0 && Clock::now() - lastTraffic_ >= interval() && !keepAlive()) drop();
    if (socket_ >= 0) return;
    if (everOpen_) report(ConnectionState::Reconnecting);
    try {
        open();
    } catch (const TransportError& e) {
        report(ConnectionState::Lost);
        // Rethrown with the flag false, the value also used for refused messages and for sends
        // that wrote no byte, since no request has gone out yet.
        throw TransportError(e.what(), false);
    }
    report(ConnectionState::Online);
}

bool HartIpClient::keepAlive() {
    // Set even on failure, so the timer waits a full interval before its next check; a success
    // also moves lastTraffic_ inside transact.
    lastCheck_ = Clock::now();
    try {
        transact(KeepAlive, {});
        return true;
    } catch (const TransportError&) {
        return false;
    }
}

// Runs on the timer thread. It sleeps until one interval after the later of the last traffic and
// the last check, and holds the mutex whenever it is awake, so it acts only between exchanges.
void HartIpClient::keepAlives() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const Clock::time_point due = std::max(lastTraffic_, lastCheck_) + interval();
        // wait_until returns true only when stopping_ is set; a timeout returns false and falls
        // through.
        if (wake_.wait_until(lock, due, [this] { return stopping_; })) break;
        // Woken before the due time without a stop request: the due time is computed again.
        if (Clock::now() < due) continue;
        // Marked even when nothing is sent, so a lost socket is looked at once per interval
        // instead of in a tight loop.
        lastCheck_ = Clock::now();
        if (socket_ < 0) continue;  // lost: the next exchange tries a new session
        // A session with no close from the server and an answered keep-alive needs nothing more.
        if (!closedByPeer() && keepAlive()) continue;
        // The session is gone (the server dropped it and may keep the connection open): one new one.
        drop();
        report(ConnectionState::Reconnecting);
        try {
            open();
            report(ConnectionState::Online);
        } catch (const TransportError&) {
            // A failed reopen leaves socket_ at -1; the timer then only marks checks, and the next
            // exchange tries again.
            report(ConnectionState::Lost);
        }
    }
}

// Polls without waiting; true means the session cannot carry another request.
bool HartIpClient::closedByPeer() {
    for (;;) {
        pollfd p{socket_, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) return false;
        if (p.revents & (POLLERR | POLLHUP)) return true;
        // Readable while no request is under way: a device's published frame, or else an orderly
        // close, a reset, or bytes nobody asked for; none of those leaves a session to send in.
        try {
            // Each published frame is read and handed on, then the socket is polled again, so
            // several queued bursts are drained; a malformed or cut-off frame counts as closed.
            if (takePublished(timeouts_.session)) continue;
        } catch (const TransportError&) {
            return true;
        }
        // Readable but not a published frame: a peek of zero bytes (orderly close), an error other
        // than would-block (reset) or waiting bytes all count as closed; only a would-block peek
        // keeps the session.
        std::uint8_t byte;
        const ssize_t n = ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
}

// Peeks without consuming. If the first two bytes are the version and Publish, the header is read
// for real, then the body, both within one deadline; fewer than two bytes or any other message
// stays in the socket and gives false.
bool HartIpClient::takePublished(std::chrono::milliseconds wait) {
    std::uint8_t header[headerSize];
    const ssize_t n = ::recv(socket_, header, headerSize, MSG_PEEK | MSG_DONTWAIT);
    if (n < 2 || header[0] != version || header[1] != Publish) return false;
    const Clock::time_point deadline = Clock::now() + wait;
    receive(header, headerSize, deadline, wait);
    handOn(header, deadline, wait);
    return true;
}

void HartIpClient::handOn(const std::uint8_t* header, Clock::time_point deadline, std::chrono::milliseconds wait) {
    // The count includes the header, so 13 means a five-byte body; below 8 the stream can no
    // longer be framed and the socket is dropped.
    const std::size_t count = static_cast<std::size_t>(header[6] << 8 | header[7]);
    if (count < headerSize) {
        drop();
        throw TransportError(endpoint_.text() + " published a message with a byte count of " + std::to_string(count));
    }
    Bytes frame(count - headerSize);
    receive(frame.data(), frame.size(), deadline, wait);
    // Only pass-through publishes with a body reach the burst listener, called with mutex_ held;
    // others are read and discarded so the stream stays aligned.
    if (header[2] == PassThrough && !frame.empty() && burst_) burst_(frame);
}

void HartIpClient::setBurstListener(std::function<void(const Bytes& frame)> listener) {
    std::lock_guard lock(mutex_);
    burst_ = std::move(listener);
}

// Holds the mutex for the whole duration, which blocks exchanges and keep-alives meanwhile;
// published frames reach the burst listener through closedByPeer.
void HartIpClient::listen(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    ensureSession();
    const Clock::time_point end = Clock::now() + duration;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // Time left in whole milliseconds; less than 1 ms ends the listen.
        if (left <= 0) return;
        pollfd p{socket_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        // A timeout or a poll error ends the listen without an exception.
        if (ready <= 0) return;
        if (closedByPeer()) {
            drop();
            report(ConnectionState::Lost);
            throw TransportError("the connection to " + endpoint_.text() + " was closed by the server");
        }
    }
}

// Starts from a fresh socket each time; the connect runs non-blocking so the connect timeout can
// bound it.
void HartIpClient::open() {
    drop();
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) throw TransportError("cannot create a socket: " + systemError(errno));
    int on = 1;
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // small messages, one per write

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint_.port);
    ::inet_pton(AF_INET, endpoint_.host.c_str(), &address.sin_addr);
    const std::string where = "cannot connect to " + endpoint_.text() + ": ";
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A non-blocking connect normally reports EINPROGRESS; any other error is final.
        if (errno != EINPROGRESS) {
            int error = errno;
            drop();
            throw TransportError(where + systemError(error));
        }
        pollfd p{socket_, POLLOUT, 0};
        // Writable within the timeout means the connect finished; SO_ERROR then tells whether it
        // succeeded.
        int ready = ::poll(&p, 1, static_cast<int>(timeouts_.connect.count()));
        int error = 0;
        socklen_t size = sizeof error;
        if (ready == 1) ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &size);
        if (ready != 1 || error != 0) {
            drop();
            throw TransportError(where + (ready == 1 ? systemError(error)
                                                     : "no answer within " + std::to_string(timeouts_.connect.count()) + " ms"));
        }
    }

    // The requested inactivity time follows the host byte as four big-endian bytes: 60000 ms is
    // sent as 00 00 EA 60.
    const auto inactivity = static_cast<std::uint32_t>(timeouts_.inactivityClose.count());
    // Body byte 0 is skipped and bytes 1 to 4 are read back; a shorter answer leaves zero, so
    // interval() uses the configured idle time.
    const Bytes answer =
        transact(SessionInitiate, {primaryHost, static_cast<std::uint8_t>(inactivity >> 24),
                                   static_cast<std::uint8_t>(inactivity >> 16), static_cast<std::uint8_t>(inactivity >> 8),
                                   static_cast<std::uint8_t>(inactivity)});
    // The server confirms the inactivity time, or names the one it chose instead.
    serverInactivity_ = answer.size() >= 5 ? std::chrono::milliseconds(static_cast<std::uint32_t>(
                                                 answer[1] << 24 | answer[2] << 16 | answer[3] << 8 | answer[4]))
                                           : std::chrono::milliseconds(0);
    // transact set lastTraffic_ when the answer came; starting lastCheck_ there puts the timer's
    // first due time one interval after the session began.
    lastCheck_ = lastTraffic_;
}

// Closing twice is avoided by the -1 marker, which every other method reads as no connection.
void HartIpClient::drop() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

// One request and its answer, with mutex_ held: builds the header, sends, skips published frames
// that come first, and checks that the answer matches.
Bytes HartIpClient::transact(std::uint8_t id, const Bytes& body) {
    const std::size_t length = headerSize + body.size();
    // The byte count field has 16 bits, so a body can hold at most 65527 bytes.
    if (length > 0xFFFF) throw TransportError("a HART-IP message cannot carry " + std::to_string(body.size()) + " bytes");
    // Every request, keep-alives and session messages included, takes the next number; only its
    // low 16 bits are sent, and the answer must echo them.
    ++sequence_;
    Bytes message(length);
    message[0] = version;
    message[1] = Request;
    message[2] = id;
    message[3] = 0;  // status
    message[4] = static_cast<std::uint8_t>(sequence_ >> 8);
    message[5] = static_cast<std::uint8_t>(sequence_);
    message[6] = static_cast<std::uint8_t>(length >> 8);
    message[7] = static_cast<std::uint8_t>(length);
    std::copy(body.begin(), body.end(), message.begin() + headerSize);
    sendAll(message);

    // The server must answer this request before anything else: every mismatch is a broken protocol.
    const std::chrono::milliseconds wait = id == PassThrough ? timeouts_.reply : timeouts_.session;
    const Clock::time_point deadline = Clock::now() + wait;
    std::uint8_t header[headerSize];
    receive(header, headerSize, deadline, wait);
    // A bursting device's published frames may come before the answer.
    while (header[0] == version && header[1] == Publish) {
        handOn(header, deadline, wait);
        receive(header, headerSize, deadline, wait);
    }
    const std::uint8_t type = header[1], status = header[3];
    const auto sequence = static_cast<std::uint16_t>(header[4] << 8 | header[5]);
    const std::size_t count = static_cast<std::size_t>(header[6] << 8 | header[7]);
    const std::string what = endpoint_.text() + " answered the " + messageName(id);
    auto broken = [&](const std::string& why) {
        drop();
        return TransportError(what + " " + why);
    };
    if (header[0] != version) throw broken("with HART-IP version " + std::to_string(header[0]));
    // A wrong version, id or sequence drops the socket, since later bytes could no longer be
    // matched to requests.
    if (header[2] != id) throw broken("with message id " + std::to_string(header[2]));
    if (sequence != sequence_) {
        throw broken("with sequence number " + std::to_string(sequence) + " instead of " + std::to_string(sequence_));
    }
    if (count < headerSize) throw broken("with a byte count of " + std::to_string(count));
    Bytes reply(count - headerSize);
    receive(reply.data(), reply.size(), deadline, wait);
    lastTraffic_ = Clock::now();

    if (type == Error || type == Nak) {
        // A refused session initiate leaves no session, so its socket goes; other refusals keep
        // the session open.
        if (id == SessionInitiate) drop();
        // The server refused the message: nothing of it reached the device.
        throw TransportError(what + " with " + (type == Nak ? "a NAK" : "an error") + ", status " + std::to_string(status),
                             false);
    }
    if (type != Response) throw broken("with message type " + std::to_string(type));
    // Status 8 on a session initiate is only the warning that the server chose its own inactivity
    // time, which open() reads from the body; any other nonzero status is an error.
    if (status != 0 && !(id == SessionInitiate && status == statusSetToNearest)) {
        if (id == SessionInitiate) drop();
        throw TransportError(what + " with status " + std::to_string(status));
    }
    return reply;
}

// Sends the whole message within one reply timeout, waiting for write space when the socket would
// block; MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
void HartIpClient::sendAll(const Bytes& message) {
    std::size_t sent = 0;
    const Clock::time_point deadline = Clock::now() + timeouts_.reply;
    while (sent < message.size()) {
        ssize_t n = ::send(socket_, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            drop();
            // The flag tells whether part of the message already left, for example true after 3 of
            // 13 bytes.
            throw TransportError("the connection to " + endpoint_.text() + " broke: " + systemError(error), sent != 0);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{socket_, POLLOUT, 0};
        // Out of time, or no write space before the deadline: the socket is dropped, since a
        // partial message would leave the stream misaligned.
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) == 0) {
            drop();
            throw TransportError(endpoint_.text() + " took no data for " + std::to_string(timeouts_.reply.count()) + " ms",
                                 sent != 0);
        }
    }
}

// Fills exactly size bytes before the deadline; wait only appears in the error text. Every failure
// drops the socket before throwing.
void HartIpClient::receive(std::uint8_t* into, std::size_t size, Clock::time_point deadline,
                           std::chrono::milliseconds wait) {
    std::size_t got = 0;
    while (got < size) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{socket_, POLLIN, 0};
        // Past the deadline, poll is skipped and the loop reports a timeout.
        int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            drop();
            throw TransportError("no answer from " + endpoint_.text() + " within " + std::to_string(wait.count()) +
                                 " ms");
        }
        // A short read just loops again: an 8-byte header can arrive as 3 bytes, then 5.
        ssize_t n = ::recv(socket_, into + got, size - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            drop();
            throw TransportError("the connection to " + endpoint_.text() + " was closed by the server");
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            drop();
            throw TransportError("the connection to " + endpoint_.text() + " broke: " + systemError(error));
        }
    }
}

}  // namespace QBXHartComps::hart
