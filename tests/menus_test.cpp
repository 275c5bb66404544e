// Menus: labels, entries, resolved entries with their diagnostics, the entries of SERVICES that
// follow service_index, and the order in which a menu is filled.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "menus_support.h"

namespace menus_test {
namespace {

using Entries = std::vector<std::string>;

// Expected diagnostic for root_menu when its last entry resolves to Nothing. It shares its leading
// position text with kRootWrongKind, so only the message after the colon tells the two apart.
const std::string kRootNothing = R"(11\\0C\\0101\\QTR23X:2088, 49: reference evaluates to Nothing)";
// Compared byte for byte, including the trailing blank after "methods".
const std::string kRootWrongKind =
    R"(11\\0C\\0101\\QTR23X:2088, 49: reference must evaluate to variables, menus, edit displays, or methods )";
// Written once when upload_variables loses hart_var element 0. Its position text differs from the
// root_menu strings.
const std::string kUploadNothing = R"(11\\0C\\0201\\Qtr23x02: 399, 28: reference evaluates to Nothing)";

// Gives each test a freshly loaded component. The unqualified helpers used below (host,
// computeMenu, entries, state, calls, describe) are reached through LoadedComponent or
// menus_support.h.
class Menus : public ::testing::Test, public LoadedComponent {};

// One expected result: the menu's name, its exact label string and the number of entries it holds
// once built.
struct Labelled {
    const char* menu;
    const char* label;
    std::size_t entries;
};

// Nineteen menus. Labels are compared exactly, blank padding and language markers included;
// EXTENDED_CALIBRATION has no |it| part. The SERVICES count of 10 is the three leading entries
// plus the seven in `rest` of ServicesChoosesItsMembersFromServiceIndex.
const Labelled kLabels[] = {
    {"CALIBRATION", "|en|CALIBRATION       |de|GRUNDABGLEICH     |fr|ETALONNAGE DE BASE|it|CALIBRAZIONE", 10},
    {"LINEARIZATION", "|en|LINEARIZATION     |de|LINEARISIERUNG    |fr|LINEARISATION     |it|LINEARIZZAZIONE", 5},
    {"EXTENDED_CALIBRATION", "|en|EXTENDED CAL.     |de|ERWEIT. ABGLEICH  |fr|ETALONN.COMPLEMENT", 7},
    {"SERVICES", "|en|SERVICE           |de|SERVICE           |fr|SERVICE           |it|SERVICE", 10},
    {"OPERATOR", "|en|OPER. PARAMETERS  |de|BETR.PARAMTER     |fr|MODE DE FONCT.    |it|MODO DI FUNZION.", 5},
    {"SIMULATION", "|en|SERVICE/SIMULATION|de|SERVICE/SIMULATION|fr|SERVICE/SIMULATION|it|SERVICE/SIMULAZIONE", 9},
    {"COMMUNICATION", "|en|COMMUNICATION     |de|KOMMUNIKATION     |fr|COMMUNICATION     |it|COMUNICAZIONE", 2},
    {"matrix_parameters", "|en|MATRIX GROUP SEL. |de|MATRIXGRUPPENAUSW.|fr|MATRIX GROUP SEL. |it|MATRIX GROUP SEL. ", 7},
    {"device_data", "|en|DEVICE DATA       |de|GERAETE-DATEN     |fr|DEVICE DATA       |it|DEVICE DATA       ", 10},
    {"hart_specific", "|en|HART OUTPUT       |de|HART OUTPUT       |fr|HART OUTPUT       |it|HART OUTPUT       ", 4},
    {"root_menu", "Online|fr|Exploitation|de|Online|kt|onnrainn", 4},
    {"offline_root_menu", "OFFLINE", 4},
    {"hot_key", "Hot key|fr|Touche rapide|de|Blitztaste|kt|holtutoki-", 4},
    {"upload_variables", "UPLOAD", 22},
    {"menuObserveTrend", "Observe", 5},
    {"UPLOAD_MENU_DTM", "Offline", 4},
    {"__QBX__connection_menu", "Communication|de|Kommunikation", 5},
    {"menu_Diagnosis", "Diagnosis", 8},
    {"menu_Header", "Header", 7},
};

// All nineteen menus are built one after another on the same host, so their builds also must not
// disturb one another.
TEST_F(Menus, EveryMenuHasItsExactLabelAndEntryCount) {
    for (const auto& m : kLabels) {
        // Must come before the label is read: until a menu is computed, its definition has neither
        // label nor items (see OtherNamesLeaveTheObjectUnchanged).
        computeMenu(m.menu);
        EXPECT_EQ(host.object<MenuDefinitionObject>(m.menu)->label, m.label) << m.menu;
        EXPECT_EQ(entries(m.menu).size(), m.entries) << m.menu;
    }
    // Checked once after the loop, so a diagnostic written by any of the nineteen builds fails the
    // test.
    EXPECT_TRUE(host.diagnostics().empty());
}

// Every entry names an item that the component registered, with the kind it was registered with.
TEST_F(Menus, EveryEntryNamesARegisteredItemOfItsKind) {
    for (const auto& m : kLabels) {
        computeMenu(m.menu);
        // Walks the built MenuItemList. Each item carries an optional reference to the item it
        // shows.
        for (const auto& item : state<MenuItemListObject>(host.object<MenuDefinitionObject>(m.menu)->items)->items) {
            const OptionalRef& ref = state<MenuItemObject>(item)->reference;
            // Both the optional and the pointer inside must be set. An unset entry, as produced
            // when an array element is missing, would stop the test here, so it runs on the
            // component as loaded.
            ASSERT_TRUE(ref && *ref) << m.menu;
            auto* r = state<ItemReferenceObject>(*ref);
            // Looks the referenced name up among the items the component registered; a name that
            // never registered yields null.
            Ptr<ItemView> registered = host.item(r->name);
            ASSERT_TRUE(registered) << m.menu << ": " << r->name;
            // The registered view is cast to Registered to reach the reference it was registered
            // with. Its kind must equal the kind the menu entry carries.
            EXPECT_EQ(state<ItemReferenceObject>(dynamic_cast<Registered*>(registered.get())->reference)->kind, r->kind)
                << m.menu << ": " << r->name;
        }
    }
}

// The seven group menus list the variables of their matrix group in the order of their positions.
TEST_F(Menus, GroupMenusFollowTheMatrixPositionsOfVariableArrayVal) {
    // Fixed at 0 before anything is computed, so the SERVICES build takes a known branch when its
    // entries are compared with the array.
    host.setValue("service_index", Variant(Int16{0}));
    host.compute("variable_array_val");
    // The high nibble of a variable_array_val index is its group. For example, an element at index
    // 0x73 gives 0x73 >> 4 == 7 and belongs to SERVICES.
    const std::pair<const char*, int> groups[] = {{"CALIBRATION", 0x0}, {"LINEARIZATION", 0x2},
                                                  {"EXTENDED_CALIBRATION", 0x3}, {"SERVICES", 0x7},
                                                  {"OPERATOR", 0x8}, {"SIMULATION", 0x9}, {"COMMUNICATION", 0xA}};
    for (auto [menu, group] : groups) {
        Entries expected;
        // Built from the array's own elements, in their order, so the comparison also proves each
        // group menu keeps the array's order.
        for (const auto& e : state<ArrayEntryListObject>(host.object<ArrayDefinitionObject>("variable_array_val")->elements)->items) {
            auto* entry = state<ArrayEntryObject>(e);
            // Keeps an element only if its group nibble matches. For group 0x2, indexes 0x20 to
            // 0x2F land in LINEARIZATION.
            if (entry->index >> 4 == group) expected.push_back(describe(entry->reference));
        }
        computeMenu(menu);
        EXPECT_EQ(entries(menu), expected) << menu;
    }
    // matrix_parameters lists the seven group menus in the same order as the groups table, each
    // shown with the suffix describe gives a menu reference.
    computeMenu("matrix_parameters");
    EXPECT_EQ(entries("matrix_parameters"),
              (Entries{"CALIBRATION/kind2", "LINEARIZATION/kind2", "EXTENDED_CALIBRATION/kind2", "SERVICES/kind2",
                       "OPERATOR/kind2", "SIMULATION/kind2", "COMMUNICATION/kind2"}));
}

TEST_F(Menus, OtherMenusHoldTheirEntriesInOrder) {
    // Expected entries as describe shows them: a bare name, or a name with a kind suffix (/kind2,
    // /kind4) or a qualifier suffix (+Q0, +Q1).
    const std::pair<const char*, Entries> cases[] = {
        {"device_data",
         {"tag", "descriptor", "message", "date", "device_id", "write_protect", "universal_revision",
          "transmitter_revision", "software_revision", "hardware_revision"}},
        {"hart_specific", {"polling_address", "response_preambles", "burst_mode_select", "burst_command_number"}},
        {"root_menu", {"matrix_parameters/kind2", "device_data/kind2", "hart_specific/kind2", "measured_parameter+Q0"}},
        {"offline_root_menu",
         {"matrix_parameters/kind2", "device_data/kind2", "hart_specific/kind2", "measured_parameter+Q0"}},
        {"hot_key", {"application", "linearization_mode", "empty_value", "full_value"}},
        {"upload_variables",
         {"select_distance_unit", "unit_after_lin", "empty_value", "full_value", "application", "level_damping",
          "display_value_at_04_mA", "display_value_at_20_mA", "alarm_selection_code_1", "micro_factor", "first_echo",
          "window_suppress", "offset", "current_output_mode", "delay_time", "quit_mode", "plausibility_mode", "tag",
          "descriptor", "message", "date", "polling_address"}},
        {"menuObserveTrend", {"measured_parameter", "fill_distance", "fill_height", "echo_quality", "output_current"}},
        {"UPLOAD_MENU_DTM", {"tag", "descriptor", "message", "date"}},
        {"__QBX__connection_menu",
         {"tag", "polling_address+Q1", "__QBX__DynAvailTime", "__QBX__StaticAvailTime", "__QBX__RefreshOnConnect"}},
        {"menu_Diagnosis",
         {"__QBX__ResetCCFMethod/kind4", "device_status", "xmtr_specific_status_0", "xmtr_specific_status_1",
          "xmtr_specific_status_2", "xmtr_specific_status_3", "xmtr_specific_status_4", "xmtr_specific_status_5"}},
        {"menu_Header",
         {"device_type", "software_revision", "tag", "measured_parameter", "output_current", "diagnostic_code",
          "write_protect"}},
    };
    for (const auto& [menu, expected] : cases) {
        computeMenu(menu);
        EXPECT_EQ(entries(menu), expected) << menu;
    }
    // The eleven builds, on the component as loaded, write no diagnostic.
    EXPECT_TRUE(host.diagnostics().empty());
}

// One SERVICES case: a trace label, the value stored in service_index, and the two collection
// member names the build is expected to ask for.
struct ServiceCase {
    const char* what;
    Variant value;
    const char* second;
    const char* third;
};

TEST_F(Menus, ServicesChoosesItsMembersFromServiceIndex) {
    // The Variant type decides the branch as much as the number. Int16 0, Int32 0, 0.0 and Empty
    // ask for Z_DISTANCE and TYPE_OF_ANTENNA. Int16 3, 0.5 and the text "0" ask for the _SERVICE
    // pair.
    const ServiceCase cases[] = {
        {"I2 0", Variant(Int16{0}), "Z_DISTANCE", "TYPE_OF_ANTENNA"},
        {"I2 3", Variant(Int16{3}), "Z_SERVICE", "TYPE_OF_ANTENNA_SERVICE"},
        {"I4 0", Variant(Int32{0}), "Z_DISTANCE", "TYPE_OF_ANTENNA"},
        {"R8 0", Variant(0.0), "Z_DISTANCE", "TYPE_OF_ANTENNA"},
        {"R8 0.5", Variant(0.5), "Z_SERVICE", "TYPE_OF_ANTENNA_SERVICE"},
        {"Empty", Variant(), "Z_DISTANCE", "TYPE_OF_ANTENNA"},
        {"text 0", Variant("0"), "Z_SERVICE", "TYPE_OF_ANTENNA_SERVICE"},
    };
    // The seven entries after the first three, the same in every case: 3 + 7 = 10, as kLabels
    // expects.
    const Entries rest = {"module_type", "record_tvg", "tank_status", "minimum_sn", "mam_configuration",
                          "uncorrected_distance", "service_locking"};
    // Arrays and collections are computed once up front. clearCalls then empties the record before
    // each build, so each case's calls start from an empty record.
    computeArraysAndCollections();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.setValue("service_index", c.value);
        host.clearCalls();
        computeMenu("SERVICES");
        // The members are asked for by name; both pairs name the same two variables.
        auto members = calls({"Kernel.CollectionMember"});
        EXPECT_EQ(members, (Entries{std::string("Kernel.CollectionMember(obj, ") + c.second + ")",
                                    std::string("Kernel.CollectionMember(obj, ") + c.third + ")"}));
        // The visible entries do not change with the branch; only the requested member names do.
        Entries expected = {"service_index", "z_distance", "type_of_antenna"};
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(entries("SERVICES"), expected);
    }
}

// The value is read once per build, after the first entry is added and before the second is created.
TEST_F(Menus, ServicesReadsServiceIndexAfterItsFirstEntry) {
    computeArraysAndCollections();
    // Computed before the value is set, so the later Kernel.GetVariable(service_index) is the
    // build's own read.
    host.compute("service_index");
    host.setValue("service_index", Variant(Int16{3}));
    host.clearCalls();
    computeMenu("SERVICES");
    // The filter keeps calls by prefix: "MenuItem" also keeps the MenuItemList calls, as the
    // expected sequence shows.
    auto recorded = calls({"MenuItem", "Kernel.GetVariable", "Kernel.GetCollection"});
    // Guards the slice of the first eight calls below.
    ASSERT_GE(recorded.size(), 10u);
    // Order proven here: list created, first entry created, referenced and added; only then is
    // service_index read; then the second entry is created and its collection fetched.
    EXPECT_EQ(Entries(recorded.begin(), recorded.begin() + 8),
              (Entries{"MenuItemList.new", "MenuItem.new", "MenuItem.Reference(service_index)",
                       "MenuItemList.Add(obj, 0, 0)", "Kernel.GetVariable(service_index)", "MenuItem.new",
                       "Kernel.GetCollection(var_z_distance)", "MenuItem.Reference(z_distance)"}));
    // Exactly one read per build, not one per entry.
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "Kernel.GetVariable(service_index)"), 1);
}

