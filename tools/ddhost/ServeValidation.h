#pragma once
// The server's check of a value that the page wants to write, against what the component
// computed for the variable at this moment: handling, validity, type, limits, edit format,
// enumeration entries, bits, index values, packed-ASCII length and characters, dates. The page
// is never trusted; a refused value is never written.
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/Variant.h"
#include "tools/ddhost/ServeVariables.h"

namespace ddhost::serve {

struct Refusal {
    // "read-only", "invalid", "type", "limits", "format", "enumeration", "bits", "index",
    // "length", "characters", "date", "unsupported"
    std::string reason;
    std::string message;  // one sentence for the user
};

// The value to store (a double for floats, a 16-bit integer where it fits and a 32-bit one
// otherwise for whole numbers, a text for packed ASCII and for dates DD.MM.YYYY), or why it is
// refused.
std::variant<platform::Variant, Refusal> validateEdit(const ComputedVariable& variable, const nlohmann::json& input);

}  // namespace ddhost::serve
