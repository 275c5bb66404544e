#include "tools/ddsim/Session.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

namespace ddsim {

namespace {

// Until the client initiates a session, the connection may be idle this long.
constexpr int inactivityBeforeInitiate = 60000;

// Status values of HART-IP replies, as the HART response codes of the same meaning.
constexpr std::uint8_t invalidSelection = 2;
constexpr std::uint8_t tooFewDataBytes = 5;
constexpr std::uint8_t accessRestricted = 16;
constexpr std::uint8_t versionNotSupported = 14;

constexpr std::size_t initiateBodySize = 5;  // master type, inactivity close time

}  // namespace

Session::Session(int socket, Responder& responder, int stopFd, unsigned delayMs)
    : socket_(socket), responder_(responder), stopFd_(stopFd), delayMs_(delayMs),
      inactivityMs_(inactivityBeforeInitiate) {}

void Session::run() {
    Bytes header, body;
    while (receive(header, hartip::headerSize)) {
        hartip::Header h = hartip::parseHeader(header);
        if (h.byteCount < hartip::headerSize) return;
        if (!receive(body, h.byteCount - hartip::headerSize)) return;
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
            std::uint32_t ms = getUnsigned(body.subspan(1, 4));
            inactivityMs_ = ms == 0 ? -1 : static_cast<int>(std::min<std::uint32_t>(ms, INT_MAX));
            initiated_ = true;
            return send(hartip::message(reply, body.first(initiateBodySize)));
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
            if (delayMs_ != 0 && !waitOut(delayMs_)) return false;
            return send(hartip::message(reply, *frame));
        }
        default:
            return refuse(invalidSelection);
    }
}

bool Session::receive(Bytes& into, std::size_t size) {
    into.resize(size);
    std::size_t got = 0;
    while (got < size) {
        pollfd fds[] = {{socket_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        int ready = ::poll(fds, 2, inactivityMs_);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || fds[1].revents != 0) return false;  // idle, or the server stops
        ssize_t n = ::recv(socket_, into.data() + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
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

// Lets `ms` pass; false when the server stops meanwhile.
bool Session::waitOut(unsigned ms) {
    pollfd stop{stopFd_, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&stop, 1, static_cast<int>(ms))) < 0 && errno == EINTR) {
    }
    return ready == 0;
}

}  // namespace ddsim
