#pragma once
// One device operation at a time. The places in the queue are the users': a few of a user's
// operations (a write, a method run) wait, each for a bounded time, and one more is refused
// (DeviceBusy). A background read (the trend, the refresh, the status) never takes a user's place:
// one at most waits, and only while no user does; it is dropped when a user comes to wait, and a
// second one is dropped at once, so that pollers can never fill the queue. A turn is taken before
// the host mutex, never while holding it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace ddhost::serve {

// The device's queue is full, or a turn did not come in time: the API answers 503.
class DeviceBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DeviceQueue {
public:
    // `waiting`: how many users' operations may wait for the device at once; `wait`: how long each may wait.
    explicit DeviceQueue(std::size_t waiting = 4, std::chrono::milliseconds wait = std::chrono::seconds(20))
        : maxWaiting_(waiting), maxWait_(wait) {}

    // The device for one operation, given back when the turn ends (on any thread).
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept : queue_(other.queue_) { other.queue_ = nullptr; }
        Turn& operator=(Turn&& other) noexcept {
            std::swap(queue_, other.queue_);
            return *this;
        }
        ~Turn();

    private:
        friend class DeviceQueue;
        explicit Turn(DeviceQueue* queue) : queue_(queue) {}
        DeviceQueue* queue_ = nullptr;
    };

    // A user's turn; DeviceBusy when users fill the queue or the wait is too long.
    Turn user();
    // A background read's turn, once no user waits; DeviceBusy at once while a user or another
    // background read waits, and as soon as a user comes to wait.
    Turn background();
    // Before each exchange on the wire, on the thread that holds the turn: a background read gives
    // the device to the users that wait and goes on after them, so that a user waits at most for
    // the exchange already on the wire, not for the rest of a read of several exchanges.
    void betweenExchanges();

private:
    Turn granted(bool user);
    void release();

    const std::size_t maxWaiting_;
    const std::chrono::milliseconds maxWait_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false;
    bool background_ = false;  // the turn is a background read's, held by owner_
    std::thread::id owner_;
    std::size_t usersWaiting_ = 0;
    bool backgroundWaits_ = false;
};

}  // namespace ddhost::serve
