#pragma once
// A pseudo-terminal whose master side the test drives: it plays the modem and the loop, byte by
// byte, or as a hostile peer that keeps sending.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pty_support {

using Bytes = std::vector<std::uint8_t>;

class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
        path_ = ::ptsname(master_);
        // The terminal side stays open here too, so that the master side never reads a hangup.
        keep_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Pty() {
        ::close(keep_);
        ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    const std::string& path() const { return path_; }
    int terminal() const { return keep_; }

    // What the host sent: `count` bytes, or fewer when nothing more comes within a second.
    Bytes read(std::size_t count) const {
        Bytes bytes;
        while (bytes.size() < count) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 1000) != 1) break;
            std::uint8_t buffer[256];
            ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n <= 0) break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }
    void write(const Bytes& bytes) const { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Writes what the line takes within 20 ms; false when it took nothing.
    bool offer(const std::uint8_t* bytes, std::size_t size) const {
        pollfd p{master_, POLLOUT, 0};
        return ::poll(&p, 1, 20) == 1 && ::write(master_, bytes, size) > 0;
    }

private:
    int master_ = -1, keep_ = -1;
    std::string path_;
};

// A peer that sends `unit` again and again until it is destroyed: as fast as the terminal takes
// it, or character by character at 1200 baud, with `pause` after each unit.
class HostilePeer {
public:
    HostilePeer(const Pty& pty, Bytes unit, bool atLineSpeed, std::chrono::milliseconds pause = {})
        : thread_([&pty, this, unit = std::move(unit), atLineSpeed, pause] {
              const auto character = std::chrono::microseconds(11 * 1000000 / 1200);
              while (!stop_) {
                  if (atLineSpeed) {
                      for (std::size_t i = 0; i < unit.size() && !stop_; ++i) {
                          pty.offer(&unit[i], 1);
                          std::this_thread::sleep_for(character);
                      }
                  } else {
                      pty.offer(unit.data(), unit.size());
                  }
                  if (pause.count() > 0) std::this_thread::sleep_for(pause);
              }
          }) {}
    ~HostilePeer() {
        stop_ = true;
        thread_.join();
    }
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace pty_support
