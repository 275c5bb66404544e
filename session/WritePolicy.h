#pragma once
// What may be written, checked against what the component computed for the variable at this
// moment: handling, validity, type, limits, edit format, enumeration entries, bits, index values,
// packed-ASCII length and characters, dates. Every front end checks through here; a rejected
// value is never written.
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/Variant.h"
#include "session/ReadView.h"

namespace session {

struct Rejection {
    // "read-only", "invalid", "type", "limits", "format", "enumeration", "bits", "index",
    // "length", "characters", "date", "unsupported"
    std::string reason;
    std::string message;  // one sentence for the user
};

// Where a value to check comes from. A value the device itself held (a saved dataset's, being
// restored) is taken as the 4-byte float it is: the edit format's decimals rule what people type,
// and a unit conversion the device made can leave more of them.
enum class ValueOrigin { Typed, HeldByDevice };

// The value to store (a double for floats, a 16-bit integer where it fits and a 32-bit one
// otherwise for whole numbers, a text for packed ASCII and for dates DD.MM.YYYY), or why it is
// rejected. An enumeration takes the value of an entry or the entry's text in any language.
std::variant<platform::Variant, Rejection> checkEdit(const VariableView& variable, const nlohmann::json& input,
                                                     ValueOrigin origin = ValueOrigin::Typed);

// A value typed as text (the command line) as the JSON input that checkEdit takes: a number for
// the numeric kinds when the whole text is one, else the text as it is (an enumeration entry's
// text, packed ASCII, a date). Nothing is changed in a text, not even its case.
nlohmann::json inputFromText(const VariableView& variable, const std::string& text);

}  // namespace session
