#pragma once
// The fleet's worker: it owns lines, never single devices (two masters on one loop collide), one
// thread per line. A line is taken by a lease in the store; while the worker holds it, it polls
// the line's addresses in cycles: who answers (a device that no registered component describes is
// listed as "not described" and never driven), then, for a described device, what the program
// that knows the component reads from it (health, dynamic values, the configuration now and then),
// and drift against the approved dataset. Every cycle of a device is one record under the lease.
// When the store cannot be reached, the worker goes on polling and keeps its records on disk; when
// the store is back and the line is still its own (no other worker owned it meanwhile), they are
// delivered in order, else dropped.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fleet/Plant.h"
#include "fleet/Store.h"
#include "wire/HartIp.h"
#include "wire/HartScan.h"
#include "session/Dataset.h"

namespace fleet {

// What the worker learns of one described device in a cycle.
struct DeviceReading {
    std::string category;             // NE 107 name (session::ne107Name)
    std::vector<ValueRecord> values;  // the dynamic values read in this cycle
    std::optional<session::Dataset> configuration;  // when it was asked for
    bool configurationChanged = false;  // the device says its configuration changed: read it next cycle
};

// Reads described devices over a line's transport; one per line thread, so that it may keep a
// component's session of its own.
class DeviceReader {
public:
    virtual ~DeviceReader() = default;
    virtual bool describes(const QBXHartComps::hart::DeviceIdentity& identity) = 0;
    // Throws QBXHartComps::hart::LinkError when the device fails to answer.
    virtual DeviceReading read(QBXHartComps::hart::Transport& line, const QBXHartComps::hart::PolledDevice& device,
                               bool withConfiguration) = 0;
};
using ReaderFactory = std::function<std::unique_ptr<DeviceReader>()>;

struct WorkerOptions {
    std::string engineUrl;
    std::string worker;  // this worker's name in leases and record keys
    std::chrono::milliseconds cyclePause{1000};  // between two cycles of a line
    int configurationEvery = 60;  // cycles between configuration reads (besides the first and a changed flag)
    QBXHartComps::hart::HartIpTimeouts timeouts;
    // Where a line's records wait while the store cannot be reached (RecordQueue).
    std::filesystem::path queueFolder;
};

// What a worker did, for its last words and for tests.
struct WorkerCounts {
    std::atomic<std::int64_t> cycles{0};    // device cycles recorded
    std::atomic<std::int64_t> refused{0};   // records refused because the lease was no longer the line's
    std::atomic<std::int64_t> failures{0};  // device cycles that failed on the wire
    std::atomic<std::int64_t> queued{0};    // records kept on disk while the store was away
    std::atomic<std::int64_t> delivered{0}; // of those, delivered when it came back
    std::atomic<std::int64_t> dropped{0};   // of those, dropped: another worker owned the line meanwhile
};

class Worker {
public:
    Worker(Plant plant, WorkerOptions options, ReaderFactory readers);

    // Watches the plant's lines until `stop` is set; the lines' threads end before it returns.
    void run(const std::atomic<bool>& stop);
    const WorkerCounts& counts() const { return counts_; }

private:
    void watchLine(const PlantLine& line, const std::atomic<bool>& stop);

    Plant plant_;
    WorkerOptions options_;
    ReaderFactory readers_;
    WorkerCounts counts_;
};

// The device's id as the fleet names it: its long address, "MMTTIIIIII" in hex (manufacturer's
// six bits, device type, device id).
std::string fleetDeviceId(const QBXHartComps::hart::PolledDevice& device);

}  // namespace fleet
