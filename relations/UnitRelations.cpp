/*
 * Lists the unit relations as constant rows, each a unit variable together with the variables
 * measured in its unit, and builds a UnitRelationDefinition from a row. The catalogue wraps
 * kCatalogue once. The builder sets the unit variable reference and then a new dependents list,
 * filled in row order.
 */
#include "relations/UnitRelations.h"

#include "base/Registration.h"

namespace relations {

namespace {

constexpr base::VariableName kCalibrationUnitRelationDependents[] = {
    "measured_parameter", "display_value_at_04_mA", "display_value_at_20_mA",
};
// The largest group: nine distance-like variables follow select_distance_unit.
constexpr base::VariableName kSelectDistanceUnitRelationDependents[] = {
    "empty_value", "full_value", "fill_distance", "fill_height", "xy_table_X", "distance_suppress",
    "window_suppress", "offset", "uncorrected_distance",
};
constexpr base::VariableName kDistUnitRelationDependents[] = {
    "z_distance", "type_of_antenna",
};
constexpr base::VariableName kSimulationUnitRelationDependents[] = {
    "simulation_value",
};
constexpr base::VariableName kUnitAfterLinRelationDependents[] = {
    "xy_table_Y", "vmax",
};

constexpr UnitRelationRow kCatalogue[] = {
    {"calibration_unit_relation", "calibration_unit", kCalibrationUnitRelationDependents},
    {"select_distance_unit_relation", "select_distance_unit", kSelectDistanceUnitRelationDependents},
    {"dist_unit_relation", "dist_unit", kDistUnitRelationDependents},
    {"simulation_unit_relation", "simulation_unit", kSimulationUnitRelationDependents},
    {"unit_after_lin_relation", "unit_after_lin", kUnitAfterLinRelationDependents},
};

}  // namespace

// Built on the first call as a function-local static and shared by every later call.
const base::Catalogue<UnitRelationRow>& unitRelationCatalogue() {
    static const base::Catalogue<UnitRelationRow> catalogue(kCatalogue);
    return catalogue;
}

Ptr<UnitRelationDefinition> buildUnitRelation(const UnitRelationRow& row, const Ptr<Kernel>&, const Ptr<ComponentModel>&,
                                              const Ptr<UnitRelationDefinition>& obj) {
    // Set before the dependents; like them, it is a KindVariable reference made from the row's
    // name.
    obj->UnitVariable(base::makeReference(row.unitVariable, KindVariable));
    // A new list on every build, so a second build replaces the dependents instead of adding to them.
    obj->Dependents(create<RelationItemList>());
    for (std::string_view dependent : row.dependents) {
        Ptr<ItemReference> reference = base::makeReference(dependent, KindVariable);
        obj->Dependents()->Add(reference);
    }
    return obj;
}

}  // namespace relations
