/*
 * Holds the refresh relations as constant name tables and turns each row into a
 * RefreshRelationDefinition. Each row pairs a left and a right list of variable names. The
 * catalogue wraps kCatalogue once, and buildRefreshRelation copies a row's names into newly
 * created item lists as variable references. The rows' spans point into namespace-scope arrays
 * that live for the whole program, so the catalogue can hold them without copies.
 */
#include "relations/RefreshRelations.h"

#include "base/Registration.h"

namespace relations {

namespace {

// Each side is its own constexpr array so that a row's span can refer to it; adding a name here
// changes only that row.
constexpr base::VariableName kFormatRefreshLeft[] = {
    "format",
};
// A single-name right side: after vmax changes, format is read again.
constexpr base::VariableName kFormatRefreshRight[] = {"vmax"};
constexpr base::VariableName kSimulationUnitRefreshLeft[] = {
    "simulation_value", "simulation_unit",
};
constexpr base::VariableName kSimulationUnitRefreshRight[] = {"simulation_mode"};
constexpr base::VariableName kXIndexRefreshLeft[] = {
    "xy_table_X", "xy_table_Y",
};
constexpr base::VariableName kXIndexRefreshRight[] = {"xy_table_index_1"};
// Five variables are read again after application changes; z_distance, type_of_antenna and
// mam_configuration also appear on the left of service_index_refresh.
constexpr base::VariableName kApplicationRefreshLeft[] = {
    "level_damping", "first_echo", "z_distance", "type_of_antenna", "mam_configuration",
};
constexpr base::VariableName kApplicationRefreshRight[] = {"application"};
constexpr base::VariableName kEchoSuppressRefreshLeft[] = {
    "echo_suppress", "distance_suppress",
};
// echo_suppress is on both sides of this row.
constexpr base::VariableName kEchoSuppressRefreshRight[] = {"echo_suppress"};
constexpr base::VariableName kDistanceSuppressRefreshLeft[] = {
    "echo_suppress",
};
constexpr base::VariableName kDistanceSuppressRefreshRight[] = {"distance_suppress"};
constexpr base::VariableName kServiceIndexRefreshLeft[] = {
    "z_distance", "type_of_antenna", "tank_status", "minimum_sn", "mam_configuration",
};
constexpr base::VariableName kServiceIndexRefreshRight[] = {"service_index"};
constexpr base::VariableName kTypeOfAntennaRefreshLeft[] = {
    "window_suppress",
};
constexpr base::VariableName kTypeOfAntennaRefreshRight[] = {"type_of_antenna"};
constexpr base::VariableName kRecordTvgRefreshLeft[] = {
    "echo_suppress", "distance_suppress",
};
constexpr base::VariableName kRecordTvgRefreshRight[] = {"record_tvg"};
constexpr base::VariableName kUnitAfterLinRefreshLeft[] = {
    "measured_parameter", "display_value_at_04_mA", "display_value_at_20_mA", "xy_table_Y", "vmax",
    "simulation_value",
};
constexpr base::VariableName kUnitAfterLinRefreshRight[] = {"unit_after_lin"};
// The longest left side: after default_values changes, the host reads these 34 variables again,
// default_values among them.
constexpr base::VariableName kDefaultValuesRefreshLeft[] = {
    "empty_value", "full_value", "application", "level_damping", "display_value_at_04_mA",
    "display_value_at_20_mA", "alarm_selection_code_1", "linearization_mode", "xy_table_index_1", "xy_table_X",
    "xy_table_Y", "vmax", "echo_suppress", "distance_suppress", "micro_factor", "first_echo", "window_suppress",
    "offset", "service_index", "z_distance", "type_of_antenna", "module_type", "record_tvg", "minimum_sn",
    "mam_configuration", "service_locking", "current_output_mode", "select_distance_unit", "delay_time",
    "quit_mode", "plausibility_mode", "default_values", "simulation_mode", "unit_after_lin",
};
constexpr base::VariableName kDefaultValuesRefreshRight[] = {"default_values"};
constexpr base::VariableName kSecurityLockingRefreshLeft[] = {
    "write_protect",
};
constexpr base::VariableName kSecurityLockingRefreshRight[] = {"security_locking"};

// The rows in the order they are registered. Each row's first text is the relation's own name,
// separate from the variable names it lists.
constexpr RefreshRelationRow kCatalogue[] = {
    {"format_refresh", kFormatRefreshLeft, kFormatRefreshRight},
    {"simulation_unit_refresh", kSimulationUnitRefreshLeft, kSimulationUnitRefreshRight},
    {"x_index_refresh", kXIndexRefreshLeft, kXIndexRefreshRight},
    {"application_refresh", kApplicationRefreshLeft, kApplicationRefreshRight},
    {"echo_suppress_refresh", kEchoSuppressRefreshLeft, kEchoSuppressRefreshRight},
    {"distance_suppress_refresh", kDistanceSuppressRefreshLeft, kDistanceSuppressRefreshRight},
    {"service_index_refresh", kServiceIndexRefreshLeft, kServiceIndexRefreshRight},
    {"type_of_antenna_refresh", kTypeOfAntennaRefreshLeft, kTypeOfAntennaRefreshRight},
    {"record_tvg_refresh", kRecordTvgRefreshLeft, kRecordTvgRefreshRight},
    {"unit_after_lin_refresh", kUnitAfterLinRefreshLeft, kUnitAfterLinRefreshRight},
    {"default_values_refresh", kDefaultValuesRefreshLeft, kDefaultValuesRefreshRight},
    {"security_locking_refresh", kSecurityLockingRefreshLeft, kSecurityLockingRefreshRight},
};

}  // namespace

// The function-local static is built on the first call, with an initialisation the language makes
// thread-safe, and every later call returns the same object.
const base::Catalogue<RefreshRelationRow>& refreshRelationCatalogue() {
    static const base::Catalogue<RefreshRelationRow> catalogue(kCatalogue);
    return catalogue;
}

// Each name becomes a KindVariable reference through base::makeReference, taken in the row's
// order, so both lists keep the catalogue order.
Ptr<RefreshRelationDefinition> buildRefreshRelation(const RefreshRelationRow& row, const Ptr<Kernel>&,
                                                    const Ptr<ComponentModel>&,
                                                    const Ptr<RefreshRelationDefinition>& obj) {
    // New lists on every build, so a second build replaces both sides instead of adding to them.
    // Each reference exists before the side's list is fetched to take it.
    obj->LeftItems(create<RelationItemList>());
    for (std::string_view name : row.left) {
        Ptr<ItemReference> reference = base::makeReference(name, KindVariable);
        obj->LeftItems()->Add(reference);
    }
    obj->RightItems(create<RelationItemList>());
    for (std::string_view name : row.right) {
        Ptr<ItemReference> reference = base::makeReference(name, KindVariable);
        obj->RightItems()->Add(reference);
    }
    return obj;
}

}  // namespace relations
