/*
 * Hands out turns at the device one holder at a time, and puts users' operations ahead of
 * background reads. user() waits up to maxWait_ for the device to come free and refuses when
 * maxWaiting_ users already wait; background() gives up as soon as any user waits. A Turn gives
 * the device back in its destructor. A background holder that calls betweenExchanges lets the
 * waiting users go first and then takes the device back.
 */
#include "tools/ddhost/serve/ServeDeviceQueue.h"

#include <string>

namespace ddhost::serve {

// A Turn whose queue_ is null gives back nothing.
DeviceQueue::Turn::~Turn() {
    if (queue_) queue_->release();
}

DeviceQueue::Turn DeviceQueue::user() {
    std::unique_lock lock(mutex_);
    if (usersWaiting_ >= maxWaiting_)
        throw DeviceBusy("the device is busy: " + std::to_string(usersWaiting_) + " operations wait for it; try again");
    ++usersWaiting_;
    changed_.notify_all();  // a background read that waits gives up its wait
    // wait_for returns false only when maxWait_ has passed with the device still busy.
    const bool free = changed_.wait_for(lock, maxWait_, [&] { return !busy_; });
    --usersWaiting_;
    if (!free) {
        changed_.notify_all();  // a background read may go now that this user no longer waits
        throw DeviceBusy("the device is busy: no turn came within " + std::to_string(maxWait_.count() / 1000) +
                         " s; try again");
    }
    return granted(true);
}

DeviceQueue::Turn DeviceQueue::background() {
    std::unique_lock lock(mutex_);
    const auto dropped = [] { return DeviceBusy("the device is busy with a user's operation; this background read is dropped"); };
    // At most one background read waits at a time, and none waits while a user does.
    if (usersWaiting_ > 0 || backgroundWaits_) throw dropped();
    backgroundWaits_ = true;
    const bool ended = changed_.wait_for(lock, maxWait_, [&] { return !busy_ || usersWaiting_ > 0; });
    backgroundWaits_ = false;
    // A wait woken by a user's arrival drops the read even if the device is free.
    if (ended && usersWaiting_ > 0) throw dropped();
    if (!ended) {
        throw DeviceBusy("the device is busy: no turn came within " + std::to_string(maxWait_.count() / 1000) +
                         " s; try again");
    }
    return granted(false);
}

DeviceQueue::Turn DeviceQueue::granted(bool user) {
    busy_ = true;
    background_ = !user;
    owner_ = std::this_thread::get_id();
    return Turn(this);
}

void DeviceQueue::betweenExchanges() {
    std::unique_lock lock(mutex_);
    // Returns at once unless the calling thread holds a background turn and at least one user
    // waits.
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
