// Refresh and unit relations: both sides, the unit variables, registration and the order of filling.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "menus_support.h"

namespace menus_test {
namespace {

using Names = std::vector<std::string>;

// Expected contents of one refresh relation: its name and the variable names of its left and right
// lists, in order.
struct Refresh {
    const char* relation;
    Names left, right;
};

// Expected contents of one unit relation: its name, its single unit variable and its dependents,
// in order.
struct Unit {
    const char* relation;
    std::string unitVariable;
    Names dependents;
};

// The order of these twelve rows matters. InitRelationsRegistersUnitRelationsFirst expects them in
// this order after the unit relations. echo_suppress appears on both sides of
// echo_suppress_refresh.
const Refresh kRefresh[] = {
    {"format_refresh", {"format"}, {"vmax"}},
    {"simulation_unit_refresh", {"simulation_value", "simulation_unit"}, {"simulation_mode"}},
    {"x_index_refresh", {"xy_table_X", "xy_table_Y"}, {"xy_table_index_1"}},
    {"application_refresh", {"level_damping", "first_echo", "z_distance", "type_of_antenna", "mam_configuration"}, {"application"}},
    {"echo_suppress_refresh", {"echo_suppress", "distance_suppress"}, {"echo_suppress"}},
    {"distance_suppress_refresh", {"echo_suppress"}, {"distance_suppress"}},
    {"service_index_refresh", {"z_distance", "type_of_antenna", "tank_status", "minimum_sn", "mam_configuration"}, {"service_index"}},
    {"type_of_antenna_refresh", {"window_suppress"}, {"type_of_antenna"}},
    {"record_tvg_refresh", {"echo_suppress", "distance_suppress"}, {"record_tvg"}},
    {"unit_after_lin_refresh", {"measured_parameter", "display_value_at_04_mA", "display_value_at_20_mA", "xy_table_Y", "vmax", "simulation_value"}, {"unit_after_lin"}},
    {"default_values_refresh", {"empty_value", "full_value", "application", "level_damping", "display_value_at_04_mA", "display_value_at_20_mA", "alarm_selection_code_1", "linearization_mode", "xy_table_index_1", "xy_table_X", "xy_table_Y", "vmax", "echo_suppress", "distance_suppress", "micro_factor", "first_echo", "window_suppress", "offset", "service_index", "z_distance", "type_of_antenna", "module_type", "record_tvg", "minimum_sn", "mam_configuration", "service_locking", "current_output_mode", "select_distance_unit", "delay_time", "quit_mode", "plausibility_mode", "default_values", "simulation_mode", "unit_after_lin"}, {"default_values"}},
    {"security_locking_refresh", {"write_protect"}, {"security_locking"}},
};

// Five unit relations with 3 + 9 + 2 + 1 + 2 = 17 dependents. Both the count of 17 and the bound i
// < 5 below depend on this table.
const Unit kUnit[] = {
    {"calibration_unit_relation", "calibration_unit", {"measured_parameter", "display_value_at_04_mA", "display_value_at_20_mA"}},
    {"select_distance_unit_relation", "select_distance_unit", {"empty_value", "full_value", "fill_distance", "fill_height", "xy_table_X", "distance_suppress", "window_suppress", "offset", "uncorrected_distance"}},
    {"dist_unit_relation", "dist_unit", {"z_distance", "type_of_antenna"}},
    {"simulation_unit_relation", "simulation_unit", {"simulation_value"}},
    {"unit_after_lin_relation", "unit_after_lin", {"xy_table_Y", "vmax"}},
};

// Fixture around the shared host. The helpers fetch a named relation object from the host as the
// given definition type.
class Relations : public ::testing::Test, public LoadedComponent {
protected:
    RefreshRelationDefinitionObject* refresh(std::string_view name) {
        return host.object<RefreshRelationDefinitionObject>(name);
    }
    UnitRelationDefinitionObject* unit(std::string_view name) { return host.object<UnitRelationDefinitionObject>(name); }
};

TEST_F(Relations, RefreshRelationsHoldBothSides) {
    // Each relation is computed before its lists are read, and lists compare element by element in
    // order.
    for (const auto& r : kRefresh) {
        host.compute(r.relation);
        EXPECT_EQ(names(refresh(r.relation)->left), r.left) << r.relation;
        EXPECT_EQ(names(refresh(r.relation)->right), r.right) << r.relation;
    }
    // The long default_values_refresh list is also checked by count, so a change in its length
    // fails with a plain number.
    EXPECT_EQ(names(refresh("default_values_refresh")->left).size(), 34u);
}

TEST_F(Relations, UnitRelationsHoldTheUnitVariableAndItsDependents) {
    for (const auto& u : kUnit) {
        host.compute(u.relation);
        EXPECT_EQ(describe(unit(u.relation)->unitVariable), u.unitVariable) << u.relation;
        EXPECT_EQ(names(unit(u.relation)->dependents), u.dependents) << u.relation;
    }
}

// Every pair of a unit relation stands in variable_array_unit at the dependent's position in
// variable_array_val, and no variable depends on two unit variables.
TEST_F(Relations, UnitRelationsAgreeWithTheMatrixTables) {
    // Both matrix arrays are built first. byIndex maps each entry's index to the described name of
    // its reference.
    host.compute("variable_array_val");
    host.compute("variable_array_unit");
    auto byIndex = [&](const char* array) {
        std::map<Int16, std::string> out;
        for (const auto& e : state<ArrayEntryListObject>(host.object<ArrayDefinitionObject>(array)->elements)->items) {
            auto* entry = state<ArrayEntryObject>(e);
            out[entry->index] = describe(entry->reference);
        }
        return out;
    };
    const auto values = byIndex("variable_array_val");
    const auto units = byIndex("variable_array_unit");
    std::set<std::string> seen;
    std::size_t pairs = 0;
    for (const auto& u : kUnit) {
        host.compute(u.relation);
        const std::string unitVariable = describe(unit(u.relation)->unitVariable);
        for (const auto& dependent : names(unit(u.relation)->dependents)) {
            SCOPED_TRACE(std::string(u.relation) + ": " + dependent);
            // insert's second member is false when the dependent was already seen under an earlier
            // unit relation.
            EXPECT_TRUE(seen.insert(dependent).second) << "dependent of two unit relations";
            // The dependent's index comes from a linear search of the value array by name. The
            // unit array must hold that same index and name this relation's unit variable there.
            auto at = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.second == dependent; });
            ASSERT_NE(at, values.end()) << "no matrix position";
            ASSERT_TRUE(units.count(at->first));
            EXPECT_EQ(units.at(at->first), unitVariable) << "at index " << at->first;
            ++pairs;
        }
    }
    // 17 is the total of dependents across kUnit, so every pair was checked.
    EXPECT_EQ(pairs, 17u);
}

