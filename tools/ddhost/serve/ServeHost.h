#pragma once
// The host behind the page of `ddhost serve`: the component loaded into in-memory hosts, used
// under one mutex, with what the page asks of them. Everything shown is computed by the component
// when it is asked for. Two datasets: the live one, which a device may stand behind, and the
// offline one, which is only ever held by its host. Method runs happen on a worker thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "wire/HartDeviceUrl.h"
#include "wire/HartLink.h"
#include "hostlib/MemoryHost.h"
#include "session/AuditTrail.h"
#include "session/Dataset.h"
#include "session/LoopTest.h"
#include "session/MethodRun.h"
#include "session/ReadView.h"
#include "session/VariableWrite.h"
#include "tools/ddhost/serve/ServeActivities.h"
#include "tools/ddhost/serve/ServeDeviceQueue.h"
#include "tools/ddhost/serve/ServeLog.h"
#include "tools/ddhost/serve/ServeTrendHistory.h"

namespace ddhost::serve {

// An answer of the API: HTTP status and JSON body.
struct Reply {
    int status = 200;
    nlohmann::json body;
};

// What the device picker needs to scan a line and connect to a device found on it: how a link is
// made and checked (the identity the component describes, the registered components for the
// text of another; the polling address comes with each connect), the timeouts of the line, and
// the file of the recent devices (none: nothing is remembered).
struct DevicePicking {
    QBXHartComps::hart::LinkOptions link;
    QBXHartComps::hart::HartIpTimeouts timeouts;
    bool timeoutGiven = false;  // the scan uses `timeouts` as they are, not its own short reply timeout
    std::optional<std::filesystem::path> recentFile;
};

// Which values a request reads or edits: the live tree's (root_menu; the device's, with one) or
// the offline tree's (offline_root_menu; never sent to a device).
enum class Dataset { Live, Offline };

class ServeHost {
public:
    // `host` holds the loaded and registered component; `information` is its KernelInformation.
    // Both must outlive this object. Sends of method runs go to `device`, or without one to the
    // host's simulated answers, and each is logged. When `device` is a DeviceLink, writes go to
    // the device through it, refreshes and the trend read from it; `connection` names it. A
    // device found later comes with attachDevice().
    // `offline`, a second host with the component, holds the offline dataset; without one the
    // offline tree edits the live host's values when no device stands behind it, and is refused
    // when one does.
    ServeHost(QBXHartComps::memory::Host& host, platform::Ptr<QBXHartComps::IKernelInformation> information,
              std::shared_ptr<QBXHartComps::memory::Device> device = nullptr, std::string connection = "in-memory host",
              QBXHartComps::memory::Host* offline = nullptr);
    // Waits for a method run in progress and disconnects the host's device.
    ~ServeHost();
    ServeHost(const ServeHost&) = delete;
    ServeHost& operator=(const ServeHost&) = delete;

