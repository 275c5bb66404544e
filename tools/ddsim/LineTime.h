#pragma once
// Time on a HART loop: every character 11 bits (start, 8 data, odd parity, stop) at 1200 baud.
#include <chrono>
#include <cstddef>

namespace ddsim {

// A field device's turnaround: from the end of a request to the start of its reply.
inline constexpr std::chrono::milliseconds turnaround{20};
// The preambles before each frame on the loop, request and reply.
inline constexpr int framePreambles = 5;

constexpr std::chrono::microseconds characterTime(std::size_t characters) {
    return std::chrono::microseconds(static_cast<long long>(characters) * 11 * 1000000 / 1200);
}

// A frame whose next character does not come within this time broke off: the line allows one
// character time between characters; a host's modem and a busy machine are given ten.
inline constexpr std::chrono::microseconds interCharacterGap = characterTime(10);

// A request frame and its reply frame (delimiter to checksum) on the loop, each with its
// preambles, and the turnaround between them.
constexpr std::chrono::microseconds exchangeTime(std::size_t requestFrame, std::size_t replyFrame) {
    return characterTime(framePreambles + requestFrame) + turnaround + characterTime(framePreambles + replyFrame);
}

// How long a HART-IP reply waits: `delayMs`, and with `loopTiming` the time its request and
// reply would take on a 1200-baud loop.
struct ReplyTiming {
    unsigned delayMs = 0;
    bool loopTiming = false;
};

}  // namespace ddsim