TEST_F(Relations, EverySideNamesRegisteredVariables) {
    // Each reference in a list must have variable kind and a name the host knows as a variable.
    auto check = [&](const char* relation, const Ptr<RelationItemList>& list) {
        for (const auto& ref : state<RelationItemListObject>(list)->items) {
            auto* r = state<ItemReferenceObject>(ref);
            EXPECT_EQ(r->kind, KindVariable) << relation << ": " << r->name;
            EXPECT_NE(host.variable(r->name), nullptr) << relation << ": " << r->name;
        }
    };
    for (const auto& r : kRefresh) {
        host.compute(r.relation);
        check(r.relation, refresh(r.relation)->left);
        check(r.relation, refresh(r.relation)->right);
    }
    for (const auto& u : kUnit) {
        host.compute(u.relation);
        check(u.relation, unit(u.relation)->dependents);
        // The unit variable is a single reference, not a list, so it is checked on its own.
        auto* r = state<ItemReferenceObject>(*unit(u.relation)->unitVariable);
        EXPECT_EQ(r->kind, KindVariable);
        EXPECT_NE(host.variable(r->name), nullptr) << u.relation << ": " << r->name;
    }
}

TEST_F(Relations, RefreshRelationFillsTheLeftListThenTheRightList) {
    // The log is cleared so that only calls made by this compute remain. calls keeps those whose
    // members match the given fragments.
    host.clearCalls();
    host.compute("x_index_refresh");
    // For each side, a new list is created and passed to the side's setter. Then each item gets a
    // new reference initialised with its name and 0, the side's getter is read, and the item is
    // added. The left side is finished before the right one starts.
    EXPECT_EQ(calls({"Refresh", "Relation", "ItemReference"}),
              (Names{"RelationItemList.new", "RefreshRelationDefinition.LeftItems(obj)",
                     "ItemReference.new", "ItemReference.Init(xy_table_X, 0)", "RefreshRelationDefinition.LeftItems",
                     "RelationItemList.Add(xy_table_X)",
                     "ItemReference.new", "ItemReference.Init(xy_table_Y, 0)", "RefreshRelationDefinition.LeftItems",
                     "RelationItemList.Add(xy_table_Y)",
                     "RelationItemList.new", "RefreshRelationDefinition.RightItems(obj)",
                     "ItemReference.new", "ItemReference.Init(xy_table_index_1, 0)",
                     "RefreshRelationDefinition.RightItems", "RelationItemList.Add(xy_table_index_1)"}));
}

