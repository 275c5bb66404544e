// Which engine a URL names, and the default one.
#include "fleet/Engine.h"
#include "fleet/PostgresEngine.h"
#include "fleet/SqliteEngine.h"
#include "session/StateFolder.h"

namespace fleet {

std::unique_ptr<Engine> openEngine(const std::string& url) {
    if (url.starts_with("sqlite:")) {
        std::string path = url.substr(std::string_view("sqlite:").size());
        if (path.empty()) throw std::invalid_argument("sqlite: needs a file name (sqlite:PATH)");
        return openSqlite(path);
    }
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) return openPostgres(url);
    throw std::invalid_argument("engine " + url + ": expected sqlite:PATH or postgresql://...");
}

std::filesystem::path fleetStateFolder() {
    auto folder = session::stateFolder();
    if (!folder) throw std::invalid_argument("neither XDG_STATE_HOME nor HOME is set: give --engine");
    return *folder;
}

std::string defaultEngineUrl() { return "sqlite:" + (fleetStateFolder() / "fleet.db").string(); }

}  // namespace fleet
