// The SQLite engine. Parameters are bound by their names $1, $2, ...; the engine's locks are
// byte-range locks (fcntl) on PATH.locks, which the system releases when the process ends, as
// PostgreSQL releases a session's advisory locks. Such locks do not exclude holders in the same
// process, so the locks this process holds are kept in a set shared by its connections.
#include "fleet/SqliteEngine.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace fleet {

namespace {

// Closing any descriptor of a file drops every byte-range lock the process holds on it, so each
// lock file is opened once per process and stays open.
struct ProcessLocks {
    std::mutex mutex;
    std::set<std::pair<std::string, std::int64_t>> held;  // lock file, key
    std::map<std::string, int> files;                     // lock file, its descriptor
};

ProcessLocks& processLocks() {
    static ProcessLocks locks;
    return locks;
}

class SqliteEngine final : public Engine {
public:
    explicit SqliteEngine(const std::filesystem::path& path) : path_(path), lockPath_(path.string() + ".locks") {
        std::error_code ec;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw EngineError("sqlite:" + path.string() + ": " + message, true);
        }
        sqlite3_busy_timeout(db_, 5000);
        execute("PRAGMA journal_mode=WAL");
        execute("PRAGMA synchronous=FULL");
        execute("PRAGMA foreign_keys=ON");
    }

    ~SqliteEngine() override {
        for (std::int64_t key : std::set<std::int64_t>(mine_)) unlock(key);
        sqlite3_close(db_);
    }

    EngineKind kind() const override { return EngineKind::Sqlite; }
    Dialect dialect() const override { return {"INTEGER PRIMARY KEY AUTOINCREMENT", "", ""}; }
    std::string describe() const override { return "sqlite:" + path_.string(); }

    void execute(const std::string& sql, const Params& params = {}) override { run(sql, params, nullptr); }

    std::vector<Row> query(const std::string& sql, const Params& params = {}) override {
        std::vector<Row> rows;
        run(sql, params, &rows);
        return rows;
    }

    std::int64_t changed() const override { return sqlite3_changes64(db_); }

    void begin() override { execute("BEGIN IMMEDIATE"); }
    void commit() override { execute("COMMIT"); }
    void rollback() override { execute("ROLLBACK"); }

    bool tryLock(std::int64_t key) override {
        ProcessLocks& locks = processLocks();
        std::lock_guard<std::mutex> guard(locks.mutex);
        if (locks.held.contains({lockPath_, key})) return false;
        int& fd = locks.files[lockPath_];
        if (fd <= 0) {
            fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) {
                locks.files.erase(lockPath_);
                throw EngineError(lockPath_ + ": cannot open the lock file", false);
            }
        }
        if (!byteLock(fd, key, F_WRLCK)) return false;
        locks.held.insert({lockPath_, key});
        mine_.insert(key);
        return true;
    }

    void unlock(std::int64_t key) override {
        ProcessLocks& locks = processLocks();
        std::lock_guard<std::mutex> guard(locks.mutex);
        if (!mine_.erase(key)) return;
        locks.held.erase({lockPath_, key});
        byteLock(locks.files.at(lockPath_), key, F_UNLCK);
    }

private:
    static bool byteLock(int fd, std::int64_t key, short type) {
        struct flock range {};
        range.l_type = type;
        range.l_whence = SEEK_SET;
        range.l_start = static_cast<off_t>(static_cast<std::uint64_t>(key) & 0x3fff'ffff'ffff'ffffULL);
        range.l_len = 1;
        return ::fcntl(fd, F_SETLK, &range) == 0;
    }

    void run(const std::string& sql, const Params& params, std::vector<Row>* rows) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
            throw EngineError(describe() + ": " + sqlite3_errmsg(db_), false);
        }
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
        for (std::size_t i = 0; i < params.size(); ++i) {
            int at = sqlite3_bind_parameter_index(statement, ("$" + std::to_string(i + 1)).c_str());
            if (at == 0) continue;  // a parameter the statement does not use
            int rc = params[i] ? sqlite3_bind_text(statement, at, params[i]->data(), static_cast<int>(params[i]->size()),
                                                   SQLITE_TRANSIENT)
                               : sqlite3_bind_null(statement, at);
            if (rc != SQLITE_OK) throw EngineError(describe() + ": " + sqlite3_errmsg(db_), false);
        }
        for (;;) {
            int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw EngineError(describe() + ": " + sqlite3_errmsg(db_), rc == SQLITE_IOERR);
            if (!rows) continue;
            Row row;
            int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.emplace_back();
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
                }
            }
            rows->push_back(std::move(row));
        }
    }

    std::filesystem::path path_;
    std::string lockPath_;
    sqlite3* db_ = nullptr;
    std::set<std::int64_t> mine_;
};

}  // namespace

std::unique_ptr<Engine> openSqlite(const std::filesystem::path& path) { return std::make_unique<SqliteEngine>(path); }

}  // namespace fleet