TEST_F(Menus, EntryIsCreatedBeforeItsReferenceIsResolvedAndAddedAfterItsQualifier) {
    computeArraysAndCollections();
    host.clearCalls();
    computeMenu("root_menu");
    auto recorded = calls({"MenuItem", "MenuDefinition", "Kernel", "DiagnosticLog"});
    // Finds the last MenuItem.new, which belongs to root_menu's fourth entry.
    auto last = std::find(recorded.rbegin(), recorded.rend(), "MenuItem.new");
    ASSERT_NE(last, recorded.rend());
    // A reverse iterator's base() points one past its element, so std::prev(last.base()) is the
    // forward iterator at that same MenuItem.new. The sequence shows the entry is created,
    // resolved through array element 1 and its DIGITAL_VALUE member, referenced and qualified, and
    // only then added to the list fetched from the definition.
    EXPECT_EQ(Entries(std::prev(last.base()), recorded.end()),
              (Entries{"MenuItem.new", "Kernel.GetArray(dynamic_variables)", "Kernel.ArrayElement(obj, 1)",
                       "Kernel.CollectionMember(obj, DIGITAL_VALUE)", "MenuItem.Reference(measured_parameter)",
                       "MenuItem.Qualifier(0, -1)", "MenuDefinition.Items", "MenuItemList.Add(obj, 0, 0)"}));
    // The build starts by setting the label, then creates the item list and attaches it to the
    // definition before any entry exists.
    EXPECT_EQ(Entries(recorded.begin(), recorded.begin() + 3),
              (Entries{"MenuDefinition.Label(Online|fr|Exploitation|de|Online|kt|onnrainn)", "MenuItemList.new",
                       "MenuDefinition.Items(obj)"}));
}

