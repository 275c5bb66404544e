#pragma once
// The fleet's schema, one for both engines, in numbered steps. Opening a store brings it to the
// newest step this program knows; a store that a newer program has moved further is refused.
#include <string>
#include <vector>

#include "fleet/Engine.h"

namespace fleet {

// The step that the newest schema is at.
int schemaVersion();

// The version the store is at (0: empty).
int storedSchemaVersion(Engine& engine);

// Applies the missing steps in one transaction. EngineError when the store is at a newer version.
void upgradeSchema(Engine& engine);

// A table whose rows a move from one engine to another copies: its columns (without the row
// number a serial key gives) and the order that keeps the rows in the order they were recorded.
struct TableRows {
    std::string table;
    std::string columns;
    std::string order;
};
const std::vector<TableRows>& copiedTables();

}  // namespace fleet
