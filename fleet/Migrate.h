#pragma once
// Moving a fleet's records from one engine to another (SQLite to PostgreSQL, or back).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fleet/Engine.h"

namespace fleet {

// Brings both stores to the newest schema and copies every row of `from` that `to` lacks, in the
// order recorded, in one transaction of `to`. Returns the rows copied per table.
std::vector<std::pair<std::string, std::int64_t>> copyStore(Engine& from, Engine& to);

}  // namespace fleet