// A second build replaces the item list with a new one instead of appending to the first. The
// count stays 10, not 20.
TEST_F(Menus, BuildingTwiceLeavesOneSetOfEntries) {
    computeMenu("device_data");
    Ptr<MenuItemList> first = host.object<MenuDefinitionObject>("device_data")->items;
    computeMenu("device_data");
    EXPECT_NE(host.object<MenuDefinitionObject>("device_data")->items, first);
    EXPECT_EQ(entries("device_data").size(), 10u);
}

TEST_F(Menus, UploadVariablesWithoutHartVarElementZeroKeepsTheEntryUnset) {
    // In upload_variables, entry 17 ("tag" in the full list) is the one resolved through hart_var
    // element 0.
    host.dropElement("hart_var", 0);
    computeArraysAndCollections();
    host.clearCalls();
    computeMenu("upload_variables");
    Entries got = entries("upload_variables");
    // The build goes on after the failed entry: all 22 positions exist, and position 18 still
    // holds "descriptor".
    ASSERT_EQ(got.size(), 22u);
    EXPECT_EQ(got[17], "<unset>");
    EXPECT_EQ(got[18], "descriptor");
    EXPECT_EQ(host.diagnostics(), Entries{kUploadNothing});
    // No Reference call at all for that entry: 21 for the 22 entries.
    auto references = calls({"MenuItem.Reference"});
    // 22 entries minus the one left unset.
    EXPECT_EQ(references.size(), 21u);
}

