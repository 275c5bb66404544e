#pragma once
// The host behind the page of `ddhost serve`: the component loaded into the in-memory host,
// used under one mutex, with what the page asks of it. Everything shown is computed by the
// component when it is asked for: identity, menus, labels, values, units, handling, validity,
// types, post-edit methods and refresh relations. Method runs happen on a worker thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostlib/HartLink.h"
#include "hostlib/MemoryHost.h"
#include "tools/ddhost/ServeLog.h"

namespace ddhost::serve {

// An answer of the API: HTTP status and JSON body.
struct Reply {
    int status = 200;
    nlohmann::json body;
};

class ServeHost {
public:
    // `host` holds the loaded and registered component; `information` is its KernelInformation.
    // Both must outlive this object. Sends of method runs go to `device`, or without one to the
    // host's simulated answers, and each is logged. When `device` is a DeviceLink, writes go to
    // the device through it, refreshes and the trend read from it; `connection` names it.
    ServeHost(QBXHartComps::memory::Host& host, platform::Ptr<QBXHartComps::IKernelInformation> information,
              std::shared_ptr<QBXHartComps::memory::Device> device = nullptr, std::string connection = "in-memory host");
    // Waits for a method run in progress and disconnects the host's device.
    ~ServeHost();
    ServeHost(const ServeHost&) = delete;
    ServeHost& operator=(const ServeHost&) = delete;

    // Every IKernelInformation answer.
    Reply identity(const std::string& language);
    // The BMP file of "device" or "manufacturer"; nullopt for another name.
    std::optional<std::string> icon(const std::string& which);
    // root_menu, offline_root_menu, the menus that StdMenuEntry names, then the menus reached from
    // none of them, each with its sub-menus.
    Reply menuTree(const std::string& language);
    // One menu with its entries: variables (value, unit, type, handling, validity), sub-menus, methods.
    Reply menu(const std::string& name, const std::string& language);
    Reply variable(const std::string& name, const std::string& language);
    // Checks `value` against the variable as computed now; writes it, runs the post-edit methods and
    // refreshes what the refresh relations name. A refused value writes nothing (status 422).
    Reply write(const std::string& name, const nlohmann::json& value, const std::string& language);

    // Starts method `name` on the worker thread (202); 409 while another run is in progress.
    Reply startRun(const std::string& name);
    // The run in progress or the last one.
    Reply runState();
    // Asks the run in progress to abort; 409 when none is.
    Reply abortRun();

    Reply log(std::uint64_t since, const std::string& language) { return {200, log_.since(since, language)}; }
    // The texts the component wrote to the DiagnosticLog, from index `since` on.
    Reply diagnostics(std::size_t since);
    // The current values of the variables of menuObserveTrend.
    Reply trend(const std::string& language);

    // The description of response code `code` in the computed `command`; empty when it has none.
    std::string responseDescription(const platform::Ptr<QBXHartComps::CommandDefinition>& command, QBXHartComps::Int32 code);
    Log& eventLog() { return log_; }
    std::uint64_t currentRun() const { return runId_; }
    // Whether the user asked the activity in progress to abort.
    bool abortRequested() const { return abortRequested_; }

private:
    class HostLock;
    struct MenuEntries;

    nlohmann::json variableEntry(const std::string& name, const std::string& language);
    std::string unitText(const std::string& name, const std::string& constantUnit, const std::string& language);
    nlohmann::json menuNode(const std::string& name, const std::string& language, std::vector<std::string>& path);
    MenuEntries computeMenu(const std::string& name);
    std::vector<std::string> stdMenuNames(std::map<std::string, std::vector<int>>& ids);
    // One activity at a time, a method run or a write with its post-edit runs: false while one is in progress.
    std::optional<std::uint64_t> beginActivity(const std::string& what);
    void endActivity(const std::string& outcome);
    // Runs `name` on this thread (the host lock held) and logs it; returns the outcome.
    std::string runLogged(const std::string& name, const std::string& why);
    std::vector<std::string> refresh(const std::string& variable);
    // Reads what the device holds for `name` and logs the exchanges; a failure is logged.
    void readFromDevice(const std::string& name);
    // Writes the checked value through the link; nullopt when written, else the failure's reply.
    std::optional<Reply> writeToDevice(const std::string& name, const platform::Variant& value);
    void logExchange(const QBXHartComps::hart::Exchange& exchange);

    QBXHartComps::memory::Host& host_;
    platform::Ptr<QBXHartComps::IKernelInformation> information_;
    std::shared_ptr<QBXHartComps::hart::DeviceLink> link_;  // null: no device behind the host
    std::string connection_;
    std::mutex hostMutex_;
    Log log_;
    std::map<std::string, std::vector<std::string>> refreshes_;  // right-side variable -> left-side items
    std::map<std::string, std::string> unitVariables_;          // dependent variable -> unit variable

    // The run in progress or the last one; guarded by runMutex_.
    std::mutex runMutex_;
    std::thread worker_;
    std::atomic<std::uint64_t> runId_{0};
    // Kept apart from the host's own flag, which the host clears whenever a method starts, so that
    // an abort that comes before the run, or between the post-edit methods of a write, is not lost.
    std::atomic<bool> abortRequested_{false};
    std::string runMethod_, runOutcome_ = "none";
    bool running_ = false;
};

}  // namespace ddhost::serve
