// Arrays: elements, indexes, texts and the order in which an array is filled.
#include <gtest/gtest.h>

#include "menus_support.h"
#include "tools/ddsim/Matrix.h"

namespace menus_test {
namespace {

class Arrays : public ::testing::Test, public LoadedComponent {};

// The component's matrix against the simulated device's own table, written apart from it: the
// same variables at the same indexes, and nothing at the others.
TEST_F(Arrays, MatrixTablesMatchTheDevicesMatrix) {
    // Both arrays are built before their elements are read.
    host.compute("variable_array_val");
    host.compute("variable_array_unit");
    std::vector<std::string> values, units;
    // Every byte index is scanned; matrixPosition returns null for a gap, so the expected lists
    // hold only filled positions, in ascending index order, written as "index:name".
    for (int index = 0; index < 256; ++index) {
        if (const ddsim::MatrixPosition* p = ddsim::matrixPosition(static_cast<std::uint8_t>(index))) {
            values.push_back(std::to_string(index) + ":" + std::string(p->value));
            units.push_back(std::to_string(index) + ":" + std::string(p->unit));
        }
    }
    // Stops the test if the simulated table does not hold 48 positions, so the comparisons below
    // are not made against a different table.
    ASSERT_EQ(values.size(), 48u);
    EXPECT_EQ(elements("variable_array_val"), values);
    EXPECT_EQ(elements("variable_array_unit"), units);

    EXPECT_EQ(host.object<ArrayDefinitionObject>("variable_array_val")->label, "VARIABLE_ARRAY_VALUE");
    EXPECT_EQ(host.object<ArrayDefinitionObject>("variable_array_unit")->label, "VARIABLE_ARRAY_UNIT");
    for (auto array : {"variable_array_val", "variable_array_unit"}) {
        // Every entry of both matrix arrays has an empty description and help.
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
    // Gap indexes, including 10 and 164 on either side of the filled 163, yield no element from
    // the kernel.
    for (Int16 gap : {36, 128, 132, 146, 161, 162, 10, 164}) EXPECT_FALSE(element(gap)) << gap;
    // Asserted before the dereference on the next line.
    ASSERT_TRUE(element(163));
    EXPECT_EQ(describe(element(163)->Reference()), "nul_unit_b");
    EXPECT_EQ(describe(element(113)->Reference()), "dist_unit");
}

TEST_F(Arrays, SmallArraysHoldTheirElementsAndTexts) {
    for (auto name : {"dynamic_variables", "hart_var", "format_table"}) host.compute(name);

    EXPECT_EQ(elements("dynamic_variables"), (std::vector<std::string>{"1:var_collection_level_1/kind9"}));
    EXPECT_EQ(elements("hart_var"), (std::vector<std::string>{"0:tag", "1:device_id"}));
    EXPECT_EQ(elements("format_table"), (std::vector<std::string>{"0:format", "5:format", "6:format"}));

    // These two arrays carry no label; only format_table sets one.
    EXPECT_FALSE(host.object<ArrayDefinitionObject>("dynamic_variables")->label);
    EXPECT_FALSE(host.object<ArrayDefinitionObject>("hart_var")->label);
    EXPECT_EQ(host.object<ArrayDefinitionObject>("format_table")->label, "FORMAT_TABLE");

    // at(i) throws when the array has fewer entries than the test expects, rather than reading
    // past the end.
    auto entry = [&](const char* array, std::size_t i) {
        return state<ArrayEntryObject>(
            state<ArrayEntryListObject>(host.object<ArrayDefinitionObject>(array)->elements)->items.at(i));
    };
    // Texts keep their language sections separated by the "|fr|", "|de|" and "|kt|" markers
    // exactly as stored.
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
    // None of format_table's three entries has a description or help.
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
            // Each entry's reference is looked up by name among the host's registered items.
            auto* ref = state<ItemReferenceObject>(*state<ArrayEntryObject>(e)->reference);
            Ptr<ItemView> item = host.item(ref->name);
            ASSERT_TRUE(item) << name << ": " << ref->name;
            // The kind recorded when the item was registered must equal the kind carried by the
            // array's reference.
            auto* own = state<ItemReferenceObject>(dynamic_cast<Registered*>(item.get())->reference);
            EXPECT_EQ(own->kind, ref->kind) << name << ": " << ref->name;
        }
    }
}

// Building an array sets the label, creates and attaches a new list, then adds each element in
// index order, nine calls per element.
TEST_F(Arrays, FillsLabelThenANewListThenEachElementInOrder) {
    // Clears the calls recorded by the fixture's setup, so only this build is compared.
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
    // Only the calls selected by these two name prefixes are compared, in order.
    EXPECT_EQ(calls({"Array", "ItemReference"}), expected);
}

// A second build installs a new list instead of appending to the old one: the list object changes
// and still holds two elements, not four.
TEST_F(Arrays, BuildingTwiceReplacesTheElementList) {
    host.compute("hart_var");
    Ptr<ArrayEntryList> first = host.object<ArrayDefinitionObject>("hart_var")->elements;
    host.compute("hart_var");
    EXPECT_NE(host.object<ArrayDefinitionObject>("hart_var")->elements, first);
    EXPECT_EQ(elements("hart_var"), (std::vector<std::string>{"0:tag", "1:device_id"}));
}

// A name differing in case, with a trailing space, naming another item, or empty, does not match
// this array: ComputeArrayAttrs returns the same object and makes no host call.
TEST_F(Arrays, OtherNamesLeaveTheObjectUnchanged) {
    Ptr<ArrayDefinition> obj(host.object<ArrayDefinitionObject>("hart_var"));
    for (std::string name : {"Hart_var", "hart_var ", "var_z_distance", ""}) {
        host.clearCalls();
        Ptr<ArrayDefinition> returned = host.model()->ComputeArrayAttrs(host.kernel(), host.componentModel(), name, obj);
        EXPECT_EQ(returned.get(), obj.get()) << name;
        EXPECT_TRUE(host.calls().empty()) << name;
    }
    // The elements list stays unset, since hart_var is never built in this test.
    EXPECT_FALSE(host.object<ArrayDefinitionObject>("hart_var")->elements);
}

}  // namespace
}  // namespace menus_test
