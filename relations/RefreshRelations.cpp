#include "relations/RefreshRelations.h"

namespace relations {

namespace {
constexpr RefreshRelationRow kCatalogue[] = {
    {"format_refresh"},
    {"simulation_unit_refresh"},
    {"x_index_refresh"},
    {"application_refresh"},
    {"echo_suppress_refresh"},
    {"distance_suppress_refresh"},
    {"service_index_refresh"},
    {"type_of_antenna_refresh"},
    {"record_tvg_refresh"},
    {"unit_after_lin_refresh"},
    {"default_values_refresh"},
    {"security_locking_refresh"},
};
}  // namespace

std::span<const RefreshRelationRow> refreshRelationCatalogue() { return kCatalogue; }

Ptr<RefreshRelationDefinition> buildRefreshRelation(const RefreshRelationRow&, const Ptr<Kernel>&, const Ptr<ComponentModel>&, const Ptr<RefreshRelationDefinition>& obj) {
    return obj;
}

}  // namespace relations