TEST_F(Relations, UnitRelationSetsTheUnitVariableThenFillsANewDependentList) {
    host.clearCalls();
    host.compute("dist_unit_relation");
    // The unit variable's reference is built and set before the dependent list is created, and
    // each dependent then follows the same new, Init, getter, Add pattern.
    EXPECT_EQ(calls({"Unit", "Relation", "ItemReference"}),
              (Names{"ItemReference.new", "ItemReference.Init(dist_unit, 0)",
                     "UnitRelationDefinition.UnitVariable(dist_unit)", "RelationItemList.new",
                     "UnitRelationDefinition.Dependents(obj)",
                     "ItemReference.new", "ItemReference.Init(z_distance, 0)", "UnitRelationDefinition.Dependents",
                     "RelationItemList.Add(z_distance)",
                     "ItemReference.new", "ItemReference.Init(type_of_antenna, 0)", "UnitRelationDefinition.Dependents",
                     "RelationItemList.Add(type_of_antenna)"}));
}

// Computing a relation again installs new list objects instead of appending to the old ones. The
// contents stay the same, not doubled.
TEST_F(Relations, BuildingTwiceReplacesTheLists) {
    host.compute("echo_suppress_refresh");
    host.compute("select_distance_unit_relation");
    Ptr<RelationItemList> left = refresh("echo_suppress_refresh")->left;
    Ptr<RelationItemList> right = refresh("echo_suppress_refresh")->right;
    Ptr<RelationItemList> dependents = unit("select_distance_unit_relation")->dependents;
    host.compute("echo_suppress_refresh");
    host.compute("select_distance_unit_relation");
    EXPECT_NE(refresh("echo_suppress_refresh")->left, left);
    EXPECT_NE(refresh("echo_suppress_refresh")->right, right);
    EXPECT_NE(unit("select_distance_unit_relation")->dependents, dependents);
    EXPECT_EQ(names(refresh("echo_suppress_refresh")->left), (Names{"echo_suppress", "distance_suppress"}));
    EXPECT_EQ(names(refresh("echo_suppress_refresh")->right), (Names{"echo_suppress"}));
    EXPECT_EQ(names(unit("select_distance_unit_relation")->dependents).size(), 9u);
}

