#pragma once
// What an upload sends: of every read that the component's commands offer, the set whose replies
// carry every value that any of them carries, each value once, at the least time on the line.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "hostlib/QBXHartComps.h"

namespace QBXHartComps::hart {

// One read the device answers: a command, for an indexed read at one position of its index.
struct UploadRead {
    Int16 command = 0;
    std::string name;     // the command's item name
    std::string index;    // the index variable an indexed read sets first; empty for other reads
    Int16 position = 0;   // the index's value
    // The values the reply carries, in message order: variable names, and "NAME[POSITION]" for an
    // element of the indexed array that names the same variable as other elements (each position
    // holds another value of the device: the display formats of `format`).
    std::vector<std::string> carries;
    std::size_t requestFrame = 0, replyFrame = 0;  // bytes from delimiter to checksum
    std::chrono::microseconds lineTime{};          // with preambles and the turnaround
};

struct UploadPlan {
    // The identity exchange that the upload made first, whose values count as read; empty when
    // the device was identified before (or for a plan made without the device).
    std::vector<UploadRead> identity;
    std::vector<UploadRead> reads;    // what the upload sends after it, in order
    std::vector<UploadRead> offered;  // every read the commands offer, which `reads` are chosen from
    int requestPreambles = 0, replyPreambles = 0;

    std::chrono::microseconds lineTime() const;  // of the identity exchange and the reads
};

// Of `offered`, the reads whose replies together carry every value that any of them carries and
// `known` does not hold, at the least total line time (ties: the fewer reads, then the earlier);
// their positions in `offered`, ascending.
std::vector<std::size_t> cheapestCover(const std::vector<UploadRead>& offered, const std::vector<std::string>& known);

}  // namespace QBXHartComps::hart
