#pragma once
// A variable as users see it, computed by the component at this moment and read back from the
// in-memory host's objects: label, value, display text, unit, type, handling, validity and
// post-edit methods. Every front end shows variables through this view.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/MemoryHost.h"

namespace session {

struct EnumEntry {
    std::int32_t value;       // the entry's value, or the bit of a bit enumeration
    std::string description;  // a multi-language text
};

struct VariableView {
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
VariableView computeVariable(QBXHartComps::memory::Host& host, std::string_view name);

// The name of a kind code: "float", "unsigned", "enumerated", "bitEnumerated", "index",
// "packedAscii", "date"; "unknown" for any other.
std::string_view kindName(std::int32_t kind);

// The value as users see it: numbers in `format`, the description of an enumeration entry or of
// the set bits ("; " between them), texts as they are; empty for no value.
std::string displayText(const VariableView& v, std::string_view format, std::string_view language);
// The display text in the display format, without the blanks that a format's width adds.
std::string shownText(const VariableView& v, std::string_view language);

// The variables of one host as users see them, with the units that the unit relations give.
class ReadView {
public:
    // Learns the unit variable of each dependent variable from the host's unit relations, then from
    // the standard unit members of its collections.
    explicit ReadView(QBXHartComps::memory::Host& host);

    VariableView variable(std::string_view name) { return computeVariable(host_, name); }
    // The unit of `v`: its unit variable's current value as that variable shows it, else its
    // constant unit; empty when it has none or the unit variable has no value.
    std::string unit(const VariableView& v, std::string_view language);
    // The unit variable of variable `name`; empty when its unit is constant or it has none.
    std::string unitVariable(std::string_view name) const;
    // Whether `name` is the unit variable of some dependent variable.
    bool isUnitVariable(std::string_view name) const;

private:
    QBXHartComps::memory::Host& host_;
    void learnCollectionUnits(QBXHartComps::memory::CollectionDefinitionObject& collection);

    std::map<std::string, std::string> unitVariables_;  // dependent variable -> unit variable
};

}  // namespace session
