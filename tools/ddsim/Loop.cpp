#include "tools/ddsim/Loop.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "tools/ddsim/LineTime.h"

namespace ddsim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t preamble = 0xFF;

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

Loop::Loop(std::vector<Responder*> devices, LineOptions options) : devices_(std::move(devices)), options_(options) {
    // Non-blocking: burst frames that no host reads fill the terminal's buffer, and are then lost
    // rather than stopping the loop.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0) fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("unlockpt");
    path_ = ::ptsname(master_);
    // The device keeps the terminal side open too, so that a host may come and go.
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) fail("open pty");
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    if (::tcsetattr(slave_, TCSANOW, &raw) != 0) fail("tcsetattr");
}

Loop::~Loop() {
    ::close(slave_);
    ::close(master_);
}

void Loop::dropBrokenFrame() {
    if ((preambles_ > 0 || !frame_.empty()) && Clock::now() - lastCharacter_ > interCharacterGap) {
        preambles_ = 0;
        frame_.clear();
    }
}

std::optional<Bytes> Loop::take(std::uint8_t byte) {
    dropBrokenFrame();
    lastCharacter_ = Clock::now();
    if (frame_.empty()) {
        if (byte == preamble) {
            if (preambles_++ == 0) frameStart_ = Clock::now();
            return std::nullopt;
        }
        const bool delimiter = byte == delimiter::shortRequest || byte == delimiter::longRequest;
        if (preambles_ < 2 || !delimiter) {
            preambles_ = 0;
            return std::nullopt;
        }
        frame_.push_back(byte);
        return std::nullopt;
    }
    frame_.push_back(byte);
    const std::size_t header = 1 + ((frame_[0] & 0x80) ? 5 : 1) + 2;
    if (frame_.size() < header || frame_.size() < header + frame_[header - 1] + 1) return std::nullopt;
    Bytes frame = std::move(frame_);
    frame_.clear();
    received_ = frame.size() + static_cast<std::size_t>(preambles_);
    preambles_ = 0;
    return frame;
}

void Loop::send(const Bytes& frame) {
    Bytes wire(framePreambles + frame.size(), preamble);
    std::copy(frame.begin(), frame.end(), wire.begin() + framePreambles);
    if (options_.noise > 0 && std::uniform_real_distribution<double>(0, 1)(noise_) < options_.noise) {
        // A parity error: one bit of one character after the preambles flipped.
        std::uniform_int_distribution<std::size_t> at(framePreambles, wire.size() - 1);
        wire[at(noise_)] ^= 0x01;
    }
    // Each character is handed over once it has crossed the line, its own time from the frame's
    // start, so that sleeping late does not add up.
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < wire.size(); ++i) {
        if (options_.realTiming) std::this_thread::sleep_until(start + characterTime(i + 1));
        if (::write(master_, &wire[i], 1) != 1) return;  // the buffer is full: nobody listens, the frame is lost
    }
}

void Loop::answer(const Bytes& request) {
    // With real timing the request took its time on the line too.
    if (options_.realTiming) std::this_thread::sleep_until(frameStart_ + characterTime(received_));
    for (Responder* device : devices_) {
        std::optional<Bytes> reply = device->respond(request);
        if (!reply) continue;
        std::this_thread::sleep_for(options_.realTiming ? turnaround : std::chrono::milliseconds(0));
        send(*reply);
        return;
    }
}

void Loop::serve(int stopFd) {
    const auto period = std::chrono::milliseconds(options_.burstPeriodMs);
    Clock::time_point nextBurst = Clock::now() + period;
    for (;;) {
        // Burst mode may be switched on at any time, so the loop wakes for it every period.
        int timeout = static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(nextBurst - Clock::now()).count()));
        // A frame being received is dropped once its next character is overdue.
        if (preambles_ > 0 || !frame_.empty()) {
            const auto gap = std::chrono::ceil<std::chrono::milliseconds>(interCharacterGap);
            timeout = std::min(timeout, static_cast<int>(gap.count()));
        }
        pollfd fds[2] = {{master_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) fail("poll");
        if (fds[1].revents & POLLIN) return;
        if (fds[0].revents & POLLIN) {
            std::uint8_t buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i) {
                if (std::optional<Bytes> request = take(buffer[i])) answer(*request);
            }
        }
        dropBrokenFrame();
        // A burst frame goes out only while no request is arriving, in the line's own gap.
        if (Clock::now() >= nextBurst && frame_.empty() && preambles_ == 0) {
            for (Responder* device : devices_) {
                std::optional<std::uint8_t> command = device->burstCommand();
                if (!command) continue;
                if (std::optional<Bytes> frame = device->burst(*command)) send(*frame);
            }
            nextBurst = Clock::now() + period;
        }
    }
}

}  // namespace ddsim
