#pragma once
// The JSON form of what the in-memory host holds for the registered items.
#include <map>
#include <string>

#include "hostlib/Json.h"
#include "hostlib/MemoryHost.h"

namespace QBXHartComps::memory {

// {"vt": "I2", "v": 3}
void writeVariant(json::Writer& out, const Variant& v);

// Writes the keys "registered", "commandList", "relationList", "variables", "commands", "menus",
// "methods", "refreshRelations", "unitRelations", "arrays" and "collections" into the open object.
// `errors` gives, by item name, the text of a computation that failed; such items carry "error".
void writeItems(json::Writer& out, const Host& host, const std::map<std::string, std::string>& errors);

}  // namespace QBXHartComps::memory
