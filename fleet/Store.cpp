/*
 * Stores and reads the fleet's records through an Engine, passing every value as a text Field and
 * reading every column back as text that the helpers below convert. A line is owned by taking the
 * engine lock keyed by lineLockKey and then raising the line's epoch in a transaction; record
 * writes a device's cycle only if that epoch is still the line's, and release clears the owner and
 * drops the lock. The constructor upgrades the schema before any other call, so each method
 * assumes the tables exist.
 */
#include "fleet/Store.h"

#include <openssl/evp.h>

#include "fleet/Schema.h"
#include "session/Timestamps.h"

namespace fleet {

namespace {

// A NULL column reads as an empty string.
std::string text(const Field& field) { return field.value_or(""); }
// A NULL column reads as 0; a non-numeric text makes std::stoi throw.
int number(const Field& field) { return field ? std::stoi(*field) : 0; }
// The reverse of text(): an empty string is stored as NULL, so tag "" and a missing tag read back
// the same.
Field optional(const std::string& value) { return value.empty() ? Field() : Field(value); }

// The indexes follow the column order of the SELECT in devices(); a column added there must be
// added here at the same place.
DeviceRecord deviceFrom(const Row& row) {
    DeviceRecord d;
    d.deviceId = text(row[0]);
    d.line = text(row[1]);
    d.address = number(row[2]);
    d.tag = text(row[3]);
    d.area = text(row[4]);
    d.manufacturer = number(row[5]);
    d.deviceType = number(row[6]);
    d.deviceRevision = number(row[7]);
    d.described = number(row[8]) != 0;
    d.category = text(row[9]);
    d.drift = number(row[10]) != 0;
    d.lastSeen = text(row[11]);
    return d;
}

}  // namespace

std::int64_t lineLockKey(const std::string& line) {
    // 64-bit FNV-1a: the offset basis here, then for each byte an XOR followed by a multiply by
    // the FNV prime, so one line name gives the same key on every machine.
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a over a prefix that keeps it apart from other locks
    // The prefix is hashed with the name, so "A" and "B" differ in the hash input only after the
    // shared prefix.
    for (char c : "qbx fleet line " + line) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    // Clearing the top two bits keeps the key in [0, 2^62), a non-negative value that also fits
    // the SQLite engine's byte offsets unchanged.
    return static_cast<std::int64_t>(hash & 0x3fff'ffff'ffff'ffffULL);
}

std::string contentHash(const std::string& content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-256 gives 32 bytes, so length becomes 32 and the hex string 64 characters.
    EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        // High nibble first: a byte 0x3a gives "3a".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

Store::Store(Engine& engine) : engine_(engine) { upgradeSchema(engine_); }

void Store::registerLine(const LineRecord& line) {
    // Registering a line again updates its url, addresses and area in place; its epoch and owner
    // are kept.
    engine_.execute(
        "INSERT INTO lines (name, url, addresses, area) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (name) DO UPDATE SET url = excluded.url, addresses = excluded.addresses, area = excluded.area",
        {line.name, line.url, optional(line.addresses), optional(line.area)});
}

std::vector<LineRecord> Store::lines() {
    std::vector<LineRecord> out;
    for (const Row& row : engine_.query("SELECT name, url, addresses, area FROM lines ORDER BY name")) {
        out.push_back({text(row[0]), text(row[1]), text(row[2]), text(row[3])});
    }
    return out;
}

std::optional<Lease> Store::acquire(const std::string& line, const std::string& worker) {
    std::int64_t key = lineLockKey(line);
    // The lock is taken before the row is touched, so only the worker holding it raises the epoch;
    // a held lock means another worker owns the line.
    if (!engine_.tryLock(key)) return std::nullopt;
    try {
        // Raising the epoch and reading it back happen in one statement under inTransaction, so
        // the returned epoch is the one this worker set, e.g. 7 becomes 8 and the lease carries 8.
        auto rows = inTransaction(engine_, [&] {
            return engine_.query("UPDATE lines SET epoch = epoch + 1, owner = $2, owned_since = $3 WHERE name = $1 RETURNING epoch",
                                 {line, worker, session::utcNow()});
        });
        // No row matched the name, so the lock taken above is given back at once.
        if (rows.empty()) {
            engine_.unlock(key);
            return std::nullopt;  // not a registered line
        }
        return Lease{line, std::stoll(*rows[0][0])};
    } catch (...) {
        engine_.unlock(key);
        throw;
    }
}

void Store::release(const Lease& lease) {
    // The epoch condition keeps a stale lease from clearing a newer owner; parameters are bound as
    // text, hence the CAST to compare with the integer column.
    engine_.execute("UPDATE lines SET owner = NULL WHERE name = $1 AND epoch = CAST($2 AS BIGINT)",
                    {lease.line, std::to_string(lease.epoch)});
    // The lock is dropped even when the UPDATE matched no row.
    engine_.unlock(lineLockKey(lease.line));
}

bool Store::holds(const Lease& lease) {
    auto rows = engine_.query("SELECT epoch FROM lines WHERE name = $1", {lease.line});
    // The column comes back as decimal text, so it is compared with the epoch's decimal string,
    // e.g. "8" against 8.
    return !rows.empty() && rows[0][0] == std::to_string(lease.epoch);
}

bool Store::record(const Lease& lease, const CycleRecord& cycle) {
    return inTransaction(engine_, [&] {
        // The line's row stays as read until the commit, so no new owner comes between the check and the writes.
        auto rows = engine_.query(std::string("SELECT epoch FROM lines WHERE name = $1") + engine_.dialect().forShare, {lease.line});
        // Returning false from inside the transaction writes nothing for a lease another worker
        // has superseded.
        if (rows.empty() || rows[0][0] != std::to_string(lease.epoch)) return false;
        const DeviceRecord& d = cycle.device;
        std::string epoch = std::to_string(lease.epoch);
        // The device row takes the writer's epoch, so every row shows which lease last wrote it;
        // booleans are stored as "1" and "0".
        engine_.execute(
            "INSERT INTO devices (device_id, line, address, tag, area, manufacturer, device_type, device_revision, described, "
            "category, drift, last_seen, epoch) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13) "
            "ON CONFLICT (device_id) DO UPDATE SET line = excluded.line, address = excluded.address, tag = excluded.tag, "
            "area = excluded.area, manufacturer = excluded.manufacturer, device_type = excluded.device_type, "
            "device_revision = excluded.device_revision, described = excluded.described, category = excluded.category, "
            "drift = excluded.drift, last_seen = excluded.last_seen, epoch = excluded.epoch",
            {d.deviceId, d.line, std::to_string(d.address), optional(d.tag), optional(d.area), std::to_string(d.manufacturer),
             std::to_string(d.deviceType), std::to_string(d.deviceRevision), d.described ? "1" : "0", optional(d.category),
             d.drift ? "1" : "0", d.lastSeen, epoch});
        // One row per device and value name: a later cycle overwrites the earlier value rather
        // than adding one.
        for (const ValueRecord& v : cycle.values) {
            engine_.execute(
                "INSERT INTO device_values (device_id, name, value, unit, quality, source, time) VALUES ($1, $2, $3, $4, $5, $6, $7) "
                "ON CONFLICT (device_id, name) DO UPDATE SET value = excluded.value, unit = excluded.unit, "
                "quality = excluded.quality, source = excluded.source, time = excluded.time",
                {d.deviceId, v.name, v.value, optional(v.unit), v.quality, v.source, optional(v.time)});
        }
        // A configuration is written only in cycles that read one; otherwise the stored one stays.
        if (const auto& c = cycle.configuration) {
            engine_.execute(
                "INSERT INTO configurations (device_id, dataset, hash, read_at) VALUES ($1, $2, $3, $4) "
                "ON CONFLICT (device_id) DO UPDATE SET dataset = excluded.dataset, hash = excluded.hash, read_at = excluded.read_at",
                {d.deviceId, c->dataset, c->hash, c->time});
        }
        for (const FindingRecord& f : cycle.findings) {
            // The record key makes a second delivery of the same finding a no-op, e.g. after a
            // queue is replayed.
            engine_.execute(
                "INSERT INTO findings (record_key, device_id, kind, detail, time, epoch) VALUES ($1, $2, $3, $4, $5, $6) "
                "ON CONFLICT (record_key) DO NOTHING",
                {f.recordKey, f.deviceId, f.kind, f.detail, f.time, epoch});
        }
        return true;
    });
}

std::vector<DeviceRecord> Store::devices() {
    std::vector<DeviceRecord> out;
    for (const Row& row : engine_.query(
             "SELECT device_id, line, address, tag, area, manufacturer, device_type, device_revision, described, category, "
             "drift, last_seen FROM devices ORDER BY line, address, device_id")) {
        out.push_back(deviceFrom(row));
    }
    return out;
}

std::vector<ValueRecord> Store::values(const std::string& deviceId) {
    std::vector<ValueRecord> out;
    for (const Row& row : engine_.query(
             "SELECT name, value, unit, quality, source, time FROM device_values WHERE device_id = $1 ORDER BY name", {deviceId})) {
        // The value keeps its optional so that a NULL value stays distinct from an empty one.
        out.push_back({text(row[0]), row[1], text(row[2]), text(row[3]), text(row[4]), text(row[5])});
    }
    return out;
}

std::optional<Configuration> Store::configuration(const std::string& deviceId) {
    auto rows = engine_.query("SELECT dataset, hash, read_at FROM configurations WHERE device_id = $1", {deviceId});
    if (rows.empty()) return std::nullopt;
    // A read configuration has no approver, hence the empty last field.
    return Configuration{deviceId, text(rows[0][0]), text(rows[0][1]), text(rows[0][2]), ""};
}

std::vector<FindingRecord> Store::findings() {
    std::vector<FindingRecord> out;
    for (const Row& row : engine_.query("SELECT record_key, device_id, kind, detail, time FROM findings ORDER BY id")) {
        out.push_back({text(row[0]), text(row[1]), text(row[2]), text(row[3]), text(row[4])});
    }
    return out;
}

bool Store::approve(const std::string& deviceId, const std::string& who, const std::optional<std::string>& dataset) {
    std::string content;
    // An explicit dataset wins; otherwise the last configuration read is approved as it stands.
    if (dataset) {
        content = *dataset;
    } else if (auto read = configuration(deviceId)) {
        content = read->dataset;
    } else {
        return false;
    }
    // One approval per device: a new one replaces the dataset, hash, approver and time of the old.
    engine_.execute(
        "INSERT INTO approvals (device_id, dataset, hash, approved_by, approved_at) VALUES ($1, $2, $3, $4, $5) "
        "ON CONFLICT (device_id) DO UPDATE SET dataset = excluded.dataset, hash = excluded.hash, "
        "approved_by = excluded.approved_by, approved_at = excluded.approved_at",
        {deviceId, content, contentHash(content), who, session::utcNow()});
    return true;
}

std::optional<Configuration> Store::approval(const std::string& deviceId) {
    auto rows = engine_.query("SELECT dataset, hash, approved_at, approved_by FROM approvals WHERE device_id = $1", {deviceId});
    if (rows.empty()) return std::nullopt;
    return Configuration{deviceId, text(rows[0][0]), text(rows[0][1]), text(rows[0][2]), text(rows[0][3])};
}

bool Store::audit(const AuditRecord& r) {
    engine_.execute(
        "INSERT INTO audit (record_key, who, front_end, device_id, variable, old_value, new_value, outcome, time) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (record_key) DO NOTHING",
        {r.recordKey, r.who, r.frontEnd, optional(r.deviceId), optional(r.variable), r.oldValue, r.newValue, r.outcome, r.time});
    // changed() counts the row inserted by this statement: 1 for a new key, 0 when DO NOTHING
    // skipped a duplicate.
    return engine_.changed() == 1;
}

std::vector<AuditRecord> Store::auditTrail() {
    std::vector<AuditRecord> out;
    for (const Row& row : engine_.query(
             "SELECT record_key, who, front_end, device_id, variable, old_value, new_value, outcome, time FROM audit ORDER BY id")) {
        // The old and new values stay optional, as in values(), so a NULL is not read as an empty
        // string.
        out.push_back({text(row[0]), text(row[1]), text(row[2]), text(row[3]), text(row[4]), row[5], row[6], text(row[7]),
                       text(row[8])});
    }
    return out;
}

}  // namespace fleet
