#include "tools/ddhost/serve/ServeDeviceQueue.h"

#include <string>

namespace ddhost::serve {

DeviceQueue::Turn::~Turn() {
    if (queue_) queue_->release();
}

DeviceQueue::Turn DeviceQueue::user() { return take(true); }

DeviceQueue::Turn DeviceQueue::background() { return take(false); }

DeviceQueue::Turn DeviceQueue::take(bool user) {
    std::unique_lock lock(mutex_);
    if (waiting_ >= maxWaiting_)
        throw DeviceBusy("the device is busy: " + std::to_string(waiting_) + " operations wait for it; try again");
    ++waiting_;
    if (user) ++usersWaiting_;
    const bool free = changed_.wait_for(lock, maxWait_, [&] { return !busy_ && (user || usersWaiting_ == 0); });
    --waiting_;
    if (user) --usersWaiting_;
    if (!free) {
        changed_.notify_all();  // a background read may go now that this user no longer waits
        throw DeviceBusy("the device is busy: no turn came within " + std::to_string(maxWait_.count() / 1000) +
                         " s; try again");
    }
    busy_ = true;
    background_ = !user;
    owner_ = std::this_thread::get_id();
    return Turn(this);
}

void DeviceQueue::betweenExchanges() {
    std::unique_lock lock(mutex_);
    if (!busy_ || !background_ || owner_ != std::this_thread::get_id() || usersWaiting_ == 0) return;
    busy_ = false;
    changed_.notify_all();
    // The users' operations end: the link's time-outs bound each exchange.
    changed_.wait(lock, [this] { return !busy_ && usersWaiting_ == 0; });
    busy_ = true;
    background_ = true;
    owner_ = std::this_thread::get_id();
}

void DeviceQueue::release() {
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
        background_ = false;
    }
    changed_.notify_all();
}

}  // namespace ddhost::serve
