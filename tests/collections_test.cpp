// Collections: members with names, references and descriptions, and the order of filling.
#include <gtest/gtest.h>

#include "menus_support.h"

namespace menus_test {
namespace {

// One member as the test compares it. The variable field holds the referenced item's name as
// describe renders it. The defaulted == compares all three fields.
struct Member {
    std::string name, variable, description;
    friend bool operator==(const Member&, const Member&) = default;
    // Prints a member as name -> variable [description], so a failed EXPECT_EQ on whole vectors
    // shows which entry differs.
    friend std::ostream& operator<<(std::ostream& os, const Member& m) {
        return os << m.name << " -> " << m.variable << " [" << m.description << "]";
    }
};

// The expected state of one collection after host.compute: its label and its members in the order
// the entry list must hold them.
struct Expected {
    const char* collection;
    // std::nullopt means the label must stay unset. It is not the same as an empty text.
    std::optional<std::string> label;
    std::vector<Member> members;
};

// Drives two tests. Several members share a variable (displayed_unit, dummy_float, z_distance and
// type_of_antenna each appear twice), so references are checked by name only. An expected ""
// description means the description was set to an empty text, because an unset one reads
// "<unset>".
const Expected kCollections[] = {
    {"var_collection_level_1",
     "Lvl|fr|Niveau|de|Füllstand|kt|reberu",
     {
         {"DIGITAL_UNITS", "calibration_unit", "Unit|fr|Unité phys|de|Phys.Einheit|kt|tanni"},
         {"DIGITAL_VALUE", "measured_parameter",
          "|en|MEASURED VALUE    |de|MESSWERT          |fr|MESURE            |it|VALORE MISURATO"},
         {"ANALOG_VALUE", "output_current", "AO|fr|AO|de|Analogausgang|kt|.b.AO.e."},
         {"PERCENT_RANGE", "percent_range", "%-RANGE"},
         {"SENSOR_UNITS", "displayed_unit", "Snsr unit|fr|Unité capt|de|Sensoreinheit|kt|sennsa-rimiltuto"},
         {"UPPER_SENSOR_LIMIT", "sensor_upper_limit", "USL|fr|MaxG|de|Ob.Meßb.grenze|kt|.b.USL.e."},
         {"LOWER_SENSOR_LIMIT", "sensor_lower_limit", "LSL|fr|MinG|de|Unt.Meßb.grenze|kt|.b.LSL.e."},
         {"MINIMUM_SPAN", "sensor_minimum_span", "Min span|fr|EMR mini|de|Min.Meßspanne|kt|saisyou supann"},
         {"SENSOR_SERIAL_NUMBER", "sensor_serial_number",
          "Snsr s/n|fr|N° série capt|de|Sensor Seriennr.|kt|sennsa- .b.S/N.e."},
         {"ALARM_CODE", "alarm_selection_code_1", "AO Alrm typ|fr|Type al SA|de|An.ausg.Alarmtyp|kt|.b.AO .e.ara-mutaipu"},
         {"TRANSFER_FUNCTION", "output_transfer_function", "Xfer fnctn|fr|Fonct tr|de|Uebertr.funkt.|kt|dennsou taipu"},
         {"RANGE_UNITS", "displayed_unit", "Rnge unit|fr|Unité échelle|de|Einheit|kt|rennzi tanni"},
         {"UPPER_RANGE_VALUE", "dummy_float", "URV|fr|VHE|de|Meßende|kt|.b.URV.e."},
         {"LOWER_RANGE_VALUE", "dummy_float", "LRV|fr|VBE|de|Meßanfang|kt|.b.LRV.e."},
         {"DAMPING_VALUE", "level_damping", "Damp|fr|Amort|de|Dämpfung|kt|dannpinngu"},
     }},
    {"meas_val_unit",
     "MEAS_VAL_UNIT",
     {
         {"Units", "calibration_unit", "Unit|fr|Unité phys|de|Phys.Einheit|kt|tanni"},
         {"VALUE", "measured_parameter", ""},
     }},
    {"var_z_distance",
     std::nullopt,
     {
         {"Z_DISTANCE", "z_distance", "|en|Z-DISTANCE        |de|Z-DISTANZ         |fr|DISTANCE Z        |it|DISTANZA Z"},
         {"Z_SERVICE", "z_distance", "|en|SERVICE DATA      |de|SERVICE DATEN     |fr|SERVICE DATA      |it|DATA SERVIZIO"},
     }},
    {"var_type_of_antenna",
     std::nullopt,
     {
         {"TYPE_OF_ANTENNA", "type_of_antenna",
          "|en|LENGTH OF ANTENNA |de|ANTENNENLAENGE    |fr|LONGEUR D´ANTENNE |it|LUNGH. ANTENNA"},
         {"TYPE_OF_ANTENNA_SERVICE", "type_of_antenna",
          "|en|SERVICE DATA      |de|SERVICE DATEN     |fr|SERVICE DATA      |it|DATA SERVIZIO"},
     }},
    {"DTMData", std::nullopt, {{"TAG", "tag", ""}, {"ADDRESSNr", "polling_address", ""}}},
};

class Collections : public ::testing::Test, public LoadedComponent {
protected:
    // Reads back a computed collection's entry list in list order. Call it only after computing
    // the collection, because the members list stays empty until then (see the last test).
    std::vector<Member> members(std::string_view collection) {
        std::vector<Member> out;
        auto* list = state<CollectionEntryListObject>(host.object<CollectionDefinitionObject>(collection)->members);
        for (const auto& m : list->items) {
            auto* entry = state<CollectionEntryObject>(m);
            // Every entry must carry an empty help text. The collection name is streamed in
            // because this helper runs inside loops.
            EXPECT_EQ(entry->help, "") << collection;
            // An unset name or description becomes "<unset>", so it can never equal an expected
            // empty string.
            out.push_back({entry->name.value_or("<unset>"), describe(entry->reference),
                           entry->description.value_or("<unset>")});
        }
        return out;
    }
};

TEST_F(Collections, HoldTheirMembersWithExactNamesAndDescriptions) {
    for (const auto& expected : kCollections) {
        SCOPED_TRACE(expected.collection);
        host.compute(expected.collection);
        // The label is compared as an optional, so a collection expected without a label fails if
        // any label, even an empty one, was set.
        EXPECT_EQ(host.object<CollectionDefinitionObject>(expected.collection)->label, expected.label);
        EXPECT_EQ(members(expected.collection), expected.members);
    }
}

// The kernel lookup is case-sensitive. "UNITS" and "Value" both miss, although members "Units" and
// "VALUE" exist.
TEST_F(Collections, KernelFindsMembersByExactName) {
    Ptr<CollectionDefinition> meas(host.object<CollectionDefinitionObject>("meas_val_unit"));
    auto member = [&](const char* name) { return host.kernel()->CollectionMember(meas, Variant(name)); };
    // ASSERT stops the test here, because the next line dereferences the returned member.
    ASSERT_TRUE(member("Units"));
    EXPECT_EQ(describe(member("Units")->Reference()), "calibration_unit");
    EXPECT_FALSE(member("UNITS"));
    EXPECT_FALSE(member("Value"));
}

// The expected order for meas_val_unit is: label first, then a new entry list attached to the
// definition. Then, for each member: create the entry, set its name, build and init its reference,
// attach the reference, set description and help, fetch the definition's Members and Add the
// entry. VALUE's empty description shows up as Description().
TEST_F(Collections, FillsLabelThenANewListThenEachMemberInOrder) {
    // Clearing first keeps calls made while loading out of the comparison.
    host.clearCalls();
    host.compute("meas_val_unit");
    EXPECT_EQ(calls({"Collection", "ItemReference"}),
              (std::vector<std::string>{
                  "CollectionDefinition.Label(MEAS_VAL_UNIT)", "CollectionEntryList.new",
                  "CollectionDefinition.Members(obj)",
                  "CollectionEntry.new", "CollectionEntry.Name(Units)", "ItemReference.new",
                  "ItemReference.Init(calibration_unit, 0)", "CollectionEntry.Reference(calibration_unit)",
                  "CollectionEntry.Description(Unit|fr|Unité phys|de|Phys.Einheit|kt|tanni)",
                  "CollectionEntry.Help()", "CollectionDefinition.Members", "CollectionEntryList.Add(obj)",
                  "CollectionEntry.new", "CollectionEntry.Name(VALUE)", "ItemReference.new",
                  "ItemReference.Init(measured_parameter, 0)", "CollectionEntry.Reference(measured_parameter)",
                  "CollectionEntry.Description()", "CollectionEntry.Help()", "CollectionDefinition.Members",
                  "CollectionEntryList.Add(obj)"}));

    // Without a label the builder starts with the list.
    host.clearCalls();
    // DTMData has no label, so the list creation must come first and no Label call may appear.
    host.compute("DTMData");
    auto recorded = calls({"Collection"});
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front(), "CollectionEntryList.new");
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "CollectionDefinition.Label"), 0);
}

