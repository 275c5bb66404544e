#pragma once
// How long an exchange takes on a HART loop: every character 11 bits (start, 8 data, odd parity,
// stop) at 1200 baud, the preambles included, and the device's turnaround between request and reply.
#include <chrono>
#include <cstddef>

namespace QBXHartComps::hart {

// The preambles of a frame when the device asked for no other count: the fewest HART allows.
inline constexpr int defaultPreambles = 5;
// A field device's usual time from the end of a request to the first preamble of its reply.
inline constexpr std::chrono::milliseconds typicalTurnaround{20};

// `characters` at 1200 baud, 11 bits each.
constexpr std::chrono::microseconds characterTime(std::size_t characters) {
    return std::chrono::microseconds(static_cast<long long>(characters) * 11 * 1000000 / 1200);
}

// The longest frame, delimiter to checksum: a long address and 255 bytes of data.
inline constexpr std::size_t longestFrame = 1 + 5 + 1 + 1 + 255 + 1;
// Preambles before a frame that a master still takes as one; a device asks for 20 at most.
inline constexpr int mostPreamblesTaken = 30;
// How long a field device may take to start its reply once the request is over (28 character times).
inline constexpr std::chrono::microseconds slaveTimeout = characterTime(28);
// The longest gap between two characters of a frame: the line allows one character time; a USB
// modem's latency timer and a busy machine are given ten.
inline constexpr std::chrono::microseconds interCharacterTimeout = characterTime(10);
// The longest reply on the line, its preambles counted, with one inter-character time-out of slack.
inline constexpr std::chrono::microseconds longestReplyTime =
    characterTime(longestFrame + static_cast<std::size_t>(mostPreamblesTaken)) + interCharacterTimeout;

// A request frame and its reply frame (delimiter to checksum) with their preambles and the turnaround.
constexpr std::chrono::microseconds exchangeTime(std::size_t requestFrame, int requestPreambles, std::size_t replyFrame,
                                                 int replyPreambles,
                                                 std::chrono::microseconds turnaround = typicalTurnaround) {
    return characterTime(requestFrame + static_cast<std::size_t>(requestPreambles)) + turnaround +
           characterTime(replyFrame + static_cast<std::size_t>(replyPreambles));
}

}  // namespace QBXHartComps::hart
