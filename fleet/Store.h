#pragma once
// The fleet's records, written once over either engine: the lines and who owns them, the devices
// found on them with their health and values, their configurations and approved datasets, the
// findings, the audit trail.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fleet/Engine.h"

namespace fleet {

struct LineRecord {
    std::string name;
    std::string url;
    std::string addresses;  // "0-15", empty for a HART-IP device
    std::string area;
};

// A worker's ownership of a line: the epoch counts the line's owners, and every record the worker
// writes carries it; a record whose epoch is no longer the line's is refused.
struct Lease {
    std::string line;
    std::int64_t epoch = 0;
};

struct DeviceRecord {
    std::string deviceId;  // the long address in hex, "MMTTIIIIII" (fleetDeviceId in Worker.h)
    std::string line;
    int address = 0;
    std::string tag;
    std::string area;
    int manufacturer = 0;
    int deviceType = 0;
    int deviceRevision = 0;
    bool described = false;  // a registered component describes it; one that none describes is never driven
    std::string category;    // its NE 107 category as session::ne107Name names it; empty when not described
    bool drift = false;      // its configuration differs from its approved dataset
    std::string lastSeen;
};

struct ValueRecord {
    std::string name;
    std::optional<std::string> value;
    std::string unit;
    std::string quality;  // "good", "stale", "bad"
    std::string source;   // "device", "write", "default"
    std::string time;
};

struct FindingRecord {
    std::string recordKey;  // unique per record: a second delivery changes nothing
    std::string deviceId;
    std::string kind;       // "drift", "category"
    std::string detail;     // JSON
    std::string time;
};

struct AuditRecord {
    std::string recordKey;
    std::string who;
    std::string frontEnd;   // "cli", "page", "fleet"
    std::string deviceId;
    std::string variable;
    std::optional<std::string> oldValue;
    std::optional<std::string> newValue;
    std::string outcome;
    std::string time;
};

struct Configuration {
    std::string deviceId;
    std::string dataset;  // the dataset file's JSON
    std::string hash;     // SHA-256 of dataset, hex
    std::string time;     // read at, or approved at
    std::string approvedBy;  // approvals only
};

// What a cycle of one device leaves in the store.
struct CycleRecord {
    DeviceRecord device;
    std::vector<ValueRecord> values;
    std::optional<Configuration> configuration;  // when it was read in this cycle
    std::vector<FindingRecord> findings;
};

class Store {
public:
    // Brings the schema up to date (see Schema.h).
    explicit Store(Engine& engine);

    Engine& engine() { return engine_; }

    void registerLine(const LineRecord& line);
    std::vector<LineRecord> lines();

    // Takes the line when no other worker holds it: a new epoch. The lease lasts as long as this
    // store's connection (PostgreSQL) or process (SQLite), or until released.
    std::optional<Lease> acquire(const std::string& line, const std::string& worker);
    void release(const Lease& lease);
    // Whether the lease is still the line's.
    bool holds(const Lease& lease);

    // Writes one device's cycle in one transaction, unless the lease is no longer the line's: false
    // then, and nothing is written. A finding already recorded (its key) is not recorded again.
    bool record(const Lease& lease, const CycleRecord& cycle);

    std::vector<DeviceRecord> devices();
    std::vector<ValueRecord> values(const std::string& deviceId);
    std::optional<Configuration> configuration(const std::string& deviceId);
    std::vector<FindingRecord> findings();

    // Approves `dataset` for the device (by default its last configuration read): false when there
    // is none to approve.
    bool approve(const std::string& deviceId, const std::string& who, const std::optional<std::string>& dataset);
    std::optional<Configuration> approval(const std::string& deviceId);

    // An audit record; false when its key was recorded before.
    bool audit(const AuditRecord& record);
    std::vector<AuditRecord> auditTrail();

private:
    Engine& engine_;
};

// The key of a line's lock: the same for every worker on every machine.
std::int64_t lineLockKey(const std::string& line);

// SHA-256 of the text, in hex.
std::string contentHash(const std::string& text);

}  // namespace fleet
