#pragma once
// Drift: a device's configuration read against its approved dataset.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "session/Dataset.h"

namespace fleet {

// The configuration values of `read` that differ from the approved dataset (a dataset file's
// JSON): {"NAME": {"approved": VALUE, "read": VALUE}, ...}, null where a side has none; nullopt
// when none differs. An approved text that is no dataset of the read one's component is a
// session::DatasetError.
std::optional<nlohmann::json> configurationDrift(const std::string& approved, const session::Dataset& read);

}  // namespace fleet
