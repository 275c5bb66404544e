// Arrays: elements, indexes, texts and the order in which an array is filled.
#include <gtest/gtest.h>

#include "menus_support.h"

namespace menus_test {
namespace {

struct MatrixPosition {
    int index;
    const char* value;
    const char* unit;
};

// Matrix positions of the device: group in the high hex digit, position in the low one.
const MatrixPosition kMatrix[] = {
    {0, "measured_parameter", "calibration_unit"},
    {1, "empty_value", "select_distance_unit"},
    {2, "full_value", "select_distance_unit"},
    {3, "application", "nul_unit_a"},
    {4, "level_damping", "time_unit"},
    {5, "display_value_at_04_mA", "calibration_unit"},
    {6, "display_value_at_20_mA", "calibration_unit"},
    {7, "alarm_selection_code_1", "nul_unit_a"},
    {8, "fill_distance", "select_distance_unit"},
    {9, "fill_height", "select_distance_unit"},
    {32, "linearization_mode", "nul_unit_a"},
    {33, "xy_table_index_1", "nul_unit_a"},
    {34, "xy_table_X", "select_distance_unit"},
    {35, "xy_table_Y", "unit_after_lin"},
    {37, "vmax", "unit_after_lin"},
    {48, "echo_suppress", "nul_unit_a"},
    {49, "distance_suppress", "select_distance_unit"},
    {50, "echo_quality", "nul_unit_a"},
    {51, "micro_factor", "nul_unit_a"},
    {52, "first_echo", "nul_unit_a"},
    {53, "window_suppress", "select_distance_unit"},
    {54, "offset", "select_distance_unit"},
    {112, "service_index", "nul_unit_a"},
    {113, "z_distance", "dist_unit"},
    {114, "type_of_antenna", "dist_unit"},
    {115, "module_type", "nul_unit_a"},
    {116, "record_tvg", "nul_unit_b"},
    {117, "tank_status", "nul_unit_b"},
    {118, "minimum_sn", "nul_unit_b"},
    {119, "mam_configuration", "nul_unit_b"},
    {120, "uncorrected_distance", "select_distance_unit"},
    {121, "service_locking", "nul_unit_b"},
    {129, "current_output_mode", "nul_unit_b"},
    {130, "select_distance_unit", "nul_unit_b"},
    {131, "delay_time", "time_unit"},
    {133, "quit_mode", "nul_unit_b"},
    {134, "plausibility_mode", "nul_unit_b"},
    {144, "diagnostic_code", "nul_unit_b"},
    {145, "last_diagnostic", "nul_unit_b"},
    {147, "instr_and_softw_no", "nul_unit_b"},
    {148, "instrument_address", "nul_unit_b"},
    {149, "default_values", "nul_unit_b"},
    {150, "simulation_mode", "nul_unit_b"},
    {151, "simulation_value", "simulation_unit"},
    {152, "output_current", "current_unit"},
    {153, "security_locking", "nul_unit_b"},
    {160, "tag", "nul_unit_b"},
    {163, "unit_after_lin", "nul_unit_b"},
};

class Arrays : public ::testing::Test, public LoadedComponent {};

TEST_F(Arrays, MatrixTablesHoldTheFortyEightPositionsWithTheirGaps) {
    host.compute("variable_array_val");
    host.compute("variable_array_unit");
    std::vector<std::string> values, units;
    for (const auto& p : kMatrix) {
        values.push_back(std::to_string(p.index) + ":" + p.value);
        units.push_back(std::to_string(p.index) + ":" + p.unit);
    }
    ASSERT_EQ(values.size(), 48u);
    EXPECT_EQ(elements("variable_array_val"), values);
    EXPECT_EQ(elements("variable_array_unit"), units);

    EXPECT_EQ(host.object<ArrayDefinitionObject>("variable_array_val")->label, "VARIABLE_ARRAY_VALUE");
    EXPECT_EQ(host.object<ArrayDefinitionObject>("variable_array_unit")->label, "VARIABLE_ARRAY_UNIT");
    for (auto array : {"variable_array_val", "variable_array_unit"}) {
        for (const auto& e : state<ArrayEntryListObject>(host.object<ArrayDefinitionObject>(array)->elements)->items) {
            auto* entry = state<ArrayEntryObject>(e);
            EXPECT_EQ(entry->description, "") << array << " " << entry->index;
            EXPECT_EQ(entry->help, "") << array << " " << entry->index;
        }
    }
}

TEST_F(Arrays, KernelFindsMatrixPositionsAndNothingInTheGaps) {
    Ptr<ArrayDefinition> array(host.object<ArrayDefinitionObject>("variable_array_unit"));
    auto element = [&](Int16 index) { return host.kernel()->ArrayElement(array, Variant(index)); };
    for (Int16 gap : {36, 128, 132, 146, 161, 162, 10, 164}) EXPECT_FALSE(element(gap)) << gap;
    ASSERT_TRUE(element(163));
    EXPECT_EQ(describe(element(163)->Reference()), "nul_unit_b");
    EXPECT_EQ(describe(element(113)->Reference()), "dist_unit");
}

TEST_F(Arrays, SmallArraysHoldTheirElementsAndTexts) {
    for (auto name : {"dynamic_variables", "hart_var", "format_table"}) host.compute(name);

    EXPECT_EQ(elements("dynamic_variables"), (std::vector<std::string>{"1:var_collection_level_1/kind9"}));
    EXPECT_EQ(elements("hart_var"), (std::vector<std::string>{"0:tag", "1:device_id"}));
    EXPECT_EQ(elements("format_table"), (std::vector<std::string>{"0:format", "5:format", "6:format"}));

    EXPECT_FALSE(host.object<ArrayDefinitionObject>("dynamic_variables")->label);
    EXPECT_FALSE(host.object<ArrayDefinitionObject>("hart_var")->label);
    EXPECT_EQ(host.object<ArrayDefinitionObject>("format_table")->label, "FORMAT_TABLE");

    auto entry = [&](const char* array, std::size_t i) {
        return state<ArrayEntryObject>(
            state<ArrayEntryListObject>(host.object<ArrayDefinitionObject>(array)->elements)->items.at(i));
    };
    EXPECT_EQ(entry("dynamic_variables", 0)->description, "PV|fr|VP|de|PV|kt|.b.PV.e.");
    EXPECT_EQ(entry("dynamic_variables", 0)->help,
              "Primary Variable- Digital representation that tracks the Analog Output(if it exists) Number 1, under "
              "normal operating modes.|fr|Variable primaire- Représentation numérique qui, dans les modes de "
              "fonctionnement normaux, suit la sortie analogique numéro 1 (si elle existe).|de|Hauptvariable- "
              "digitaler Meßwert der den analogen Ausgang Nr.1 steuert (falls vorhanden), bei normaler "
              "Betriebsart.|kt|itizi hennsuu - no-maru opere-thinngu mo-dodeno anarogusyuturyoku(sonnzaisurubaai)"
              ".b.No.1.e.no dezitaruhyouzidesu.");
    EXPECT_EQ(entry("hart_var", 0)->description, "Tag|fr|Référence|de|Instr.kennzeichen|kt|tagu");
    EXPECT_EQ(entry("hart_var", 0)->help, "");
    EXPECT_EQ(entry("hart_var", 1)->description, "Dev id|fr|Id instrument|de|Gerätebezeichnung|kt|debaisu .b.ID.e.");
    EXPECT_EQ(entry("hart_var", 1)->help, "");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entry("format_table", i)->description, "");
        EXPECT_EQ(entry("format_table", i)->help, "");
    }
}

