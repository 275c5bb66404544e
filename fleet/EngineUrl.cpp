// Which engine a URL names, and the default one.
#include <cstdlib>

#include "fleet/Engine.h"
#include "fleet/PostgresEngine.h"
#include "fleet/SqliteEngine.h"

namespace fleet {

std::unique_ptr<Engine> openEngine(const std::string& url) {
    if (url.starts_with("sqlite:")) {
        // Everything after the scheme is the file path, so "sqlite:/var/fleet.db" opens
        // /var/fleet.db, while "sqlite:" alone is refused.
        std::string path = url.substr(std::string_view("sqlite:").size());
        if (path.empty()) throw std::invalid_argument("sqlite: needs a file name (sqlite:PATH)");
        return openSqlite(path);
    }
    // Both scheme spellings pass the whole URL, unchanged, to openPostgres.
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) return openPostgres(url);
    throw std::invalid_argument("engine " + url + ": expected sqlite:PATH or postgresql://...");
}

std::filesystem::path fleetStateFolder() {
    std::filesystem::path folder;
    // An empty XDG_STATE_HOME counts as unset, so HOME then decides; for example, HOME=/home/op
    // gives /home/op/.local/state/qbx.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
        folder = state;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = std::filesystem::path(home) / ".local" / "state";
    } else {
        throw std::invalid_argument("neither XDG_STATE_HOME nor HOME is set: give --engine");
    }
    return folder / "qbx";
}

std::string defaultEngineUrl() { return "sqlite:" + (fleetStateFolder() / "fleet.db").string(); }

}  // namespace fleet
