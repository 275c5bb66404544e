#pragma once
// How ddhost prints items and the current values of variables, one a line, through the session's
// read view: labels in one language, values in their display format with their enumeration text
// and unit. Items are computed once, on first use; a failed computation is remembered and warned
// about on stderr.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "hostlib/Json.h"
#include "hostlib/MemoryHost.h"
#include "session/ReadView.h"
#include "tools/ddhost/Commands.h"

namespace ddhost {

// `language` when it is one of the languages of the component's texts (session::kLanguages), else
// Failure(ExitUsage) naming `command` (none when empty) and the languages.
std::string checkedLanguage(std::string_view command, const std::string& language);

// A value as plain JSON: a number, a text, a Boolean, or null when empty or an object.
void writePlain(QBXHartComps::json::Writer& out, const QBXHartComps::Variant& v);

class ValueFormatter {
public:
    ValueFormatter(QBXHartComps::memory::Host& host, std::string_view language);

    // Computes item `name` the first time; false when that computation failed.
    bool computed(const std::string& name);
    // " (error: ...)" for an item whose computation failed.
    std::string errorText(const std::string& name) const;

    // `text` in the chosen language followed by a blank; empty without a text.
    std::string label(const std::optional<QBXHartComps::Text>& text) const;
    // The descriptions of the bits set in `value` in the bit enumeration of `v`, joined by ", ".
    std::string bitsText(const QBXHartComps::memory::VariableDefinitionObject& v, std::uint32_t value) const;
    // "LABEL [name] = value "enum text" unit", the line of a variable (computed first), followed
    // by " (invalid)" when `validity` is asked for and the variable is not valid now.
    std::string variableLine(const std::string& name, bool validity = false);

private:
    QBXHartComps::memory::Host& host_;
    std::string language_;
    session::ReadView view_;
    std::set<std::string> done_;
    std::map<std::string, std::string> errors_;
};

}  // namespace ddhost
