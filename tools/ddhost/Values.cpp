/*
 * Formats item values for ddhost output in one checked language. Through variableLine,
 * ValueFormatter first has computed() run the host's computation once per name, then reads the
 * value through the read view and adds the label, the unit and, if asked, the validity. A failed
 * computation is kept in errors_, so later lines for that name show the stored error without
 * computing again. writePlain is the bare-JSON counterpart and does not use the formatter.
 */
#include "tools/ddhost/Values.h"

#include <algorithm>
#include <iostream>

#include "session/Language.h"
#include "session/Messages.h"
#include "session/TextEscape.h"

namespace ddhost {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using session::languageSection;

namespace {

// The value as the line shows it: "(no value)", a "quoted" text, an entry's value followed by its
// "text", or the display text of a number. A device's texts with their control characters escaped.
std::string shownValue(const session::VariableView& v, std::string_view language) {
    if (v.value.isEmpty()) return std::string(session::message("value.none", language));
    if (v.value.type() == platform::VarType::Bstr) return "\"" + session::escapeControls(v.value.text()) + "\"";
    std::string shown = session::shownText(v, language);
    if (v.kind == TypeEnumerated || v.kind == TypeIndex || v.kind == TypeBitEnumerated) {
        // A value that is not numeric shows "?" in place of its number.
        std::string number = v.value.isNumeric() ? std::to_string(static_cast<long long>(v.value.number())) : "?";
        // The text is added only when it says more than the number: for value 2, shown "2" gives
        // 2, while shown "Open" gives 2 "Open".
        return shown.empty() || shown == number ? number : number + " \"" + shown + "\"";
    }
    return shown;
}

}  // namespace

std::string checkedLanguage(std::string_view command, const std::string& language) {
    if (!session::isLanguage(language)) {
        const std::string where = command.empty() ? std::string() : std::string(command) + ": ";
        throw Failure(ExitUsage, where + "--lang " + language + ": expected " + session::languageChoices());
    }
    return language;
}

void writePlain(json::Writer& out, const Variant& v) {
    switch (v.type()) {
        case platform::VarType::I2: out.integer(v.i2()); break;
        case platform::VarType::I4: out.integer(v.i4()); break;
        case platform::VarType::R8: out.number(v.r8()); break;
        case platform::VarType::Bool: out.boolean(static_cast<bool>(v.boolean())); break;
        case platform::VarType::Bstr: out.string(v.text()); break;
        case platform::VarType::Empty:
        case platform::VarType::Unknown: out.null(); break;
    }
}

ValueFormatter::ValueFormatter(Host& host, std::string_view language)
    : host_(host), language_(language), view_(host) {}

bool ValueFormatter::computed(const std::string& name) {
    // insert() succeeds only on a name's first call, so each item is computed, and warned about,
    // at most once.
    if (done_.insert(name).second) {
        try {
            host_.compute(name);
        } catch (const std::exception& e) {
            errors_[name] = e.what();
            std::cerr << "ddhost: warning: computing " << name << " failed: " << e.what() << "\n";
        }
    }
    // After a failure, every later call for that name keeps returning false from the stored error.
    return !errors_.contains(name);
}

// at() throws for a name with no stored error, so call this only after computed() returned false.
std::string ValueFormatter::errorText(const std::string& name) const { return " (error: " + errors_.at(name) + ")"; }

std::string ValueFormatter::label(const std::optional<Text>& text) const {
    if (!text) return {};
    std::string shown = languageSection(*text, language_);
    return shown.empty() ? shown : shown + " ";
}

std::string ValueFormatter::bitsText(const VariableDefinitionObject& v, std::uint32_t value) const {
    auto* type = state<TypeDescriptorObject>(v.type);
    if (!type) return {};
    std::string shown;
    for (const auto& [bit, entry] : type->bitEnumValues) {
        auto* e = state<BitEnumValueObject>(entry);
        // A set bit is skipped when its entry has no state or no description; value 5 with entries
        // keyed 1 and 4 lists both descriptions, in the map's order.
        if ((value & static_cast<std::uint32_t>(bit)) == 0 || !e || !e->description) continue;
        shown += (shown.empty() ? "" : ", ") + languageSection(*e->description, language_);
    }
    return shown;
}

std::string ValueFormatter::variableLine(const std::string& name, bool validity) {
    auto* object = host_.variable(name);
    // A name that the host does not know as a variable is neither computed nor shown.
    if (!object) return "[" + name + "] (not a variable)";
    if (!computed(name)) return "[" + name + "]" + errorText(name);
    std::string line = label(object->label) + "[" + name + "] = ";
    try {
        session::VariableView v = view_.variable(name);
        line += shownValue(v, language_);
        if (std::string unit = view_.unit(v, language_); !unit.empty()) line += " " + unit;
        if (validity && !v.valid) line += " (" + std::string(session::message("value.invalid", language_)) + ")";
    } catch (const std::exception& e) {
        line += "(error: " + std::string(e.what()) + ")";
        std::cerr << "ddhost: warning: showing " << name << " failed: " << e.what() << "\n";
    }
    return line;
}

}  // namespace ddhost
