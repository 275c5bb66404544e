#pragma once
// How ddhost shows items and the current values of variables: labels in one language, values
// with their enumeration text and unit as the component describes them. Items are computed once,
// on first use; a failed computation is remembered and warned about on stderr.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "hostlib/Json.h"
#include "hostlib/MemoryHost.h"

namespace ddhost {

// A value as written: numbers, "quoted" texts, "(no value)" when empty.
std::string valueText(const QBXHartComps::Variant& v);
// A value as plain JSON: a number, a text, a Boolean, or null when empty or an object.
void writePlain(QBXHartComps::json::Writer& out, const QBXHartComps::Variant& v);

class ValueFormatter {
public:
    // Learns the unit variable of each dependent variable from the unit relations.
    ValueFormatter(QBXHartComps::memory::Host& host, std::string_view language);

    // Computes item `name` the first time; false when that computation failed.
    bool computed(const std::string& name);
    // " (error: ...)" for an item whose computation failed.
    std::string errorText(const std::string& name) const;

    // `text` in the chosen language followed by a blank; empty without a text.
    std::string label(const std::optional<QBXHartComps::Text>& text) const;
    // The description of `value` in the enumeration of `v`; empty when there is none.
    std::string enumText(const QBXHartComps::memory::VariableDefinitionObject& v,
                         const QBXHartComps::Variant& value) const;
    // The descriptions of the bits set in `value` in the bit enumeration of `v`, joined by ", ".
    std::string bitsText(const QBXHartComps::memory::VariableDefinitionObject& v, std::uint32_t value) const;
    // The unit of variable `name`: its unit variable's current value as that variable describes
    // it, else its constant unit; empty when it has none.
    std::string unitText(const std::string& name, const QBXHartComps::memory::VariableDefinitionObject& v);
    // "LABEL [name] = value "enum text" unit", the line of a variable (computed first).
    std::string variableLine(const std::string& name);

private:
    QBXHartComps::memory::Host& host_;
    std::string language_;
    std::set<std::string> done_;
    std::map<std::string, std::string> errors_;
    std::map<std::string, std::string> unitOf_;
};

}  // namespace ddhost
