/*
 * Holds the device's collections as compile-time tables. Each CollectionRow names a collection,
 * may carry a label, and spans its own table of members, and kCatalogue gathers the rows. A
 * static_assert compares kCatalogue's names with base::kCollectionNames while compiling.
 * collectionCatalogue wraps the table in a Catalogue that is built once, and buildCollection turns
 * one row into host objects: the label, then one CollectionEntry per member row that refers to a
 * variable by name. Multilingual descriptions are single literals joined by adjacent-literal
 * concatenation, so no runtime string building happens.
 */
#include "collections/Collections.h"

#include "base/Registration.h"

namespace collections {

namespace {

// Member descriptions built from pieces keep the pieces side by side, in the order they are joined.
constexpr CollectionMemberRow kVarCollectionLevel1[] = {
    {"DIGITAL_UNITS", "calibration_unit", "Unit" "|fr|Unité phys" "|de|Phys.Einheit" "|kt|tanni"},
    {"DIGITAL_VALUE", "measured_parameter", "|en|MEASURED VALUE    |de|MESSWERT          |fr|MESURE            |it|VALORE MISURATO"},
    {"ANALOG_VALUE", "output_current", "AO" "|fr|AO" "|de|Analogausgang" "|kt|.b.AO.e."},
    {"PERCENT_RANGE", "percent_range", "%-RANGE"},
    {"SENSOR_UNITS", "displayed_unit", "Snsr unit" "|fr|Unité capt" "|de|Sensoreinheit" "|kt|sennsa-rimiltuto"},
    {"UPPER_SENSOR_LIMIT", "sensor_upper_limit", "USL" "|fr|MaxG" "|de|Ob.Meßb.grenze" "|kt|.b.USL.e."},
    {"LOWER_SENSOR_LIMIT", "sensor_lower_limit", "LSL" "|fr|MinG" "|de|Unt.Meßb.grenze" "|kt|.b.LSL.e."},
    {"MINIMUM_SPAN", "sensor_minimum_span", "Min span" "|fr|EMR mini" "|de|Min.Meßspanne" "|kt|saisyou supann"},
    {"SENSOR_SERIAL_NUMBER", "sensor_serial_number", "Snsr s/n" "|fr|N° série capt" "|de|Sensor Seriennr." "|kt|sennsa- .b.S/N.e."},
    {"ALARM_CODE", "alarm_selection_code_1", "AO Alrm typ" "|fr|Type al SA" "|de|An.ausg.Alarmtyp" "|kt|.b.AO .e.ara-mutaipu"},
    {"TRANSFER_FUNCTION", "output_transfer_function", "Xfer fnctn" "|fr|Fonct tr" "|de|Uebertr.funkt." "|kt|dennsou taipu"},
    {"RANGE_UNITS", "displayed_unit", "Rnge unit" "|fr|Unité échelle" "|de|Einheit" "|kt|rennzi tanni"},
    {"UPPER_RANGE_VALUE", "dummy_float", "URV" "|fr|VHE" "|de|Meßende" "|kt|.b.URV.e."},
    {"LOWER_RANGE_VALUE", "dummy_float", "LRV" "|fr|VBE" "|de|Meßanfang" "|kt|.b.LRV.e."},
    {"DAMPING_VALUE", "level_damping", "Damp" "|fr|Amort" "|de|Dämpfung" "|kt|dannpinngu"},
};

// The VALUE member has an empty description, and buildCollection still writes that empty text as
// its Description.
constexpr CollectionMemberRow kMeasValUnit[] = {
    {"Units", "calibration_unit", "Unit" "|fr|Unité phys" "|de|Phys.Einheit" "|kt|tanni"},
    {"VALUE", "measured_parameter", ""},
};

// Both members refer to the same variable, z_distance. They differ only in their member name and
// description.
constexpr CollectionMemberRow kVarZDistance[] = {
    {"Z_DISTANCE", "z_distance", "|en|Z-DISTANCE        |de|Z-DISTANZ         |fr|DISTANCE Z        |it|DISTANZA Z"},
    {"Z_SERVICE", "z_distance", "|en|SERVICE DATA      |de|SERVICE DATEN     |fr|SERVICE DATA      |it|DATA SERVIZIO"},
};

// As with kVarZDistance, the two members share the variable type_of_antenna and differ only in
// name and description.
constexpr CollectionMemberRow kVarTypeOfAntenna[] = {
    {"TYPE_OF_ANTENNA", "type_of_antenna", "|en|LENGTH OF ANTENNA |de|ANTENNENLAENGE    |fr|LONGEUR D´ANTENNE |it|LUNGH. ANTENNA"},
    {"TYPE_OF_ANTENNA_SERVICE", "type_of_antenna", "|en|SERVICE DATA      |de|SERVICE DATEN     |fr|SERVICE DATA      |it|DATA SERVIZIO"},
};

// Neither member has a description, so each gets an empty Description text.
constexpr CollectionMemberRow kDtmData[] = {
    {"TAG", "tag", ""},
    {"ADDRESSNr", "polling_address", ""},
};

// Rows whose label is std::nullopt skip the Label call in buildCollection, so the definition
// object keeps whatever label it already had.
constexpr CollectionRow kCatalogue[] = {
    {"var_collection_level_1", "Lvl" "|fr|Niveau" "|de|Füllstand" "|kt|reberu", kVarCollectionLevel1},
    {"meas_val_unit", "MEAS_VAL_UNIT", kMeasValUnit},
    {"var_z_distance", std::nullopt, kVarZDistance},
    {"var_type_of_antenna", std::nullopt, kVarTypeOfAntenna},
    {"DTMData", std::nullopt, kDtmData},
};

}  // namespace

// The check is evaluated while compiling. Adding or renaming a row here without the matching
// change in base::kCollectionNames, or the reverse, stops the build with this message.
static_assert(base::hasExactlyTheNames(kCatalogue, base::kCollectionNames),
              "the collections are those base/ItemNames.h lists");

const base::Catalogue<CollectionRow>& collectionCatalogue() {
    // The function-local static is built on the first call, once and thread-safely under C++11
    // rules. Every later call returns the same object.
    static const base::Catalogue<CollectionRow> catalogue(kCatalogue);
    return catalogue;
}

Ptr<CollectionDefinition> buildCollection(const CollectionRow& row, const Ptr<Kernel>&, const Ptr<ComponentModel>&,
                                          const Ptr<CollectionDefinition>& obj) {
    // The label is written only when the row carries one. Otherwise the existing label is left
    // untouched.
    if (row.label) obj->Label(Text(*row.label));
    // A new list on every build, so a second build replaces the members instead of adding to them.
    obj->Members(create<CollectionEntryList>());
    // Entries are created and handed to Add in the table's order, one per member row. An empty
    // span leaves the fresh list empty.
    for (const CollectionMemberRow& member : row.members) {
        Ptr<CollectionEntry> entry = create<CollectionEntry>();
        entry->Name(Text(member.name));
        // The reference is built from the variable's name with KindVariable. Unlike command data
        // items, nothing is resolved through the kernel here.
        entry->Reference(base::makeReference(member.variable, KindVariable));
        entry->Description(Text(member.description));
        // Help is set explicitly to an empty text for every entry.
        entry->Help(Text());
        obj->Members()->Add(entry);
    }
    // The same object passed in is returned, now filled.
    return obj;
}

}  // namespace collections
