#pragma once
// One activity at a time on the served host: a method run on the worker thread, or a write with
// its post-edit runs on the thread of its request. The worker thread and the state of the
// activity in progress (or the last one) have one owner, and every change happens under its lock.
#include <atomic>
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

    // Begins `what` on the caller's thread; nullopt while another activity is in progress.
    std::optional<std::uint64_t> begin(const std::string& what);
    // Begins `what` and runs `job` on the worker thread, which ends the activity with the outcome
    // that `job` returns ("failed" when it throws); nullopt while another activity is in progress.
    std::optional<std::uint64_t> start(const std::string& what, std::function<std::string()> job);
    // Names the part of the activity in progress (a post-edit method of a write).
    void rename(const std::string& what);
    void end(const std::string& outcome);
    // Asks the activity in progress to abort; the name of what is running, nullopt when nothing is.
    std::optional<std::string> requestAbort();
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
    bool beginLocked(const std::string& what);

    mutable std::mutex mutex_;
    std::thread worker_;
    std::atomic<std::uint64_t> id_{0};
    std::atomic<bool> abortRequested_{false};
    std::string what_, outcome_ = "none";
    bool running_ = false;
};

}  // namespace ddhost::serve
