/*
 * Describes every menu as a constant table of entry rows and turns one row into a menu definition
 * on request. buildMenu sets the label, installs a fresh item list and hands each entry row to
 * addEntry. addEntry expands choice rows by running their rule against the kernel; for other rows
 * it resolves a reference through entryReference, which picks a base resolver by entry form. The
 * catalogue is checked at compile time against the menu names in base/ItemNames.h and wrapped once
 * in a base::Catalogue.
 */
#include "menus/Menus.h"

#include <optional>

#include "base/Registration.h"
#include "base/Values.h"

namespace menus {

namespace {

using base::SourcePosition;

// Qualifier codes.
constexpr Int32 kPrimaryVariable = 0;
// addEntry writes a qualifier code True on its entry; 0 is a real code, so absence is marked with
// kNoQualifier (-1) rather than zero.
constexpr Int32 kPollingAddress = 1;


constexpr MenuEntryRow kCalibration[] = {
    variable("measured_parameter"), variable("empty_value"), variable("full_value"), variable("application"),
    variable("level_damping"), variable("display_value_at_04_mA"), variable("display_value_at_20_mA"),
    variable("alarm_selection_code_1"), variable("fill_distance"), variable("fill_height"),
};

constexpr MenuEntryRow kLinearization[] = {
    variable("linearization_mode"), variable("xy_table_index_1"), variable("xy_table_X"), variable("xy_table_Y"),
    variable("vmax"),
};

constexpr MenuEntryRow kExtendedCalibration[] = {
    variable("echo_suppress"), variable("distance_suppress"), variable("echo_quality"), variable("micro_factor"),
    variable("first_echo"), variable("window_suppress"), variable("offset"),
};

// These rows are used when serviceIndexIsZero returns true; both lists name members of the same
// two collections and differ only in the member names.
constexpr MenuEntryRow kServicesNormal[] = {
    member("var_z_distance", "Z_DISTANCE"),
    member("var_type_of_antenna", "TYPE_OF_ANTENNA"),
};
constexpr MenuEntryRow kServicesService[] = {
    member("var_z_distance", "Z_SERVICE"),
    member("var_type_of_antenna", "TYPE_OF_ANTENNA_SERVICE"),
};
// SERVICES shows z_distance and type_of_antenna under their service descriptions unless
// service_index is 0.
constexpr MenuChoice kServicesChoice{base::serviceIndexIsZero, kServicesNormal, kServicesService};

// The choice sits second, so SERVICES lists service_index first, then two members from whichever
// list the rule picks, then the seven fixed variables: ten items either way.
constexpr MenuEntryRow kServices[] = {
    variable("service_index"),
    choose(kServicesChoice),
    variable("module_type"), variable("record_tvg"), variable("tank_status"), variable("minimum_sn"),
    variable("mam_configuration"), variable("uncorrected_distance"), variable("service_locking"),
};

constexpr MenuEntryRow kOperator[] = {
    variable("current_output_mode"), variable("select_distance_unit"), variable("delay_time"), variable("quit_mode"),
    variable("plausibility_mode"),
};

constexpr MenuEntryRow kSimulation[] = {
    variable("diagnostic_code"), variable("last_diagnostic"), variable("instr_and_softw_no"),
    variable("instrument_address"), variable("default_values"), variable("simulation_mode"),
    variable("simulation_value"), variable("output_current"), variable("security_locking"),
};

constexpr MenuEntryRow kCommunication[] = {
    variable("tag"), variable("unit_after_lin"),
};

constexpr MenuEntryRow kMatrixParameters[] = {
    menu("CALIBRATION"), menu("LINEARIZATION"), menu("EXTENDED_CALIBRATION"), menu("SERVICES"),
    menu("OPERATOR"), menu("SIMULATION"), menu("COMMUNICATION"),
};

// Elements 0 and 1 of hart_var are reached by constant index; each carries its own source position
// so a diagnostic for a missing element points at its own entry.
constexpr MenuEntryRow kDeviceData[] = {
    element("hart_var", 0, {base::kQtr23x, 2045, 35}),
    variable("descriptor"), variable("message"), variable("date"),
    element("hart_var", 1, {base::kQtr23x, 2049, 35}),
    variable("write_protect"), variable("universal_revision"), variable("transmitter_revision"),
    variable("software_revision"), variable("hardware_revision"),
};

constexpr MenuEntryRow kHartSpecific[] = {
    variable("polling_address"), variable("response_preambles"), variable("burst_mode_select"),
    variable("burst_command_number"),
};

// Same entries as the offline root menu except for the source position given to the element-member
// entry; both set the primary-variable qualifier on it.
constexpr MenuEntryRow kRootMenu[] = {
    menu("matrix_parameters"), menu("device_data"), menu("hart_specific"),
    elementMember("dynamic_variables", 1, "DIGITAL_VALUE", {base::kQtr23x, 2088, 49}, kPrimaryVariable),
};

constexpr MenuEntryRow kOfflineRootMenu[] = {
    menu("matrix_parameters"), menu("device_data"), menu("hart_specific"),
    elementMember("dynamic_variables", 1, "DIGITAL_VALUE", {base::kQtr23x, 2100, 49}, kPrimaryVariable),
};

constexpr MenuEntryRow kHotKey[] = {
    variable("application"), variable("linearization_mode"), variable("empty_value"), variable("full_value"),
};

constexpr MenuEntryRow kUploadVariables[] = {
    variable("select_distance_unit"), variable("unit_after_lin"), variable("empty_value"), variable("full_value"),
    variable("application"), variable("level_damping"), variable("display_value_at_04_mA"),
    variable("display_value_at_20_mA"), variable("alarm_selection_code_1"), variable("micro_factor"),
    variable("first_echo"), variable("window_suppress"), variable("offset"), variable("current_output_mode"),
    variable("delay_time"), variable("quit_mode"), variable("plausibility_mode"),
    element("hart_var", 0, {base::kQtr23x02, 399, 28}),
    variable("descriptor"), variable("message"), variable("date"), variable("polling_address"),
};

constexpr MenuEntryRow kMenuObserveTrend[] = {
    variable("measured_parameter"), variable("fill_distance"), variable("fill_height"), variable("echo_quality"),
    variable("output_current"),
};

constexpr MenuEntryRow kUploadMenuDtm[] = {
    variable("tag"), variable("descriptor"), variable("message"), variable("date"),
};

// The DTMData entries are resolved as collection members; only ADDRESSNr carries a qualifier.
constexpr MenuEntryRow kConnectionMenu[] = {
    member("DTMData", "TAG"),
    member("DTMData", "ADDRESSNr", kPollingAddress),
    variable("__QBX__DynAvailTime"), variable("__QBX__StaticAvailTime"), variable("__QBX__RefreshOnConnect"),
};

// Names the same method listed in the methods catalogue, as a method-kind reference.
constexpr MenuEntryRow kMenuDiagnosis[] = {
    method("__QBX__ResetCCFMethod"),
    variable("device_status"), variable("xmtr_specific_status_0"), variable("xmtr_specific_status_1"),
    variable("xmtr_specific_status_2"), variable("xmtr_specific_status_3"), variable("xmtr_specific_status_4"),
    variable("xmtr_specific_status_5"),
};

constexpr MenuEntryRow kMenuHeader[] = {
    variable("device_type"), variable("software_revision"), variable("tag"), variable("measured_parameter"),
    variable("output_current"), variable("diagnostic_code"), variable("write_protect"),
};

// Labels built from pieces keep the pieces side by side, in the order they are joined.
constexpr MenuRow kCatalogue[] = {
    {"CALIBRATION", "|en|CALIBRATION       |de|GRUNDABGLEICH     |fr|ETALONNAGE DE BASE|it|CALIBRAZIONE", kCalibration},
    {"LINEARIZATION", "|en|LINEARIZATION     |de|LINEARISIERUNG    |fr|LINEARISATION     |it|LINEARIZZAZIONE", kLinearization},
    {"EXTENDED_CALIBRATION", "|en|EXTENDED CAL.     |de|ERWEIT. ABGLEICH  |fr|ETALONN.COMPLEMENT", kExtendedCalibration},
    {"SERVICES", "|en|SERVICE           |de|SERVICE           |fr|SERVICE           |it|SERVICE", kServices},
    {"OPERATOR", "|en|OPER. PARAMETERS  |de|BETR.PARAMTER     |fr|MODE DE FONCT.    |it|MODO DI FUNZION.", kOperator},
    {"SIMULATION", "|en|SERVICE/SIMULATION|de|SERVICE/SIMULATION|fr|SERVICE/SIMULATION|it|SERVICE/SIMULAZIONE", kSimulation},
    {"COMMUNICATION", "|en|COMMUNICATION     |de|KOMMUNIKATION     |fr|COMMUNICATION     |it|COMUNICAZIONE", kCommunication},
    {"matrix_parameters", "|en|MATRIX GROUP SEL. |de|MATRIXGRUPPENAUSW.|fr|MATRIX GROUP SEL. |it|MATRIX GROUP SEL. ", kMatrixParameters},
    {"device_data", "|en|DEVICE DATA       |de|GERAETE-DATEN     |fr|DEVICE DATA       |it|DEVICE DATA       ", kDeviceData},
    {"hart_specific", "|en|HART OUTPUT       |de|HART OUTPUT       |fr|HART OUTPUT       |it|HART OUTPUT       ", kHartSpecific},
    {"root_menu", "Online" "|fr|Exploitation" "|de|Online" "|kt|onnrainn", kRootMenu},
    {"offline_root_menu", "OFFLINE", kOfflineRootMenu},
    {"hot_key", "Hot key" "|fr|Touche rapide" "|de|Blitztaste" "|kt|holtutoki-", kHotKey},
    {"upload_variables", "UPLOAD", kUploadVariables},
    {"menuObserveTrend", "Observe", kMenuObserveTrend},
    {"UPLOAD_MENU_DTM", "Offline", kUploadMenuDtm},
    {"__QBX__connection_menu", "Communication|de|Kommunikation", kConnectionMenu},
    {"menu_Diagnosis", "Diagnosis", kMenuDiagnosis},
    {"menu_Header", "Header", kMenuHeader},
};

// The entry's reference; no value when it is to stay unset (a missing constant-index element).
std::optional<Ptr<ItemReference>> entryReference(const MenuEntryRow& row, const Ptr<Kernel>& kernel,
                                                 const Ptr<ComponentModel>& componentModel) {
    // Only the three indirect forms call a resolver; ElementMember is the only one kind-tested,
    // and it and Element are the only ones given a source position.
    switch (row.form) {
        case EntryForm::ElementMember:
            return base::resolveElementMember(kernel, componentModel, row.name, row.index, row.member,
                                               base::KindTest::MenuEntry, row.at);
        case EntryForm::Element:
            return base::resolveConstantElement(kernel, componentModel, row.name, row.index, row.at);
        case EntryForm::Member:
            // Takes the kernel only; the component model is not consulted for collection members.
            return base::resolveCollectionMember(kernel, row.name, row.member);
        case EntryForm::Item:
        // addEntry expands Choice rows before calling here, so from there only Item rows fall
        // through to a plain name-and-kind reference.
        case EntryForm::Choice:
            break;
    }
    return base::makeReference(row.name, row.kind);
}

void addEntry(const MenuEntryRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
              const Ptr<MenuDefinition>& obj) {
    // A choice adds no item of its own; its chosen rows are added recursively at the choice's
    // place, so a nested choice would expand too.
    if (row.form == EntryForm::Choice) {
        const MenuChoice& choice = *row.choice;
        // The rule runs on every build with the current kernel, so a later build can pick the
        // other list.
        for (const MenuEntryRow& chosen : choice.rule(kernel) ? choice.whenTrue : choice.whenFalse) {
            addEntry(chosen, kernel, componentModel, obj);
        }
        return;
    }
    // The item exists before its reference is resolved; it is added whether or not that succeeds.
    Ptr<MenuItem> item = create<MenuItem>();
    // When the resolver yields no value the item keeps no reference but is still added, so a
    // missing element does not change the menu's entry count.
    if (std::optional<Ptr<ItemReference>> reference = entryReference(row, kernel, componentModel)) {
        item->Reference(*reference);
    }
    // Example: the root menu's DIGITAL_VALUE entry has qualifier 0 and gets Qualifier(0, True); a
    // plain variable row has -1 and gets none.
    if (row.qualifier != kNoQualifier) item->Qualifier(row.qualifier, platform::True);
    obj->Items()->Add(item, 0, 0);
}

}  // namespace

// Adding, removing or renaming a row here without the same change to base::kMenuNames stops the
// build.
static_assert(base::hasExactlyTheNames(kCatalogue, base::kMenuNames), "the menus are those base/ItemNames.h lists");

const base::Catalogue<MenuRow>& menuCatalogue() {
    // Built once, on the first call, from the constant table; later calls return the same object.
    static const base::Catalogue<MenuRow> catalogue(kCatalogue);
    return catalogue;
}

Ptr<MenuDefinition> buildMenu(const MenuRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                              const Ptr<MenuDefinition>& obj) {
    // The label goes through whole, language markers included; nothing here parses it.
    obj->Label(Text(row.label));
    // A new list on every build, so a second build replaces the entries instead of adding to them.
    obj->Items(create<MenuItemList>());
    // Entries are added in row order, with each choice expanded where it stands.
    for (const MenuEntryRow& entryRow : row.entries) addEntry(entryRow, kernel, componentModel, obj);
    return obj;
}

}  // namespace menus