    // Every IKernelInformation answer, and the connection.
    Reply identity(const std::string& language);
    // The BMP file of "device" or "manufacturer"; nullopt for another name.
    std::optional<std::string> icon(const std::string& which);
    // The configuration report of the live host, as a printable HTML page.
    std::string report(const std::string& language);
    // The live host's configuration as a dataset file; 409 without an identified device.
    Reply dataset();
    // The configuration values in which dataset file `file` and the live host differ, units first,
    // with labels and shown values in `language` and the file's value to write:
    // {differences: [{name, label, file, device, value}]}; 422 for a file refused.
    Reply compareDataset(const std::string& file, const std::string& language);
    // Dataset file `file` downloaded to the device as `ddhost download` does it: the configuration
    // read from the device first, the plan made in the file's context, each write with its
    // outcome, the device read again and compared with the file. A download written in part says
    // so, and gives the device's values from before it, which the page downloads back to restore.
    // `otherDevice`: the user confirmed a file saved from another device id.
    Reply downloadDataset(const std::string& file, const std::string& language, bool otherDevice);
    // The offline dataset as a file: the component a file must describe to be opened, and with
    // `serve --dataset FILE` that file, whose dataset the offline host holds now. Called before
    // the server listens.
    void offlineFile(const session::DatasetComponent& component, std::optional<std::filesystem::path> file = std::nullopt,
                     const std::optional<session::Dataset>& opened = std::nullopt);
    // {file: the offline dataset's file or null, dataset: the offline dataset as a dataset file}.
    Reply offlineDataset();
    // Dataset file `text` becomes the offline dataset; 422 for a file refused, nothing changed then.
    Reply openDataset(const std::string& text);
    // The live device's configuration becomes the offline dataset, checked as a file is; 409
    // without an identified device.
    Reply copyDeviceToOffline();
    // Writes the offline dataset to its file (a temporary file renamed over it); 409 without one.
    Reply saveOfflineDataset();
    // root_menu (live), offline_root_menu (offline), the menus that StdMenuEntry names, then the
    // menus reached from none of them, each with its sub-menus.
    Reply menuTree(const std::string& language);
    // One menu with its entries: variables (value, unit, type, handling, validity), sub-menus, methods.
    Reply menu(const std::string& name, const std::string& language, Dataset dataset = Dataset::Live);
    // Which values a refresh reads from the device: those of the dynamic class, or all.
    enum class Refresh { Dynamic, All };
    // The live menu after reading its values from the device (as menu() without one), each read
    // holding the host for itself; a lost device ends the reads and leaves the values stale.
    Reply refreshedMenu(const std::string& name, const std::string& language, Refresh which);
    Reply variable(const std::string& name, const std::string& language, Dataset dataset = Dataset::Live);
    // Writes `value` through the session's write policy, runs the post-edit methods and refreshes
    // what the refresh relations name (and, for a unit, the values in it). The status follows the outcome: 200 written, 422 rejected
    // (nothing sent), 409 refused by the device, 502 unknown or a failure of the link.
    Reply write(const std::string& name, const nlohmann::json& value, const std::string& language,
                Dataset dataset = Dataset::Live);

    // Starts method `name` on the worker thread (202); 409 while another run or write is in progress.
    Reply startRun(const std::string& name, Dataset dataset = Dataset::Live);
    // The run in progress or the last one.
    Reply runState() { return {200, activities_.state()}; }
    // Asks the run in progress to abort; 409 when none is.
    Reply abortRun();

    Reply log(std::uint64_t since, const std::string& language) { return {200, log_.since(since, language)}; }
    // The texts the component wrote to the live host's DiagnosticLog, from index `since` on.
    Reply diagnostics(std::size_t since);
    // The variables of menuObserveTrend as the host holds them, from the newest sample:
    // {"time" of that sample, "values": [{name, label, unit, value, text, error}]}. Never reads
    // the device: the sampler does.
    Reply trend(const std::string& language);
    // The server's own background read of the trend: the device's status and the variables of
    // menuObserveTrend (without a device, what the host holds), added to the history as one
    // sample; a value that was not read is none in it. False when the device was busy with a
    // user's operation: no sample then.
    bool sampleTrend();
    // Calls sampleTrend() every `period` on a thread of its own until this object ends.
    void startSampling(std::chrono::milliseconds period);
    // The history within the newest `window` ms, as at most `points` samples per series: each
    // sample the newest value of its span of time with that span's lowest and highest,
    // {"series": [{"name", "label", "unit"}] labelled in `language`, "window", "samples":
    // [{"time", "values": [{"name", "value", "min", "max"}]}]}, oldest first. The newest 86400
    // samples (a day at one a second) are kept.
    Reply trendHistory(const std::string& language, std::int64_t window, std::size_t points);
    // The device's health from the status the host holds (every reply's status byte, and command
    // 48 as the trend and the refresh read it), answered without waiting for the device:
    // {"health": "ok" | "warning" | "failure" | "not-connected" (no device) | "unknown" (the link is
    //  lost or the status read failed), "conditions": [{"variable", "bit", "severity", "text"}],
    //  "header": [menu_Header's variables: {"name", "label", "text", "unit"}], "error" when the read failed}.
    Reply health(const std::string& language);

