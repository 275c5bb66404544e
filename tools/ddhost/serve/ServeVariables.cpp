/*
 * Builds the JSON object that the page uses for one variable, from the session's view of it. Texts
 * are taken from the language section for `language`. The value appears raw, as shown text and in
 * the edit format. A "type" object carries only the keys that apply to the variable's kind.
 */
#include "tools/ddhost/serve/ServeVariables.h"

#include <cmath>

#include "session/Language.h"
#include "session/NumberFormat.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using platform::VarType;
using platform::Variant;
using session::EnumEntry;
using session::languageSection;

namespace {

// Without the blanks that a format's width adds.
std::string trimmed(const std::string& text) {
    // A text of blanks only gives an empty text. Otherwise the blanks at both ends are removed and
    // those inside are kept: "  1.50 " becomes "1.50".
    std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return {};
    return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

}  // namespace

nlohmann::json variableJson(const session::VariableView& v, std::string_view language, const std::string& unit) {
    nlohmann::json type = {{"kind", session::kindName(v.kind)}};
    if (v.size) type["size"] = *v.size;
    if (v.min) type["min"] = *v.min;
    if (v.max) type["max"] = *v.max;
    // Only floats and unsigned numbers carry formats. "decimals" is present only when the edit
    // format parses and yields a count of decimals.
    if (v.kind == TypeFloat || v.kind == TypeUnsigned) {
        type["displayFormat"] = v.displayFormat;
        type["editFormat"] = v.editFormat;
        auto edit = session::NumberFormat::parse(v.editFormat);
        if (auto decimals = edit ? edit->decimals() : std::nullopt) type["decimals"] = *decimals;
    }
    // Enumerations and bit enumerations share one shape: the value (or bit) with its description
    // in `language`, under the key that `key` names.
    auto entries = [&](const std::vector<EnumEntry>& list, const char* key) {
        nlohmann::json out = nlohmann::json::array();
        for (const EnumEntry& e : list) out.push_back({{key, e.value}, {"text", languageSection(e.description, language)}});
        return out;
    };
    if (v.kind == TypeEnumerated) type["entries"] = entries(v.enumeration, "value");
    if (v.kind == TypeBitEnumerated) type["bits"] = entries(v.bits, "bit");
    if (v.kind == TypeIndex) type["indexValues"] = v.indexValues;
    // A packed ASCII text repeats its size as maxLength; other kinds with a size have it only
    // under "size".
    if (v.kind == TypePackedAscii && v.size) type["maxLength"] = *v.size;

    // editText is the value in its edit format, without the padding that the format's width adds,
    // so that the page's field opens on the digits.
    return {
        {"name", v.name},
        {"label", languageSection(v.label, language)},
        {"help", languageSection(v.help, language)},
        {"value", valueJson(v.value)},
        {"text", session::shownText(v, language)},
        {"editText", trimmed(session::displayText(v, v.editFormat, language))},
        {"unit", unit},
        {"readable", v.readable},
        {"writable", v.writable},
        {"valid", v.valid},
        {"postEdit", v.postEditMethods},
        {"type", std::move(type)},
    };
}

}  // namespace ddhost::serve
