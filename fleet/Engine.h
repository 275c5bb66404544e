#pragma once
// Where the fleet keeps its records: an SQL database behind one small interface, so that the
// fleet's queries are written once for both engines. SQLite (a file, one machine) is the default;
// PostgreSQL serves many workers on many machines.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace fleet {

// A value as the engine gives it back or takes it: text, or no value (SQL NULL).
using Field = std::optional<std::string>;
using Row = std::vector<Field>;
using Params = std::vector<Field>;

// The engine is unreachable, refused a statement, or a statement failed.
class EngineError : public std::runtime_error {
public:
    EngineError(const std::string& message, bool connectionLost)
        : std::runtime_error(message), connectionLost_(connectionLost) {}
    // The connection itself is gone (not a refused statement): the caller may queue and retry.
    bool connectionLost() const noexcept { return connectionLost_; }

private:
    bool connectionLost_;
};

enum class EngineKind { Sqlite, Postgres };

// The part of the SQL that the engines write differently; everything else is shared.
struct Dialect {
    const char* serialKey;   // a column that numbers rows as they are inserted
    const char* forShare;    // appended to a SELECT: keeps the rows read unchanged until the commit
    const char* schemaLock;  // run first in the transaction that changes the schema
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual EngineKind kind() const = 0;
    virtual Dialect dialect() const = 0;
    // The URL it was opened with, without a password.
    virtual std::string describe() const = 0;

    // Statements take their values as parameters $1, $2, ... in that order; never spliced in.
    virtual void execute(const std::string& sql, const Params& params = {}) = 0;
    virtual std::vector<Row> query(const std::string& sql, const Params& params = {}) = 0;
    // How many rows the last execute changed.
    virtual std::int64_t changed() const = 0;

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // A lock that this connection holds until it releases it or ends, however it ends (the process
    // killed, the connection lost): PostgreSQL's session advisory lock, a byte-range lock of the
    // database's lock file for SQLite. False when another holder has it.
    virtual bool tryLock(std::int64_t key) = 0;
    virtual void unlock(std::int64_t key) = 0;
};

// `sqlite:PATH` or `postgresql://...` (also `postgres://...`). EngineError when it cannot be opened;
// std::invalid_argument for a URL of neither kind.
std::unique_ptr<Engine> openEngine(const std::string& url);

// The fleet's folder in the user's state folder: $XDG_STATE_HOME/qbx, else ~/.local/state/qbx.
// std::invalid_argument when neither is set.
std::filesystem::path fleetStateFolder();

// `sqlite:` and the state folder's fleet.db.
std::string defaultEngineUrl();

// Runs `work` inside a transaction: committed when it returns, rolled back when it throws.
template <typename Work>
auto inTransaction(Engine& engine, Work&& work) {
    engine.begin();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            engine.commit();
        } else {
            auto result = work();
            engine.commit();
            return result;
        }
    } catch (...) {
        try {
            engine.rollback();
        } catch (const EngineError&) {
            // the connection is gone; the transaction went with it
        }
        throw;
    }
}

}  // namespace fleet
