/*
 * Parses the approved text as a dataset of the read dataset's component, compares the two and
 * turns each difference into a JSON entry keyed by variable name.
 */
#include "fleet/Drift.h"

namespace fleet {

std::optional<nlohmann::json> configurationDrift(const std::string& approved, const session::Dataset& read) {
    session::Dataset reference = session::parseDataset(approved, read.component);
    auto differences = session::compareDatasets(reference, read);
    if (differences.empty()) return std::nullopt;
    nlohmann::json out = nlohmann::json::object();
    for (const session::DatasetDifference& d : differences) {
        // A side that lacks the variable becomes JSON null.
        out[d.name] = {{"approved", d.left ? d.left->value : nlohmann::json(nullptr)},
                       {"read", d.right ? d.right->value : nlohmann::json(nullptr)}};
    }
    return out;
}

}  // namespace fleet
