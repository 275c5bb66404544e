#pragma once
// One HART-IP session's messages, whatever carries them (a TCP connection, plain or TLS, or a UDP
// client's datagrams): session initiate, keep-alive, pass-through to the Responder, session close,
// and the publish messages of a device in burst mode.
#include <chrono>
#include <cstdint>
#include <optional>

#include "tools/ddsim/Encoding.h"
#include "tools/ddsim/HartIp.h"
#include "tools/ddsim/LineTime.h"
#include "tools/ddsim/Responder.h"

namespace ddsim {

struct Answer {
    Bytes message;
    std::chrono::microseconds delay{0};  // how long the answer waits before it is sent
};

class SessionProtocol {
public:
    // `version`: the HART-IP version the session speaks (2 on a secure channel, 1 otherwise). The
    // session closes after `longestIdleMs` without a message, whatever inactivity time its client
    // asks for (0 included).
    SessionProtocol(Responder& responder, ReplyTiming timing, unsigned longestIdleMs, std::uint8_t version);

    // The answer to one message, if any. After a session close (or a client that broke the
    // protocol) ended() is true.
    std::optional<Answer> handle(const hartip::Header& header, ByteView body);
    bool ended() const { return ended_; }
    // The device's burst frame as a publish message, once the session is initiated and while the
    // device is in burst mode.
    std::optional<Bytes> published();
    // How long the session may stay idle now.
    int inactivityMs() const { return inactivityMs_; }

private:
    Responder& responder_;
    ReplyTiming timing_;
    unsigned longestIdleMs_;
    std::uint8_t version_;
    bool initiated_ = false;
    bool ended_ = false;
    int inactivityMs_;
    std::uint16_t publishSequence_ = 0;
};

}  // namespace ddsim
