#pragma once
// The simulated devices on a HART loop: a pseudo-terminal stands for the modem's serial port. Each
// request frame (preambles, delimiter, address, command, byte count, data, checksum) goes to every
// device; the one addressed answers after its turnaround, with preambles. A device in burst mode
// sends its burst command's reply unasked, in the line's gaps.
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tools/ddsim/Responder.h"

namespace ddsim {

struct LineOptions {
    bool realTiming = false;  // the timing of a 1200-baud loop (LineTime.h); else none
    double noise = 0;         // the share of frames sent with one character garbled
    unsigned burstPeriodMs = 500;  // between the burst frames of a device in burst mode
};

class Loop {
public:
    // Opens the pseudo-terminal, raw; throws std::system_error.
    Loop(std::vector<Responder*> devices, LineOptions options);
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // The path a host opens as its serial port.
    const std::string& path() const { return path_; }
    // Answers requests and sends burst frames until `stopFd` becomes readable.
    void serve(int stopFd);

private:
    // Takes received bytes; a whole request frame comes back once its checksum byte is in.
    std::optional<Bytes> take(std::uint8_t byte);
    // Forgets a frame being received whose next character is overdue (it broke off).
    void dropBrokenFrame();
    void answer(const Bytes& request);
    // Sends preambles and `frame`, at line speed with real timing, perhaps garbled by noise.
    void send(const Bytes& frame);

    std::vector<Responder*> devices_;
    LineOptions options_;
    int master_ = -1, slave_ = -1;
    std::string path_;
    int preambles_ = 0;  // before the frame being received
    Bytes frame_;        // the frame being received, from its delimiter
    std::chrono::steady_clock::time_point frameStart_;  // its first preamble
    std::chrono::steady_clock::time_point lastCharacter_;  // when its last character came
    std::size_t received_ = 0;  // characters of the last whole request, preambles included
    std::minstd_rand noise_{18};  // a fixed seed: a run garbles the same frames every time
};

}  // namespace ddsim