// Each member's reference must be of variable kind and name a variable the host has registered.
// The dereference assumes every entry got a reference.
TEST_F(Collections, EveryMemberNamesARegisteredVariable) {
    for (const auto& expected : kCollections) {
        host.compute(expected.collection);
        for (const auto& m : state<CollectionEntryListObject>(
                                 host.object<CollectionDefinitionObject>(expected.collection)->members)
                                 ->items) {
            auto* ref = state<ItemReferenceObject>(*state<CollectionEntryObject>(m)->reference);
            EXPECT_EQ(ref->kind, KindVariable);
            EXPECT_NE(host.variable(ref->name), nullptr) << expected.collection << ": " << ref->name;
        }
    }
}

// A second compute builds a fresh list instead of appending to the old one. The pointer changes
// and the count stays at 2, not 4.
TEST_F(Collections, BuildingTwiceReplacesTheMemberList) {
    host.compute("var_z_distance");
    Ptr<CollectionEntryList> first = host.object<CollectionDefinitionObject>("var_z_distance")->members;
    host.compute("var_z_distance");
    EXPECT_NE(host.object<CollectionDefinitionObject>("var_z_distance")->members, first);
    EXPECT_EQ(members("var_z_distance").size(), 2u);
}

// A name that differs from "DTMData" returns the same object and makes no host call. "dtmdata"
// differs only in case and "DTMData2" only by a suffix.
TEST_F(Collections, OtherNamesLeaveTheObjectUnchanged) {
    Ptr<CollectionDefinition> obj(host.object<CollectionDefinitionObject>("DTMData"));
    for (std::string name : {"dtmdata", "hart_var", "DTMData2"}) {
        host.clearCalls();
        Ptr<CollectionDefinition> returned =
            host.model()->ComputeCollectionAttrs(host.kernel(), host.componentModel(), name, obj);
        EXPECT_EQ(returned.get(), obj.get()) << name;
        EXPECT_TRUE(host.calls().empty()) << name;
    }
    // DTMData was never computed under its exact name here, so its members list is still empty.
    EXPECT_FALSE(host.object<CollectionDefinitionObject>("DTMData")->members);
}

}  // namespace
}  // namespace menus_test