    // The device behind the live host, from the thread that connects to it while the server
    // already listens: `connecting()` first (writes and runs wait from then on until the upload
    // has ended), then `attachDevice` uploads the device's values
    // (reporting its progress) and sends the live tree's writes and runs to it from then on;
    // throws the link's LinkError when the device cannot be reached or is another one.
    // `uploaded` is called once the values are in, before the state says "online".
    void connecting();
    void attachDevice(std::shared_ptr<QBXHartComps::hart::DeviceLink> link, const std::function<void()>& uploaded = {});
    // {"state": "none" (no device) | "connecting" | "uploading" | "online" | "lost" | "reconnecting"
    //  | "failed" (the last connect from the picker; "error" says why), "connection", "progress":
    //  {"done", "total", "text"}, "picker": whether devicePicking() was given}; answered without
    //  waiting for the host.
    Reply connection();

    // The device picker: given before the server listens, it lets the page scan a line and
    // connect to and disconnect from a device.
    void devicePicking(DevicePicking picking);
    // Who answers on the line that device URL `url` names, at the polling addresses `addresses`
    // ("N" or "N-M"): {"devices": [session::foundDeviceJson]}; 400 for a URL or range that is
    // wrong, 409 while a device is connected or another scan runs, 502 when the line cannot be
    // opened, 404 without devicePicking().
    Reply scan(const std::string& url, const std::string& addresses);
    // Connects to the device at polling address `address` on `url` on a thread of its own and
    // uploads its values, as --device does at the start (202; the connection's state follows);
    // a device that cannot be reached, or is another one, leaves the state "failed" with its
    // error. Remembered among the recent devices once it is online. 400 for a URL or address
    // that is wrong, 409 while a device is connected or being connected.
    Reply connectDevice(const std::string& url, std::int64_t address);
    // Lets the device go once the operation in progress has ended: the live values stay, stale,
    // and nothing more is sent. 409 without a device online (or lost), 503 while the device is busy.
    Reply disconnectDevice();
    // {"devices": [session::recentDeviceJson], "error" when the list cannot be read}, newest first.
    Reply recentDevices();
    // Where the changes made on the device are recorded (writes, downloads, the loop test), and
    // as whom ("page (alice)"); call before the server listens.
    void recordChanges(session::AuditTrail& trail, std::string who);
    // The loop test on the live device: each step fixes the loop current at `milliamperes` (the
    // first one begins the test): 200 {asked, confirmed, fixedOutput}; 409 without a device, or
    // refused by the device (with error); 502 a failure of the link (the test stays, to be ended);
    // 503 the device busy.
    Reply loopTestStep(double milliamperes);
    // Leaves fixed-current mode when a loop test holds it: {ended}; `why` goes to the log.
    Reply endLoopTest(const std::string& why);
    // Ends a loop test whose last step (or failed end) is `idle` old; the sampler calls it.
    void endIdleLoopTest(std::chrono::milliseconds idle);
    // While a returned token lives a page watches (its event stream is open); when the last one
    // goes, a loop test in progress is ended.
    std::shared_ptr<void> pageWatching();

    Log& eventLog() { return log_; }
    std::uint64_t currentRun() const { return activities_.current(); }
    // Whether the user asked the activity in progress to abort.
    bool abortRequested() const { return activities_.abortRequested(); }

private:
    class HostLock;
    class LoggedDevice;
    struct OfflineFile;
    struct MenuEntries;
    struct Values;
    void connectionState(std::string state);
    // The device of a connect from the picker: linked, uploaded, remembered; "failed" otherwise.
    void connectPicked(const QBXHartComps::hart::DeviceUrl& url, std::uint8_t address);
    // After a step or an end failed on the link: the loop test is ended as soon as the device answers.
    void leaveWhenBack(const QBXHartComps::hart::LinkError& error);
    // The link gives the host mutex back while its bytes are on the wire and takes it again to
    // apply the reply, so that the API's reads of what the host holds never wait for the device.
    void releaseHostOnTheWire(QBXHartComps::hart::DeviceLink& link);