TEST_F(Menus, DeviceDataWithoutHartVarElementOneReportsItsOwnPosition) {
    // Entry 4 of device_data ("device_id") comes from hart_var element 1. Entry 0 ("tag") still
    // resolves, and the diagnostic carries device_data's own position text.
    host.dropElement("hart_var", 1);
    computeMenu("device_data");
    Entries got = entries("device_data");
    EXPECT_EQ(got[0], "tag");
    EXPECT_EQ(got[4], "<unset>");
    EXPECT_EQ(host.diagnostics(), Entries{R"(11\\0C\\0101\\QTR23X:2049, 35: reference evaluates to Nothing)"});
}

TEST_F(Menus, RootMenuWithoutTheElementWritesNothingTwiceAndKeepsTheQualifier) {
    // Without element 1, the entry becomes a Nothing reference but still receives its +Q0
    // qualifier. Each build writes the diagnostic twice.
    host.dropElement("dynamic_variables", 1);
    computeMenu("root_menu");
    EXPECT_EQ(entries("root_menu").back(), "<Nothing>+Q0");
    EXPECT_EQ(entries("root_menu").size(), 4u);
    EXPECT_EQ(host.diagnostics(), (Entries{kRootNothing, kRootNothing}));

    computeMenu("offline_root_menu");
    EXPECT_EQ(entries("offline_root_menu").back(), "<Nothing>+Q0");
    const std::string offline = R"(11\\0C\\0101\\QTR23X:2100, 49: reference evaluates to Nothing)";
    // Diagnostics accumulate across builds, so the offline build's two lines follow the two
    // already written: four in all.
    EXPECT_EQ(host.diagnostics(), (Entries{kRootNothing, kRootNothing, offline, offline}));
}

