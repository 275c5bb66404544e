#include "relations/UnitRelations.h"

namespace relations {

namespace {
constexpr UnitRelationRow kCatalogue[] = {
    {"calibration_unit_relation"},
    {"select_distance_unit_relation"},
    {"dist_unit_relation"},
    {"simulation_unit_relation"},
    {"unit_after_lin_relation"},
};
}  // namespace

std::span<const UnitRelationRow> unitRelationCatalogue() { return kCatalogue; }

Ptr<UnitRelationDefinition> buildUnitRelation(const UnitRelationRow&, const Ptr<Kernel>&, const Ptr<ComponentModel>&, const Ptr<UnitRelationDefinition>& obj) {
    return obj;
}

}  // namespace relations
