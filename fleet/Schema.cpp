// The schema's steps. Times are ISO 8601 UTC text (sorted as written); a record's key makes a
// second delivery of the same record change nothing; `epoch` is the lease of the line the worker
// held when it wrote the row.
#include "fleet/Schema.h"

#include <string_view>

namespace fleet {

namespace {

// {serial} stands for the engine's serial key.
constexpr std::string_view kSteps[] = {
    R"(
CREATE TABLE lines (
    name TEXT PRIMARY KEY,
    url TEXT NOT NULL,
    addresses TEXT,
    area TEXT,
    epoch BIGINT NOT NULL DEFAULT 0,
    owner TEXT,
    owned_since TEXT
);
CREATE TABLE devices (
    device_id TEXT PRIMARY KEY,
    line TEXT NOT NULL,
    address INTEGER NOT NULL,
    tag TEXT,
    area TEXT,
    manufacturer INTEGER NOT NULL,
    device_type INTEGER NOT NULL,
    device_revision INTEGER NOT NULL,
    described INTEGER NOT NULL,
    category TEXT,
    drift INTEGER NOT NULL DEFAULT 0,
    last_seen TEXT NOT NULL,
    epoch BIGINT NOT NULL
);
CREATE TABLE device_values (
    device_id TEXT NOT NULL,
    name TEXT NOT NULL,
    value TEXT,
    unit TEXT,
    quality TEXT NOT NULL,
    source TEXT NOT NULL,
    time TEXT,
    PRIMARY KEY (device_id, name)
);
CREATE TABLE configurations (
    device_id TEXT PRIMARY KEY,
    dataset TEXT NOT NULL,
    hash TEXT NOT NULL,
    read_at TEXT NOT NULL
);
CREATE TABLE approvals (
    device_id TEXT PRIMARY KEY,
    dataset TEXT NOT NULL,
    hash TEXT NOT NULL,
    approved_by TEXT NOT NULL,
    approved_at TEXT NOT NULL
);
CREATE TABLE findings (
    id {serial},
    record_key TEXT NOT NULL UNIQUE,
    device_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    detail TEXT NOT NULL,
    time TEXT NOT NULL,
    epoch BIGINT NOT NULL
);
CREATE TABLE audit (
    id {serial},
    record_key TEXT NOT NULL UNIQUE,
    who TEXT NOT NULL,
    front_end TEXT NOT NULL,
    device_id TEXT,
    variable TEXT,
    old_value TEXT,
    new_value TEXT,
    outcome TEXT NOT NULL,
    time TEXT NOT NULL
);
CREATE TABLE jobs (
    device_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    due TEXT NOT NULL,
    PRIMARY KEY (device_id, kind)
);
)",
};

// Replaces each 8-character {serial} placeholder with the dialect's serial key column definition,
// as in the id columns of findings and audit.
std::string withSerialKey(std::string_view step, const Dialect& dialect) {
    std::string sql(step);
    for (std::size_t at; (at = sql.find("{serial}")) != std::string::npos;) sql.replace(at, 8, dialect.serialKey);
    return sql;
}

// One statement at a time: PQexecParams takes one.
std::vector<std::string> statements(const std::string& sql) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // Splits at every semicolon and drops the text after the last one, so each statement in a step
    // must end with ';' and no string inside a step may hold one.
    for (std::size_t at; (at = sql.find(';', from)) != std::string::npos; from = at + 1) out.push_back(sql.substr(from, at - from));
    return out;
}

}  // namespace

// The version is the number of steps, so appending to kSteps raises it; an edited earlier step
// never reaches stores already past it.
int schemaVersion() { return static_cast<int>(std::size(kSteps)); }

int storedSchemaVersion(Engine& engine) {
    // Creating the version table here lets an empty store read as version 0 instead of failing.
    engine.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    auto rows = engine.query("SELECT MAX(version) FROM schema_version");
    // MAX over no rows gives one NULL row, which reads as 0.
    return rows.empty() || !rows[0][0] ? 0 : std::stoi(*rows[0][0]);
}

void upgradeSchema(Engine& engine) {
    inTransaction(engine, [&] {
        // The lock statement runs before the version is read, so concurrent upgrades take turns;
        // an empty lock text is skipped.
        if (*engine.dialect().schemaLock) engine.execute(engine.dialect().schemaLock);
        int stored = storedSchemaVersion(engine);
        // A store ahead of this program is refused with connectionLost false, since retrying
        // cannot help.
        if (stored > schemaVersion()) {
            throw EngineError(engine.describe() + ": the store's schema is at version " + std::to_string(stored) +
                                  ", newer than this ddhost's " + std::to_string(schemaVersion()),
                              false);
        }
        // Applies only the steps from the stored version on: a store at 0 runs step 0 and records
        // version 1.
        for (int step = stored; step < schemaVersion(); ++step) {
            for (const std::string& statement : statements(withSerialKey(kSteps[step], engine.dialect()))) {
                // Pieces holding only spaces and newlines are not sent to the engine.
                if (statement.find_first_not_of(" \n") != std::string::npos) engine.execute(statement);
            }
            // Each step's version row goes into the same transaction, so a failure rolls back both
            // the tables and the version; the CAST makes the text parameter an integer on both
            // engines.
            engine.execute("INSERT INTO schema_version (version) VALUES (CAST($1 AS INTEGER))", {std::to_string(step + 1)});
        }
    });
}

const std::vector<TableRows>& copiedTables() {
    // The columns omit the serial id, so the target numbers rows afresh; findings and audit keep
    // recording order by id, the other tables are ordered by their primary key.
    static const std::vector<TableRows> tables = {
        {"lines", "name, url, addresses, area, epoch, owner, owned_since", "name"},
        {"devices",
         "device_id, line, address, tag, area, manufacturer, device_type, device_revision, described, category, drift, "
         "last_seen, epoch",
         "device_id"},
        {"device_values", "device_id, name, value, unit, quality, source, time", "device_id, name"},
        {"configurations", "device_id, dataset, hash, read_at", "device_id"},
        {"approvals", "device_id, dataset, hash, approved_by, approved_at", "device_id"},
        {"findings", "record_key, device_id, kind, detail, time, epoch", "id"},
        {"audit", "record_key, who, front_end, device_id, variable, old_value, new_value, outcome, time", "id"},
        {"jobs", "device_id, kind, due", "device_id, kind"},
    };
    return tables;
}

}  // namespace fleet