TEST_F(Menus, RootMenuWithoutTheMemberWritesNothingOnce) {
    // Dropping only the member, with the element present, writes the Nothing diagnostic once per
    // build instead of twice.
    host.dropMember("var_collection_level_1", "DIGITAL_VALUE");
    computeMenu("root_menu");
    EXPECT_EQ(entries("root_menu").back(), "<Nothing>+Q0");
    EXPECT_EQ(host.diagnostics(), Entries{kRootNothing});
}

// The primary variable's entry accepts variables, menus, edit displays and methods; any other kind is
// reported and leaves a Nothing reference, still with its qualifier.
TEST_F(Menus, RootMenuTestsTheKindOfTheResolvedItem) {
    // Kinds 0, 2, 3 and 4 are accepted; 1, 5, 6, 8 and 9 are rejected with one diagnostic. The
    // kind is changed on measured_parameter's own reference, so each case resolves to the same
    // item with a new kind.
    const std::pair<Int32, bool> cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, true},
                                            {5, false}, {6, false}, {8, false}, {9, false}};
    // Mutated in place; each case overwrites the previous kind before its build.
    auto* own = state<ItemReferenceObject>(host.variable("measured_parameter")->reference);
    for (auto [kind, accepted] : cases) {
        SCOPED_TRACE(kind);
        own->kind = kind;
        // Diagnostics accumulate, so only those written after this mark belong to the current
        // build.
        std::size_t before = host.diagnostics().size();
        computeMenu("root_menu");
        Entries written(host.diagnostics().begin() + before, host.diagnostics().end());
        if (accepted) {
            EXPECT_EQ(entries("root_menu").back(),
                      describe(host.variable("measured_parameter")->reference) + "+Q0");
            EXPECT_TRUE(written.empty());
        } else {
            EXPECT_EQ(entries("root_menu").back(), "<Nothing>+Q0");
            EXPECT_EQ(written, Entries{kRootWrongKind});
        }
    }
}