    Values* valuesOf(Dataset dataset);
    // A dataset file read against the identified device and planned in its own context against
    // the live host's values; a reply when it cannot be. The host lock held.
    struct PlannedDownload;
    std::optional<Reply> planFileDownload(const std::string& file, const std::string& language, PlannedDownload& out);
    // openDataset, logged as `what`.
    Reply openDatasetText(const std::string& text, const std::string& what);
    // The live host's configuration as a dataset of the identified device, made now by this
    // server. The live values came from the device at times the dataset does not keep.
    session::Dataset liveDataset(const std::string& language);
    // How writes of the live host reach the device, logged; a post-edit run is named as part of
    // `activity`, and logged as run for `written`.
    session::WriteChannel liveWriteChannel(const std::string& activity, const std::string& written);
    // The event log's entry for a write's outcome.
    void logWritten(const std::string& name, const session::WriteOutcome& outcome);
    nlohmann::json variableEntry(Values& values, const std::string& name, const std::string& language);
    nlohmann::json menuNode(const std::string& name, const std::string& language, std::vector<std::string>& path);
    MenuEntries computeMenu(QBXHartComps::memory::Host& host, const std::string& name);
    std::vector<std::string> stdMenuNames(std::map<std::string, std::vector<int>>& ids);
    // Runs `name` on this thread (the host lock held) and logs it.
    session::MethodOutcome runLogged(QBXHartComps::memory::Host& host, const std::string& name, const std::string& why);
    // What a write refreshed, and which of those the device did not give (they keep the values
    // the host had, now stale).
    struct Refreshed {
        std::vector<std::string> items, stale;
    };
    Refreshed refresh(Values& values, const std::string& variable);
    // Reads what the device holds for `name` and logs the exchanges; false when the device did
    // not give it (a failure is logged).
    bool readFromDevice(const std::string& name);
    void logExchange(const QBXHartComps::hart::Exchange& exchange);
    // Reads command 48 in the background, once a second at most, for health(); false when the
    // device did not answer it (now, or within that second): a background read then stops.
    bool readAdditionalStatus();

    QBXHartComps::memory::Host& host_;
    platform::Ptr<QBXHartComps::IKernelInformation> information_;
    std::shared_ptr<QBXHartComps::hart::DeviceLink> link_;  // null: no device behind the host
    std::shared_ptr<LoggedDevice> logged_;                  // the live host's sends
    std::mutex connectionMutex_;  // guards the four below
    std::string connection_;
    std::string connectionState_ = "none";
    std::string connectionError_;  // why the state is "failed"
    QBXHartComps::hart::Progress progress_;
    std::optional<DevicePicking> picking_;  // set before the server listens, then only read
    std::thread connector_;                 // the picker's connect in progress, or the last one
    std::mutex scanMutex_;                  // one scan at a time
    DeviceQueue device_;  // taken before hostMutex_, never while holding it
    std::optional<DeviceQueue::Turn> connectingTurn_;  // from connecting() to the upload's end
    std::mutex hostMutex_;
    TrendHistory trendHistory_{86400};  // a day at a sample a second; guarded by hostMutex_
    std::vector<std::string> trendNames_;              // the newest sample's series, guarded by hostMutex_
    std::map<std::string, std::string> trendErrors_;   // why a series of it has no value, guarded by hostMutex_
    std::int64_t trendTime_ = 0;                       // its time (ms since the epoch), guarded by hostMutex_
    std::chrono::steady_clock::time_point statusReadAt_;  // guarded by hostMutex_, as the one below
    std::optional<std::string> statusError_;               // the last read of command 48 failed
    Log log_;
    std::unique_ptr<Values> live_, offline_;  // offline_ null: no offline host
    std::shared_ptr<OfflineFile> offlineFile_;  // null until offlineFile()
    Activities activities_;
    session::AuditContext audit_;
    std::unique_ptr<session::LoopTest> loopTest_;          // guarded by hostMutex_
    std::chrono::steady_clock::time_point loopTestUsed_;  // its last step, guarded by hostMutex_
    std::mutex watchMutex_;  // guards the one below
    std::size_t watching_ = 0;
    std::mutex samplerMutex_;  // guards the one below
    bool samplerStops_ = false;
    std::condition_variable samplerWakes_;
    std::thread sampler_;
};

}  // namespace ddhost::serve
