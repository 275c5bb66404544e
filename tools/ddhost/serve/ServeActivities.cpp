/*
 * Allows one activity at a time. begin() starts a write on the caller's thread, start() starts a
 * method run on the worker thread, and each one ends through end(), which also wakes abort
 * requests that are waiting on a write.
 */
#include "tools/ddhost/serve/ServeActivities.h"

namespace ddhost::serve {

bool Activities::beginLocked(const std::string& what, bool write) {
    if (running_) return false;
    running_ = true;
    write_ = write;
    abortRequested_ = false;
    what_ = what;
    outcome_ = "running";
    // Ids start at 1, so an endedId_ of 0 means that no activity has ended yet.
    ++id_;
    return true;
}

std::optional<std::uint64_t> Activities::begin(const std::string& what) {
    std::lock_guard lock(mutex_);
    if (!beginLocked(what, true)) return std::nullopt;
    return id_.load();
}

std::optional<std::uint64_t> Activities::start(const std::string& what, std::function<std::string()> job) {
    std::lock_guard lock(mutex_);
    if (!beginLocked(what, false)) return std::nullopt;
    // The previous worker ended its activity, which is the last thing it does under this lock.
    if (worker_.joinable()) worker_.join();
    // The worker finishes by calling end(), with "failed" when job throws a std::exception.
    worker_ = std::thread([this, job = std::move(job)] {
        std::string outcome;
        try {
            outcome = job();
        } catch (const std::exception&) {
            outcome = "failed";
        }
        end(outcome);
    });
    return id_.load();
}

void Activities::rename(const std::string& what) {
    std::lock_guard lock(mutex_);
    what_ = what;
}

void Activities::end(const std::string& outcome) {
    std::lock_guard lock(mutex_);
    running_ = false;
    outcome_ = outcome;
    endedId_ = id_;
    endedOutcome_ = outcome;
    ended_.notify_all();
}

Activities::AbortAnswer Activities::requestAbort() {
    std::unique_lock lock(mutex_);
    if (!running_) return {};
    if (!write_) {
        // A method run is only flagged, and the answer returns at once without waiting for the run
        // to end.
        abortRequested_ = true;
        return {AbortAnswer::Kind::Aborting, what_, {}};
    }
    const std::uint64_t write = id_;
    AbortAnswer answer{AbortAnswer::Kind::WriteEnded, what_, {}};
    // For write id 5, this waits until an activity with id 5 or later has ended.
    ended_.wait(lock, [&] { return endedId_ >= write; });
    // Empty when another activity has begun and ended since (its outcome is not this write's).
    if (endedId_ == write) answer.outcome = endedOutcome_;
    return answer;
}

void Activities::join() {
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        // The thread is moved out under the lock and joined only after the lock is released,
        // because the worker's end() takes the same lock.
        worker = std::move(worker_);
    }
    if (worker.joinable()) worker.join();
}

nlohmann::json Activities::state() const {
    std::lock_guard lock(mutex_);
    return {{"run", id_.load()}, {"running", running_}, {"method", what_}, {"outcome", outcome_}};
}

}  // namespace ddhost::serve