TEST_F(Menus, RootMenuRejectsAMemberThatNamesACommand) {
    // The collection is computed first so that its member list exists and can be edited.
    host.compute("var_collection_level_1");
    for (const auto& m : state<CollectionEntryListObject>(
                             host.object<CollectionDefinitionObject>("var_collection_level_1")->members)->items) {
        auto* entry = state<CollectionEntryObject>(m);
        // Points DIGITAL_VALUE at the read_pv command's reference, so the entry resolves to a
        // command and is rejected as the wrong kind.
        if (entry->name == "DIGITAL_VALUE") entry->reference = host.object<CommandDefinitionObject>("read_pv")->reference;
    }
    computeMenu("root_menu");
    EXPECT_EQ(entries("root_menu").back(), "<Nothing>+Q0");
    EXPECT_EQ(host.diagnostics(), Entries{kRootWrongKind});
}

// Collection members are resolved without a test: a missing one fails the operation, silently.
TEST_F(Menus, ConnectionMenuWithoutItsMemberFailsWithoutDiagnostic) {
    // Unlike the missing array elements above, the build throws platform::Error here and writes no
    // diagnostic.
    host.dropMember("DTMData", "TAG");
    EXPECT_THROW(computeMenu("__QBX__connection_menu"), platform::Error);
    EXPECT_TRUE(host.diagnostics().empty());
}

// Builds each menu once to count its host calls. Then, for every n from 1 to that count, it makes
// call n fail with E_OUTOFMEMORY and expects that exact error to escape the build. A menu whose
// build makes 30 calls therefore gets 30 failing builds.
TEST_F(Menus, AFailingHostCallEndsTheBuild) {
    computeArraysAndCollections();
    for (const char* menu : {"hot_key", "root_menu", "__QBX__connection_menu"}) {
        host.clearCalls();
        computeMenu(menu);
        const std::size_t total = host.calls().size();
        for (std::size_t n = 1; n <= total; ++n) {
            // Arms a failure of call n with E_OUTOFMEMORY; failCall(0) below disarms it before the
            // next menu.
            host.failCall(n, platform::E_OUTOFMEMORY);
            try {
                computeMenu(menu);
                ADD_FAILURE() << menu << ": call " << n << " of " << total << " failed silently";
            } catch (const platform::Error& e) {
                EXPECT_EQ(e.code(), platform::E_OUTOFMEMORY) << menu << ": call " << n;
            }
        }
        host.failCall(0);
    }
    // A failing host call ends a build without writing a diagnostic.
    EXPECT_TRUE(host.diagnostics().empty());
}

TEST_F(Menus, OtherNamesLeaveTheObjectUnchanged) {
    Ptr<MenuDefinition> obj(host.object<MenuDefinitionObject>("root_menu"));
    // Case variants, a trailing blank, the name of another item and the empty string are all not
    // root_menu.
    for (std::string name : {"Root_menu", "root_menu ", "ROOT_MENU", "hart_var", ""}) {
        host.clearCalls();
        // Called as a host would call it, with root_menu's own object. For these names it must
        // come back unchanged, with no host call made.
        Ptr<MenuDefinition> returned = host.model()->ComputeMenuAttrs(host.kernel(), host.componentModel(), name, obj);
        EXPECT_EQ(returned.get(), obj.get()) << name;
        EXPECT_TRUE(host.calls().empty()) << name;
    }
    // Even when handed root_menu's object, the build did not run: label and items stay unset.
    EXPECT_FALSE(host.object<MenuDefinitionObject>("root_menu")->label);
    EXPECT_FALSE(host.object<MenuDefinitionObject>("root_menu")->items);
}

}  // namespace
}  // namespace menus_test