// Unit relations are registered first; each reference goes to RelationList before the definition's Init.
TEST_F(Relations, InitRelationsRegistersUnitRelationsFirst) {
    Host other;  // a host of its own, where InitRelations is the only operation
    other.load(platform::make<IDDDataModel, shell::DDDataModel>());
    other.clearCalls();
    // The relation list is filled and the command list is passed along.
    other.model()->InitRelations(other.componentModel(), other.commandList(), other.relationList());

    Names expected;
    // Relations are described as name/kind, with unit relations as kind6 and refresh relations as
    // kind5, in table order.
    for (const auto& u : kUnit) expected.push_back(std::string(u.relation) + "/kind6");
    for (const auto& r : kRefresh) expected.push_back(std::string(r.relation) + "/kind5");
    Names relationList;
    for (const auto& ref : state<ReferenceListObject>(other.relationList())->items) relationList.push_back(describe(ref));
    EXPECT_EQ(relationList, expected);
    // InitRelations adds nothing to the command list.
    EXPECT_TRUE(state<ReferenceListObject>(other.commandList())->items.empty());

    Names order;
    // Only the three registration steps are kept, giving one triple per relation: Add to the
    // reference list, the definition's Init, then Add to the item dictionary.
    for (const auto& call : other.calls()) {
        if (call.member == "ReferenceList.Add" || call.member.ends_with("RelationDefinition.Init") ||
            call.member == "ItemDictionary.Add")
            order.push_back(call.member);
    }
    ASSERT_EQ(order.size(), 3 * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(order[3 * i], "ReferenceList.Add") << expected[i];
        // The first five triples belong to the five unit relations of kUnit.
        EXPECT_EQ(order[3 * i + 1], i < 5 ? "UnitRelationDefinition.Init" : "RefreshRelationDefinition.Init")
            << expected[i];
        EXPECT_EQ(order[3 * i + 2], "ItemDictionary.Add") << expected[i];
    }
}

// A Compute*Specifier call with a name that is not its own relation returns the passed object
// unchanged and makes no host calls. Names of the other kind, names differing only in case and
// plain variable names do not match.
TEST_F(Relations, NamesOfTheOtherKindLeaveTheObjectUnchanged) {
    Ptr<UnitRelationDefinition> unitObj(unit("dist_unit_relation"));
    Ptr<RefreshRelationDefinition> refreshObj(refresh("format_refresh"));
    host.clearCalls();
    for (std::string name : {"format_refresh", "Dist_unit_relation", "dist_unit"}) {
        EXPECT_EQ(host.model()->ComputeUnitSpecifier(host.kernel(), host.componentModel(), name, unitObj).get(),
                  unitObj.get());
    }
    for (std::string name : {"dist_unit_relation", "FORMAT_REFRESH", "format"}) {
        EXPECT_EQ(host.model()->ComputeRefreshSpecifier(host.kernel(), host.componentModel(), name, refreshObj).get(),
                  refreshObj.get());
    }
    for (std::string name : {"format_refresh", "dist_unit_relation", "anything"}) {
        // The refresh object is passed as IUnknown through its RefreshRelationDefinition base.
        Ptr<IUnknown> obj(static_cast<IUnknown*>(static_cast<RefreshRelationDefinition*>(refresh("format_refresh"))));
        // ComputeWriteAsOneSpecifier leaves the object unchanged even for the names of existing
        // relations.
        EXPECT_EQ(host.model()->ComputeWriteAsOneSpecifier(host.kernel(), host.componentModel(), name, obj).get(),
                  obj.get());
    }
    EXPECT_TRUE(host.calls().empty());
    // The lists are still unset, so none of these calls built a relation.
    EXPECT_FALSE(unit("dist_unit_relation")->dependents);
    EXPECT_FALSE(unit("dist_unit_relation")->unitVariable);
    EXPECT_FALSE(refresh("format_refresh")->left);
}

}  // namespace
}  // namespace menus_test
