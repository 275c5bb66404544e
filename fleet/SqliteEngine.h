#pragma once
// The SQLite engine: one database file (write-ahead log, every commit synced), its locks on a
// lock file beside it.
#include <filesystem>
#include <memory>

#include "fleet/Engine.h"

namespace fleet {

// Creates the file and its folder when missing.
std::unique_ptr<Engine> openSqlite(const std::filesystem::path& path);

}  // namespace fleet