// Every element names an item that the component registered, with the kind it was registered with.
TEST_F(Arrays, EveryElementNamesARegisteredItemOfItsKind) {
    for (auto name : {"dynamic_variables", "hart_var", "variable_array_val", "variable_array_unit", "format_table"}) {
        host.compute(name);
        for (const auto& e : state<ArrayEntryListObject>(host.object<ArrayDefinitionObject>(name)->elements)->items) {
            auto* ref = state<ItemReferenceObject>(*state<ArrayEntryObject>(e)->reference);
            Ptr<ItemView> item = host.item(ref->name);
            ASSERT_TRUE(item) << name << ": " << ref->name;
            auto* own = state<ItemReferenceObject>(dynamic_cast<Registered*>(item.get())->reference);
            EXPECT_EQ(own->kind, ref->kind) << name << ": " << ref->name;
        }
    }
}

TEST_F(Arrays, FillsLabelThenANewListThenEachElementInOrder) {
    host.clearCalls();
    host.compute("format_table");
    std::vector<std::string> expected = {"ArrayDefinition.Label(FORMAT_TABLE)", "ArrayEntryList.new",
                                         "ArrayDefinition.Elements(obj)"};
    for (std::string index : {"0", "5", "6"}) {
        expected.insert(expected.end(), {"ArrayEntry.new", "ArrayEntry.Index(" + index + ")", "ItemReference.new",
                                         "ItemReference.Init(format, 0)", "ArrayEntry.Reference(format)",
                                         "ArrayEntry.Description()", "ArrayEntry.Help()", "ArrayDefinition.Elements",
                                         "ArrayEntryList.Add(obj, 0, 0)"});
    }
    EXPECT_EQ(calls({"Array", "ItemReference"}), expected);
}

TEST_F(Arrays, BuildingTwiceReplacesTheElementList) {
    host.compute("hart_var");
    Ptr<ArrayEntryList> first = host.object<ArrayDefinitionObject>("hart_var")->elements;
    host.compute("hart_var");
    EXPECT_NE(host.object<ArrayDefinitionObject>("hart_var")->elements, first);
    EXPECT_EQ(elements("hart_var"), (std::vector<std::string>{"0:tag", "1:device_id"}));
}

TEST_F(Arrays, OtherNamesLeaveTheObjectUnchanged) {
    Ptr<ArrayDefinition> obj(host.object<ArrayDefinitionObject>("hart_var"));
    for (std::string name : {"Hart_var", "hart_var ", "var_z_distance", ""}) {
        host.clearCalls();
        Ptr<ArrayDefinition> returned = host.model()->ComputeArrayAttrs(host.kernel(), host.componentModel(), name, obj);
        EXPECT_EQ(returned.get(), obj.get()) << name;
        EXPECT_TRUE(host.calls().empty()) << name;
    }
    EXPECT_FALSE(host.object<ArrayDefinitionObject>("hart_var")->elements);
}

}  // namespace
}  // namespace menus_test
