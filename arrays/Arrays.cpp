#include "arrays/Arrays.h"

#include <array>
#include <cstddef>

#include "base/Registration.h"

namespace arrays {

namespace {

constexpr ArrayElementRow kDynamicVariables[] = {
    {1, "var_collection_level_1", KindCollection,
     "PV" "|fr|VP" "|de|PV" "|kt|.b.PV.e.",
     "Primary Variable- Digital representation that tracks the Analog Output(if it exists) Number 1, under normal operating modes."
     "|fr|Variable primaire- Représentation numérique qui, dans les modes de fonctionnement normaux, suit la sortie analogique numéro 1 (si elle existe)."
     "|de|Hauptvariable- digitaler Meßwert der den analogen Ausgang Nr.1 steuert (falls vorhanden), bei normaler Betriebsart."
     "|kt|itizi hennsuu - no-maru opere-thinngu mo-dodeno anarogusyuturyoku(sonnzaisurubaai).b.No.1.e.no dezitaruhyouzidesu."},
};

constexpr ArrayElementRow kHartVar[] = {
    {0, "tag", KindVariable, "Tag" "|fr|Référence" "|de|Instr.kennzeichen" "|kt|tagu", ""},
    {1, "device_id", KindVariable, "Dev id" "|fr|Id instrument" "|de|Gerätebezeichnung" "|kt|debaisu .b.ID.e.", ""},
};

// The matrix positions of the device's parameters: index (high hex digit the group, low digit the
// position in the group), the variable holding the value and the variable holding its unit.
// variable_array_val and variable_array_unit are the two columns of this one table.
struct MatrixPosition {
    Int16 index;
    std::string_view value;
    std::string_view unit;
};

constexpr MatrixPosition kMatrix[] = {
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

// One column of the matrix as array elements (variables, empty description and help).
template <std::string_view MatrixPosition::*Column>
constexpr auto matrixColumn() {
    std::array<ArrayElementRow, std::size(kMatrix)> elements{};
    for (std::size_t i = 0; i < std::size(kMatrix); ++i) {
        elements[i] = {kMatrix[i].index, kMatrix[i].*Column, KindVariable, "", ""};
    }
    return elements;
}

constexpr auto kVariableArrayVal = matrixColumn<&MatrixPosition::value>();
constexpr auto kVariableArrayUnit = matrixColumn<&MatrixPosition::unit>();

constexpr bool ascendingIndexes() {
    for (std::size_t i = 1; i < std::size(kMatrix); ++i) {
        if (kMatrix[i - 1].index >= kMatrix[i].index) return false;
    }
    return true;
}
static_assert(ascendingIndexes(), "elements are added in ascending index order");

constexpr ArrayElementRow kFormatTable[] = {
    {0, "format", KindVariable, "", ""},
    {5, "format", KindVariable, "", ""},
    {6, "format", KindVariable, "", ""},
};

constexpr ArrayRow kCatalogue[] = {
    {"dynamic_variables", std::nullopt, kDynamicVariables},
    {"hart_var", std::nullopt, kHartVar},
    {"variable_array_val", "VARIABLE_ARRAY_VALUE", kVariableArrayVal},
    {"variable_array_unit", "VARIABLE_ARRAY_UNIT", kVariableArrayUnit},
    {"format_table", "FORMAT_TABLE", kFormatTable},
};

}  // namespace

const base::Catalogue<ArrayRow>& arrayCatalogue() {
    static const base::Catalogue<ArrayRow> catalogue(kCatalogue);
    return catalogue;
}

Ptr<ArrayDefinition> buildArray(const ArrayRow& row, const Ptr<Kernel>&, const Ptr<ComponentModel>&,
                                const Ptr<ArrayDefinition>& obj) {
    if (row.label) obj->Label(Text(*row.label));
    // A new list on every build, so a second build replaces the elements instead of adding to them.
    obj->Elements(create<ArrayEntryList>());
    for (const ArrayElementRow& element : row.elements) {
        Ptr<ArrayEntry> entry = create<ArrayEntry>();
        entry->Index(element.index);
        entry->Reference(base::makeReference(element.item, element.kind));
        entry->Description(Text(element.description));
        entry->Help(Text(element.help));
        obj->Elements()->Add(entry, 0, 0);
    }
    return obj;
}

}  // namespace arrays
