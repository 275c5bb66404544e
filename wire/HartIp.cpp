// HART-IP: message framing, the session and the client's error handling, over any channel.
#include "wire/HartIp.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <utility>

namespace QBXHartComps::hart {

namespace {

using Clock = std::chrono::steady_clock;

// Every message carries the version byte, and every answer must repeat it.
constexpr std::uint8_t plainVersion = 1, secureVersion = 2;
constexpr std::size_t headerSize = 8;

enum MessageType : std::uint8_t { Request = 0, Response = 1, Publish = 2, Error = 3, Nak = 15 };
enum MessageId : std::uint8_t { SessionInitiate = 0, SessionClose = 1, KeepAlive = 2, PassThrough = 3 };
constexpr std::uint8_t primaryHost = 1;
constexpr std::uint8_t statusSetToNearest = 8;  // a warning: the server chose another inactivity time
constexpr std::uint8_t statusVersionNotSupported = 14;

const char* messageName(std::uint8_t id) {
    switch (id) {
        case SessionInitiate: return "session initiate";
        case SessionClose: return "session close";
        case KeepAlive: return "keep-alive";
        case PassThrough: return "pass-through";
    }
    return "message";
}

}  // namespace

HartIpClient::HartIpClient(HartIpEndpoint endpoint, HartIpTimeouts timeouts)
    : endpoint_(std::move(endpoint)), timeouts_(timeouts), version_(endpoint_.security ? secureVersion : plainVersion),
      messageBudget_(std::max(1u, timeouts_.maxMessagesPerSecond)), budgetTime_(Clock::now()) {
    // If open() throws, no timer thread exists yet. everOpen_ is set only after the first session,
    // so only later reopenings report Reconnecting.
    open();
    everOpen_ = true;
    // The timer is the library's own thread: process signals stay with the threads that handle them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    timer_ = std::thread([this] { keepAlives(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

HartIpClient::~HartIpClient() {
    {
        // stopping_ is set under the mutex and the timer is joined before the channel is touched,
        // so the close below never races a keep-alive.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    timer_.join();
    if (!channel_) return;
    try {
        // The close is best effort, and drop() afterwards is harmless on a channel transact has
        // already dropped.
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

void HartIpClient::setBurstListener(std::function<void(const Bytes& frame)> listener) {
    std::lock_guard lock(mutex_);
    burst_ = std::move(listener);
}

void HartIpClient::listen(std::chrono::milliseconds duration) {
    // The mutex is held for the whole duration, so exchanges and keep-alives wait until listening
    // ends.
    std::lock_guard lock(mutex_);
    ensureSession();
    const Clock::time_point end = Clock::now() + duration;
    while (Clock::now() < end) {
        if (takePublished(end)) continue;
        drop();
        report(ConnectionState::Lost);
        throw TransportError("the connection to " + endpoint_.text() + " was closed by the server");
    }
}

bool HartIpClient::takePublished(Clock::time_point until) {
    // After the first message, `until` becomes now, so only messages already waiting are taken and
    // the loop never blocks again. A failed receive counts as the session gone.
    while (channel_->readable(until)) {
        try {
            if (!handOn(channel_->receive(Clock::now() + timeouts_.session, timeouts_.session))) return false;
        } catch (const TransportError&) {
            return false;
        }
        until = Clock::now();  // only what waits already
    }
    return true;
}

bool HartIpClient::handOn(const Bytes& message) {
    // A message of another type or version is not published, so the caller takes it as the end of
    // the session. A Publish with another id, or with no listener set, is consumed and discarded.
    if (message.size() < headerSize || message[0] != version_ || message[1] != Publish) return false;
    if (message[2] == PassThrough && message.size() > headerSize && burst_) {
        burst_(Bytes(message.begin() + headerSize, message.end()));
    }
    return true;
}

std::chrono::milliseconds HartIpClient::keepAliveInterval() const {
    std::lock_guard lock(mutex_);
    return interval();
}

// Example: with 20000 ms configured and the server confirming 30000, keep-alives come after 10000
// ms. A server confirming 2000 gives 666, raised to the floor of 1000.
std::chrono::milliseconds HartIpClient::interval() const {
    std::chrono::milliseconds idle = timeouts_.keepAliveIdle;
    if (serverInactivity_.count() > 0) idle = std::min(idle, serverInactivity_ / 3);
    return std::max(idle, keepAliveFloor);
}

void HartIpClient::report(ConnectionState state) {
    // Only changes reach the listener, and state_ starts Online, so the first session's Online is
    // never reported.
    if (state == state_) return;
    state_ = state;
    if (listener_) listener_(state);
}

Bytes HartIpClient::exchange(const Bytes& request) {
    std::lock_guard lock(mutex_);
    ensureSession();
    try {
        Bytes reply = transact(PassThrough, request);
        report(ConnectionState::Online);
        return reply;
    } catch (const TransportError&) {
        // An error or NAK answer keeps channel_, so only a dropped connection is reported as lost.
        if (!channel_) report(ConnectionState::Lost);
        throw;
    }
}

void HartIpClient::ensureSession() {
    // Waiting published frames and a peer close are checked first. Then a session idle past the
    // interval is probed with a keep-alive, so a stale session is replaced before the request goes
    // out.
    if (channel_ && (!takePublished(Clock::now()) || channel_->closedByPeer())) drop();
    if (channel_ && Clock::now() - lastTraffic_ >= interval() && !keepAlive()) drop();
    if (channel_) return;
    if (everOpen_) report(ConnectionState::Reconnecting);
    try {
        open();
    } catch (const TransportError& e) {
        report(ConnectionState::Lost);
        // Rethrown marked as not sent, since the pass-through never left.
        throw TransportError(e.what(), false);
    }
    report(ConnectionState::Online);
}

bool HartIpClient::keepAlive() {
    // lastCheck_ moves even when the keep-alive fails, so the timer does not probe again at once.
    lastCheck_ = Clock::now();
    try {
        transact(KeepAlive, {});
        return true;
    } catch (const TransportError&) {
        return false;
    }
}

void HartIpClient::keepAlives() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // due is recomputed each round because exchanges move lastTraffic_ forward; an early wake
        // just loops.
        const Clock::time_point due = std::max(lastTraffic_, lastCheck_) + interval();
        if (wake_.wait_until(lock, due, [this] { return stopping_; })) break;
        if (Clock::now() < due) continue;
        // Moving lastCheck_ puts the next due time one interval away, even without a channel, so
        // the timer cannot spin.
        lastCheck_ = Clock::now();
        if (!channel_) continue;  // lost: the next exchange tries a new session
        if (takePublished(Clock::now()) && !channel_->closedByPeer() && keepAlive()) continue;
        // The session is gone (the server dropped it and may keep the connection open): one new one.
        drop();
        report(ConnectionState::Reconnecting);
        try {
            // There is only one try here. On failure channel_ stays null and the next exchange
            // tries again.
            open();
            report(ConnectionState::Online);
        } catch (const TransportError&) {
            report(ConnectionState::Lost);
        }
    }
}

void HartIpClient::open() {
    // Every failing path below leaves channel_ null: the channel open throws first, or transact
    // drops it for session initiate.
    drop();
    channel_ = openHartIpChannel(endpoint_, timeouts_.connect);

    // The body is the host type and the requested inactivity in milliseconds, big-endian: 60000
    // gives 00 00 EA 60.
    const auto inactivity = static_cast<std::uint32_t>(timeouts_.inactivityClose.count());
    const Bytes answer =
        transact(SessionInitiate, {primaryHost, static_cast<std::uint8_t>(inactivity >> 24),
                                   static_cast<std::uint8_t>(inactivity >> 16), static_cast<std::uint8_t>(inactivity >> 8),
                                   static_cast<std::uint8_t>(inactivity)});
    // The server confirms the inactivity time, or names the one it chose instead.
    serverInactivity_ = answer.size() >= 5 ? std::chrono::milliseconds(static_cast<std::uint32_t>(
                                                 answer[1] << 24 | answer[2] << 16 | answer[3] << 8 | answer[4]))
                                           : std::chrono::milliseconds(0);
    // transact has just set lastTraffic_, so the first keep-alive interval counts from the
    // session's start.
    lastCheck_ = lastTraffic_;
}

void HartIpClient::drop() { channel_.reset(); }

void HartIpClient::pace() {
    // This is a token bucket: the budget refills at `rate` per second, is capped at `rate`, and
    // each message spends one. With rate 200 and a budget of 0.5, the call sleeps 2.5 ms.
    const double rate = std::max(1u, timeouts_.maxMessagesPerSecond);
    Clock::time_point now = Clock::now();
    messageBudget_ = std::min(rate, messageBudget_ + rate * std::chrono::duration<double>(now - budgetTime_).count());
    budgetTime_ = now;
    if (messageBudget_ < 1) {
        const auto wait = std::chrono::duration<double>((1 - messageBudget_) / rate);
        std::this_thread::sleep_for(wait);
        budgetTime_ = Clock::now();
        messageBudget_ = 1;
    }
    messageBudget_ -= 1;
}

Bytes HartIpClient::transact(std::uint8_t id, const Bytes& body) {
    const std::size_t length = headerSize + body.size();
    // The header's length field is 16 bits and includes the 8-byte header, so a body may hold at
    // most 65527 bytes.
    if (length > 0xFFFF) throw TransportError("a HART-IP message cannot carry " + std::to_string(body.size()) + " bytes");
    // The number counts up per request and wraps from 65535 to 0; the answer must repeat it.
    ++sequence_;
    Bytes message(length);
    message[0] = version_;
    message[1] = Request;
    message[2] = id;
    message[3] = 0;  // status
    message[4] = static_cast<std::uint8_t>(sequence_ >> 8);
    message[5] = static_cast<std::uint8_t>(sequence_);
    message[6] = static_cast<std::uint8_t>(length >> 8);
    message[7] = static_cast<std::uint8_t>(length);
    std::copy(body.begin(), body.end(), message.begin() + headerSize);
    pace();
    try {
        channel_->send(message, Clock::now() + timeouts_.reply);
    } catch (const TransportError&) {
        drop();
        throw;
    }

    // The server must answer this request before anything else: every mismatch is a broken protocol.
    const std::chrono::milliseconds wait = id == PassThrough ? timeouts_.reply : timeouts_.session;
    const Clock::time_point deadline = Clock::now() + wait;
    Bytes answer;
    try {
        answer = channel_->receive(deadline, wait);
        // A bursting device's published frames may come before the answer.
        while (handOn(answer)) answer = channel_->receive(deadline, wait);
    } catch (const TransportError&) {
        drop();
        throw;
    }
    const std::string what = endpoint_.text() + " answered the " + messageName(id);
    // Each mismatch drops the connection before throwing, since later answers could no longer be
    // matched to their requests.
    auto broken = [&](const std::string& why) {
        drop();
        return TransportError(what + " " + why);
    };
    if (answer.size() < headerSize) throw broken("with " + std::to_string(answer.size()) + " bytes");
    const std::uint8_t type = answer[1], status = answer[3];
    const auto sequence = static_cast<std::uint16_t>(answer[4] << 8 | answer[5]);
    const std::size_t count = static_cast<std::size_t>(answer[6] << 8 | answer[7]);
    if (answer[0] != version_) {
        // A server refusing the version gets its own not-sent error naming its version, instead of
        // the generic mismatch.
        if (id == SessionInitiate && status == statusVersionNotSupported) {
            drop();
            throw TransportError(what + ": it speaks HART-IP version " + std::to_string(answer[0]) + ", not " +
                                     std::to_string(version_),
                                 false);
        }
        throw broken("with HART-IP version " + std::to_string(answer[0]));
    }
    if (answer[2] != id) throw broken("with message id " + std::to_string(answer[2]));
    if (sequence != sequence_) {
        throw broken("with sequence number " + std::to_string(sequence) + " instead of " + std::to_string(sequence_));
    }
    // The byte count includes the header and must equal the bytes actually received.
    if (count < headerSize || count != answer.size()) throw broken("with a byte count of " + std::to_string(count));
    Bytes reply(answer.begin() + headerSize, answer.end());
    lastTraffic_ = Clock::now();

    // The connection is kept except on session initiate, where no session exists to keep.
    if (type == Error || type == Nak) {
        if (id == SessionInitiate) drop();
        // The server refused the message: nothing of it reached the device.
        throw TransportError(what + " with " + (type == Nak ? "a NAK" : "an error") + ", status " + std::to_string(status),
                             false);
    }
    if (type != Response) throw broken("with message type " + std::to_string(type));
    // Status 8 on session initiate only warns that the server chose another inactivity time, which
    // open() reads. Any other nonzero status throws, and for session initiate it also drops the
    // half-opened connection.
    if (status != 0 && !(id == SessionInitiate && status == statusSetToNearest)) {
        if (id == SessionInitiate) drop();
        throw TransportError(what + " with status " + std::to_string(status));
    }
    return reply;
}

}  // namespace QBXHartComps::hart
