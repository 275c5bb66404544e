#pragma once
// A variable as the component computes it at this moment, read back from the in-memory host's
// objects, and its JSON form for the page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostlib/MemoryHost.h"

namespace ddhost::serve {

struct EnumEntry {
    std::int32_t value;       // the entry's value, or the bit of a bit enumeration
    std::string description;  // a multi-language text
};

struct ComputedVariable {
    std::string name;
    std::string label, help, constantUnit;  // multi-language texts; empty where the component sets none
    // The handling; a variable without a handling group keeps the host's default, read and write.
    bool readable = true, writable = true;
    bool valid = true;
    std::int32_t kind = -1;  // TypeKind; -1 when the component set none
    std::optional<int> size;
    std::optional<double> min, max;  // range 0
    std::string displayFormat = "%G", editFormat = "%G";
    std::vector<EnumEntry> enumeration;  // in the order the component stored them
    std::vector<EnumEntry> bits;         // ascending
    std::vector<std::int32_t> indexValues;
    std::vector<std::string> postEditMethods;
    platform::Variant value;  // the host's current value
};

// The name of the item a reference names; empty for Nothing.
std::string nameOf(const QBXHartComps::Ptr<QBXHartComps::ItemReference>& ref);

// Computes variable `name` (its attributes, then its validity) and reads back what the component
// wrote; throws what the component throws. The caller must make `host` current on its thread.
ComputedVariable computeVariable(QBXHartComps::memory::Host& host, std::string_view name);

// The name of a kind code: "float", "unsigned", "enumerated", "bitEnumerated", "index",
// "packedAscii", "date"; "unknown" for any other.
std::string_view kindName(std::int32_t kind);

// The value as JSON: whole numbers, numbers, texts; null for no value.
nlohmann::json valueJson(const platform::Variant& value);

// The value as the page shows it: numbers in `format`, the description of an enumeration entry
// or of the set bits, texts as they are; empty for no value.
std::string displayText(const ComputedVariable& v, std::string_view format, std::string_view language);

// Everything the page shows and edits, with texts in `language` and the unit already chosen.
nlohmann::json variableJson(const ComputedVariable& v, std::string_view language, const std::string& unit);

}  // namespace ddhost::serve
