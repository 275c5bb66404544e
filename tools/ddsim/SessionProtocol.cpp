#include "tools/ddsim/SessionProtocol.h"

#include <algorithm>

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

SessionProtocol::SessionProtocol(Responder& responder, ReplyTiming timing, unsigned longestIdleMs, std::uint8_t version)
    : responder_(responder), timing_(timing), longestIdleMs_(longestIdleMs), version_(version),
      inactivityMs_(static_cast<int>(std::min<unsigned>(inactivityBeforeInitiate, longestIdleMs))) {}

std::optional<Answer> SessionProtocol::handle(const hartip::Header& h, ByteView body) {
    if (h.type != hartip::type::request) return std::nullopt;
    if (h.version != version_) {
        // A client probing for another version learns ours from the answer, and may go on.
        return Answer{hartip::message({.version = version_, .type = hartip::type::error, .id = h.id,
                                       .status = versionNotSupported, .sequence = h.sequence},
                                      {})};
    }
    hartip::Header reply{.version = version_, .type = hartip::type::response, .id = h.id, .sequence = h.sequence};
    auto refuse = [&](std::uint8_t status) {
        reply.type = hartip::type::nak;
        reply.status = status;
        return Answer{hartip::message(reply, {})};
    };
    switch (h.id) {
        case hartip::id::sessionInitiate: {
            if (body.size() < initiateBodySize) {
                reply.status = tooFewDataBytes;
                return Answer{hartip::message(reply, {})};
            }
            if (body[0] > 1) {  // neither secondary (0) nor primary (1) master
                reply.status = invalidSelection;
                return Answer{hartip::message(reply, {})};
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
            return Answer{hartip::message(reply, granted)};
        }
        case hartip::id::sessionClose:
            ended_ = true;
            return Answer{hartip::message(reply, {})};
        case hartip::id::keepAlive:
            if (!initiated_) return refuse(accessRestricted);
            return Answer{hartip::message(reply, {})};
        case hartip::id::passThrough: {
            if (!initiated_) return refuse(accessRestricted);
            std::optional<Bytes> frame = responder_.respond(body);
            if (!frame) return std::nullopt;
            std::chrono::microseconds wait = std::chrono::milliseconds(timing_.delayMs);
            if (timing_.loopTiming) wait += exchangeTime(body.size(), frame->size());
            return Answer{hartip::message(reply, *frame), wait};
        }
        default:
            return refuse(invalidSelection);
    }
}

std::optional<Bytes> SessionProtocol::published() {
    if (!initiated_ || ended_) return std::nullopt;
    std::optional<std::uint8_t> command = responder_.burstCommand();
    if (!command) return std::nullopt;
    std::optional<Bytes> frame = responder_.burst(*command);
    if (!frame) return std::nullopt;
    return hartip::message(
        {.version = version_, .type = hartip::type::publish, .id = hartip::id::passThrough, .sequence = publishSequence_++},
        *frame);
}

}  // namespace ddsim
