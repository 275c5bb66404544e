#pragma once
// The JSON form of the session's read view, as the page shows and edits a variable.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "session/Dataset.h"
#include "session/ReadView.h"

namespace ddhost::serve {

// The value as JSON: whole numbers, numbers, texts; null for no value.
using session::valueJson;

// Everything the page shows and edits, with texts in `language` and the unit already chosen.
nlohmann::json variableJson(const session::VariableView& v, std::string_view language, const std::string& unit);

}  // namespace ddhost::serve
