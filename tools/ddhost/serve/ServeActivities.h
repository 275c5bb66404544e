#pragma once
// One activity at a time on the served host: a method run on the worker thread, or a write with
// its post-edit runs on the thread of its request. The worker thread and the state of the
// activity in progress (or the last one) have one owner, and every change happens under its lock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace ddhost::serve {

class Activities {
public:
    Activities() = default;
    // Waits for the worker thread.
    ~Activities() { join(); }
    Activities(const Activities&) = delete;
    Activities& operator=(const Activities&) = delete;

    // Begins the write `what` on the caller's thread; nullopt while another activity is in progress.
    std::optional<std::uint64_t> begin(const std::string& what);
    // Begins `what` and runs `job` on the worker thread, which ends the activity with the outcome
    // that `job` returns ("failed" when it throws); nullopt while another activity is in progress.
    std::optional<std::uint64_t> start(const std::string& what, std::function<std::string()> job);
    // Names the part of the activity in progress (a post-edit method of a write).
    void rename(const std::string& what);
    void end(const std::string& outcome);
    // What an abort request met.
    struct AbortAnswer {
        enum class Kind { Nothing, Aborting, WriteEnded } kind = Kind::Nothing;
        std::string what;     // the activity's name
        std::string outcome;  // WriteEnded: the write's outcome
    };
    // Asks a method run in progress to abort. A write is never cut between its request and its
    // reply (nor between the post-edit methods that carry it): the answer waits for its end.
    AbortAnswer requestAbort();
    // Waits for the worker thread to end its job.
    void join();

    // {"run", "running", "method", "outcome"}
    nlohmann::json state() const;
    std::uint64_t current() const { return id_; }
    // Kept apart from the host's own flag, which the host clears whenever a method starts, so that
    // an abort that comes before the run, or between the post-edit methods of a write, is not lost.
    bool abortRequested() const { return abortRequested_; }

private:
    // Under mutex_: false while another activity is in progress.
    bool beginLocked(const std::string& what, bool write);

    mutable std::mutex mutex_;
    std::condition_variable ended_;  // notified when an activity ends
    std::thread worker_;
    std::atomic<std::uint64_t> id_{0};
    // Under mutex_: the last activity that ended, and its outcome.
    std::uint64_t endedId_ = 0;
    std::string endedOutcome_;
    std::atomic<bool> abortRequested_{false};
    std::string what_, outcome_ = "none";
    bool running_ = false;
    bool write_ = false;  // the activity in progress was begun on its caller's thread: a write
};

}  // namespace ddhost::serve
