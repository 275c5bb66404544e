// Resolution of references through arrays and collections, and the diagnostic texts of failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/References.h"
#include "base/Registration.h"
#include "tests/commands_support.h"

namespace commands_test {
namespace {

using base::KindTest;
using base::SourcePosition;

// The three failure messages are spelt out here, so the library's constants are checked against
// literal text and not against themselves.
const std::string kNothing = "reference evaluates to Nothing";
const std::string kVariable = "reference must evaluate to variable";
const std::string kMenuEntry = "reference must evaluate to variables, menus, edit displays, or methods ";

TEST(DiagnosticText, PathPositionAndMessageByteForByte) {
    struct Case {
        SourcePosition at;
        const std::string& message;
        std::string expected;
    };
    // Each expected line is the path, then the line number right-aligned in four places, a comma
    // and the column right-aligned in three, then the message. For example, 2937 fills all four
    // places, so no blank follows its colon, while 668 gets one.
    const Case cases[] = {
        {{base::kUniv5, 668, 132}, kNothing, R"(00\\02\\0501\\UNIV5: 668,132: reference evaluates to Nothing)"},
        {{base::kQtr23x, 209, 52}, kVariable, R"(11\\0C\\0101\\QTR23X: 209, 52: reference must evaluate to variable)"},
        {{base::kQtr23x, 2937, 39}, kNothing, R"(11\\0C\\0101\\QTR23X:2937, 39: reference evaluates to Nothing)"},
        {{base::kQtr23x, 2045, 35}, kNothing, R"(11\\0C\\0101\\QTR23X:2045, 35: reference evaluates to Nothing)"},
        {{base::kQtr23x02, 399, 28}, kNothing, R"(11\\0C\\0201\\Qtr23x02: 399, 28: reference evaluates to Nothing)"},
        {{base::kCommon7, 130, 48},
         kMenuEntry,
         R"(00\\03\\0701\\COMMON7: 130, 48: reference must evaluate to variables, menus, edit displays, or methods )"},
    };
    for (const Case& c : cases) EXPECT_EQ(base::diagnosticText(c.at, c.message), c.expected);
    // Each separator is two backslash characters; the menu-entry message keeps its trailing blank.
    EXPECT_EQ(std::count(base::kUniv5.begin(), base::kUniv5.end(), '\\'), 6);
    EXPECT_EQ(base::kMustBeMenuEntry, kMenuEntry);
    EXPECT_EQ(base::kMustBeMenuEntry.back(), ' ');
    EXPECT_EQ(base::kEvaluatesToNothing, kNothing);
    EXPECT_EQ(base::kMustBeVariable, kVariable);
}

// Builds expected diagnostics with the same padding. For example, (668, 94) becomes ": 668, 94: "
// and (2937, 39) becomes ":2937, 39: ".
std::string text(const std::string& path, int line, int column, const std::string& message) {
    char position[32];
    std::snprintf(position, sizeof position, ":%4d,%3d: ", line, column);
    return path + position + message;
}

// These paths are kept apart from the library's constants, so a changed library path shows up as a
// mismatch in these tests.
const std::string kUniv5 = R"(00\\02\\0501\\UNIV5)";
const std::string kCommon7 = R"(00\\03\\0701\\COMMON7)";
const std::string kQtr23x = R"(11\\0C\\0101\\QTR23X)";

// On top of the loaded component, this adds two shorthand views of a command's first transaction
// and a way to change what a name resolves to.
class ReferencesTest : public ::testing::Test, public LoadedComponent {
protected:
    // The host's data item descriptions of one computed reply (or request).
    std::vector<std::string> reply(std::string_view command) {
        // Transaction 0 is the command's first transaction. describe gives one text per data item,
        // with "<Nothing>" where a reference failed.
        return describe(transaction(this->command(command), 0)->reply);
    }
    std::vector<std::string> request(std::string_view command) {
        return describe(transaction(this->command(command), 0)->request);
    }

    // Makes the item that `variable` names in the host look like `replacement` to every lookup.
    void redirect(const std::string& variable, Ptr<ItemView> replacement) {
        // The change overwrites the host's name table entry, so every later lookup of that name
        // returns the replacement, including the member found through an array element.
        host.state().byName[variable] = std::move(replacement);
    }
};

TEST_F(ReferencesTest, MissingElementWritesItsTextTwiceAndLeavesNothing) {
    // Without element 1 of dynamic_variables, both references of read_pv fail. Each element-member
    // failure writes its text twice, and items resolve from last to first, so column 132 comes
    // before column 94.
    host.dropElement("dynamic_variables", 1);
    // Clearing here leaves only read_pv's calls for the log checks below.
    host.clearCalls();
    computeCommand("read_pv");
    EXPECT_EQ(host.diagnostics(), (std::vector<std::string>{
                                      text(kUniv5, 668, 132, kNothing), text(kUniv5, 668, 132, kNothing),
                                      text(kUniv5, 668, 94, kNothing), text(kUniv5, 668, 94, kNothing)}));
    // The two fixed items keep their names, and each failed reference holds its place as
    // "<Nothing>", so the reply keeps its length.
    EXPECT_EQ(reply("read_pv"), (std::vector<std::string>{"response_code", "device_status", "<Nothing>", "<Nothing>"}));
    // The log is fetched anew for every text.
    const auto calls = recorded(host.calls());
    std::size_t writes = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // rfind at position 0 is a prefix test, because recorded calls carry their arguments after
        // the member name.
        if (calls[i].rfind("DiagnosticLog.Write", 0) != 0) continue;
        ++writes;
        ASSERT_GT(i, 0u);
        // Each write must come directly after a fetch of the log, and four fetches must match four
        // writes, so the log is not cached between texts.
        EXPECT_EQ(calls[i - 1], "ComponentModel.Diagnostics");
    }
    EXPECT_EQ(writes, 4u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ComponentModel.Diagnostics"), 4);
}

TEST_F(ReferencesTest, MissingMemberWritesItsTextOnce) {
    const std::string level = elementName("dynamic_variables", 1);
    ASSERT_FALSE(level.empty());
    const std::string units = memberName(level, "DIGITAL_UNITS");
    // Only DIGITAL_VALUE is dropped, so the element exists and only the member lookup fails, which
    // writes one text. DIGITAL_UNITS still resolves and keeps its name in the reply.
    host.dropMember(level, "DIGITAL_VALUE");
    host.compute(level);
    computeCommand("read_pv");
    EXPECT_EQ(host.diagnostics(), (std::vector<std::string>{text(kUniv5, 668, 132, kNothing)}));
    EXPECT_EQ(reply("read_pv"), (std::vector<std::string>{"response_code", "device_status", units, "<Nothing>"}));
}

// The exact host calls of one element-member resolution, found and not found.
TEST_F(ReferencesTest, ElementMemberResolutionSteps) {
    const std::string level = elementName("dynamic_variables", 1);
    const std::string value = memberName(level, "DIGITAL_VALUE");
    const SourcePosition at{base::kUniv5, 668, 132};

    host.clearCalls();
    // The expected sequence shows the order of steps. A reference to the array is made and
    // initialised, the array is fetched and viewed as an array, element 1 is taken with an I2
    // index, it is viewed as a collection, and the member is fetched. Last, its reference and kind
    // are read for the kind test.
    Ptr<ItemReference> found = base::resolveElementMember(host.kernel(), host.componentModel(), "dynamic_variables",
                                                           1, "DIGITAL_VALUE", KindTest::CommandDataItem, at);
    ASSERT_TRUE(found);
    EXPECT_EQ(state<ItemReferenceObject>(found)->name, value);
    EXPECT_EQ(recorded(host.calls()), (std::vector<std::string>{
                                          "ItemReference.new",
                                          "ItemReference.Init dynamic_variables I4:8",
                                          "Kernel.GetArray dynamic_variables",
                                          "ArrayDefinition.AsItem",
                                          "ItemView.AsArray",
                                          "Kernel.ArrayElement obj I2:1",
                                          "ItemView.AsCollection",
                                          "Kernel.CollectionMember obj DIGITAL_VALUE",
                                          "ItemView.Reference",
                                          "ItemReference.Kind",
                                      }));

    // On a missing member the sequence stops after CollectionMember. No reference or kind is read,
    // and the log is fetched and written once with the position given in `at`.
    host.clearCalls();
    Ptr<ItemReference> missing = base::resolveElementMember(
        host.kernel(), host.componentModel(), "dynamic_variables", 1, "NO_SUCH_MEMBER", KindTest::CommandDataItem, at);
    EXPECT_FALSE(missing);
    EXPECT_EQ(recorded(host.calls()), (std::vector<std::string>{
                                          "ItemReference.new",
                                          "ItemReference.Init dynamic_variables I4:8",
                                          "Kernel.GetArray dynamic_variables",
                                          "ArrayDefinition.AsItem",
                                          "ItemView.AsArray",
                                          "Kernel.ArrayElement obj I2:1",
                                          "ItemView.AsCollection",
                                          "Kernel.CollectionMember obj NO_SUCH_MEMBER",
                                          "ComponentModel.Diagnostics",
                                          "DiagnosticLog.Write " + text(kUniv5, 668, 132, kNothing),
                                      }));
}

// A command data item must be a variable; a menu entry may be a variable, menu, edit display or method.
TEST_F(ReferencesTest, KindTestOfCommandDataItemsAndMenuEntries) {
    const std::string level = elementName("dynamic_variables", 1);
    const std::string value = memberName(level, "DIGITAL_VALUE");
    // An edit display: the device has none, so the test makes one up for the host to return.
    Ptr<MenuDefinition> display = create<MenuDefinition>();
    state<MenuDefinitionObject>(display)->reference = base::makeReference("an_edit_display", KindEditDisplay);

    struct Case {
        const char* what;
        Ptr<ItemView> item;  // what the member resolves to
        Int32 kind;
        bool menuAccepts;
    };
    // Each case makes DIGITAL_VALUE resolve to an item of another kind. menuAccepts records the
    // menu-entry verdict; only the variable passes the command-data-item test.
    const Case cases[] = {
        {"variable", host.item(value), KindVariable, true},
        {"command", host.item("read_pv"), KindCommand, false},
        {"menu", host.item("root_menu"), KindMenu, true},
        {"edit display", Ptr<ItemView>(state<MenuDefinitionObject>(display)), KindEditDisplay, true},
        {"method", host.item("post_edit_V7H0"), KindMethod, true},
        {"array", host.item("hart_var"), KindArray, false},
        {"collection", host.item("meas_val_unit"), KindCollection, false},
    };
    const SourcePosition at{base::kQtr23x, 2088, 49};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.item);
        // From now on the CollectionMember lookup of DIGITAL_VALUE yields c.item in place of the
        // real member.
        redirect(value, c.item);

        // Diagnostics and calls are cleared before each of the two resolutions, so each check sees
        // only its own texts and calls.
        host.state().diagnostics.clear();
        host.clearCalls();
        Ptr<ItemReference> command = base::resolveElementMember(
            host.kernel(), host.componentModel(), "dynamic_variables", 1, "DIGITAL_VALUE", KindTest::CommandDataItem, at);
        const auto commandCalls = recorded(host.calls());
        // A command data item reads the kind once, since one comparison with KindVariable decides.
        EXPECT_EQ(std::count(commandCalls.begin(), commandCalls.end(), "ItemReference.Kind"), 1);
        if (c.kind == KindVariable) {
            ASSERT_TRUE(command);
            EXPECT_EQ(state<ItemReferenceObject>(command)->kind, KindVariable);
            EXPECT_TRUE(host.diagnostics().empty());
        } else {
            EXPECT_FALSE(command);
            // A rejected kind writes the must-be-variable text at the given position and returns
            // no reference.
            EXPECT_EQ(host.diagnostics(), (std::vector<std::string>{text(kQtr23x, 2088, 49, kVariable)}));
        }

        host.state().diagnostics.clear();
        host.clearCalls();
        Ptr<ItemReference> entry = base::resolveElementMember(
            host.kernel(), host.componentModel(), "dynamic_variables", 1, "DIGITAL_VALUE", KindTest::MenuEntry, at);
        const auto menuCalls = recorded(host.calls());
        // The kind is read once for each of the four comparisons, whatever it is.
        EXPECT_EQ(std::count(menuCalls.begin(), menuCalls.end(), "ItemReference.Kind"), 4);
        if (c.menuAccepts) {
            ASSERT_TRUE(entry);
            EXPECT_EQ(state<ItemReferenceObject>(entry)->kind, c.kind);
            EXPECT_TRUE(host.diagnostics().empty());
        } else {
            EXPECT_FALSE(entry);
            // Commands, arrays and collections fail the menu-entry test and write the menu-entry
            // message at the same position.
            EXPECT_EQ(host.diagnostics(), (std::vector<std::string>{text(kQtr23x, 2088, 49, kMenuEntry)}));
        }
    }
}

TEST_F(ReferencesTest, CommandDataItemOfAnotherKindIsAddedWithNothing) {
    const std::string value = memberName(elementName("dynamic_variables", 1), "DIGITAL_VALUE");
    // CALIBRATION is not a variable, so only the site at 209, 52 fails. The last reply item is
    // still added, as Nothing, while the item before it resolves.
    redirect(value, host.item("CALIBRATION"));
    computeCommand("read_dynamic_variables_and_pv_current");
    EXPECT_EQ(host.diagnostics(), (std::vector<std::string>{text(kQtr23x, 209, 52, kVariable)}));
    const auto items = reply("read_dynamic_variables_and_pv_current");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[4], "<Nothing>");
    EXPECT_NE(items[3], "<Nothing>");
}

// The element that the index variable selects at the moment of each computation.
TEST_F(ReferencesTest, VariableIndexFollowsTheIndexVariable) {
    struct Step {
        Variant index;
        const char* indexType;
    };
    // The index reaches the host as I2, I4 and R8 in turn, with values 113, 4 and 2.0; each value
    // must select a different element.
    const Step steps[] = {{Variant(Int16(113)), "I2"}, {Variant(Int32(4)), "I4"}, {Variant(2.0), "R8"}};
    std::vector<std::vector<std::string>> replies;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.indexType);
        host.setValue("variable_array_index", s.index);
        host.clearCalls();
        CommandDefinitionObject* command = computeCommand("read_unit_parameter");
        // The variable's value reaches the host unchanged.
        for (const Call& c : host.calls()) {
            if (c.member != "Kernel.ArrayElement") continue;
            ASSERT_EQ(c.args.size(), 2u);
            // Matching the type name shows that the index is not converted to one fixed type
            // before the call.
            EXPECT_STREQ(platform::Variant::typeName(c.args[1].type()), s.indexType);
            EXPECT_TRUE(c.args[1] == s.index);
        }
        // The number, converted to Int16, names the expected items. For example, 2.0 becomes
        // element 2 of both tables.
        const Int16 index = Int16(s.index.number());
        const std::vector<std::string> expected = {"response_code", "device_status", "variable_array_index",
                                                   elementName("variable_array_unit", index),
                                                   elementName("variable_array_val", index)};
        ASSERT_FALSE(expected[3].empty());
        ASSERT_FALSE(expected[4].empty());
        // Each computation adds a transaction, so the reply of step k is read from transaction k.
        replies.push_back(describe(transaction(command, replies.size())->reply));
        EXPECT_EQ(replies.back(), expected);
    }
    // Neighbouring replies must differ, which proves that each index value picked another element.
    EXPECT_NE(replies[0], replies[1]);
    EXPECT_NE(replies[1], replies[2]);
    // A definition already computed keeps the element selected then.
    EXPECT_EQ(describe(transaction(command("read_unit_parameter"), 0)->reply), replies[0]);
    EXPECT_TRUE(host.diagnostics().empty());
}

// Where each command's references stand in the DD sources, with the texts they write on failure.
struct Site {
    const char* command;
    // True when the reference stands in the command's request, false when it stands in the reply.
    bool request;
    std::string path;
    int line;
    int column;
    bool elementMember;  // texts N twice on a missing element; else one N
};

// Within each command the sites are listed in source order. The failing-everything test walks them
// backwards to match the order in which texts are written.
const std::vector<Site> kSites = {
    {"read_pv", false, kUniv5, 668, 94, true},
    {"read_pv", false, kUniv5, 668, 132, true},
    {"read_pv_current_and_percent_range", false, kUniv5, 694, 94, true},
    {"read_pv_current_and_percent_range", false, kUniv5, 694, 131, true},
    {"read_dynamic_variables_and_pv_current", false, kQtr23x, 207, 52, true},
    {"read_dynamic_variables_and_pv_current", false, kQtr23x, 208, 52, true},
    {"read_dynamic_variables_and_pv_current", false, kQtr23x, 209, 52, true},
    {"read_pv_sensor_info", false, kUniv5, 928, 64, true},
    {"read_pv_sensor_info", false, kUniv5, 928, 109, true},
    {"read_pv_sensor_info", false, kUniv5, 929, 64, true},
    {"read_pv_sensor_info", false, kUniv5, 929, 107, true},
    {"read_pv_sensor_info", false, kUniv5, 930, 64, true},
    {"read_pv_output_info", false, kUniv5, 997, 64, true},
    {"read_pv_output_info", false, kUniv5, 997, 99, true},
    {"read_pv_output_info", false, kUniv5, 998, 64, true},
    {"read_pv_output_info", false, kUniv5, 998, 100, true},
    {"read_pv_output_info", false, kUniv5, 998, 142, true},
    {"read_pv_output_info", false, kUniv5, 999, 64, true},
    {"write_pv_damping_value", true, kCommon7, 130, 48, true},
    {"write_pv_damping_value", false, kCommon7, 135, 78, true},
    {"enter_exit_fixed_pv_current_mode", true, kCommon7, 331, 48, true},
    {"enter_exit_fixed_pv_current_mode", false, kCommon7, 335, 78, true},
    {"write_pv_units", true, kCommon7, 440, 48, true},
    {"write_pv_units", false, kCommon7, 445, 78, true},
    {"read_display_format", false, kQtr23x, 2937, 39, false},
    {"read_unit_parameter", false, kQtr23x, 2962, 46, false},
    {"read_unit_parameter", false, kQtr23x, 2963, 45, false},
    {"write_unit_parameter", true, kQtr23x, 2982, 46, false},
    {"write_unit_parameter", true, kQtr23x, 2983, 45, false},
    {"write_unit_parameter", false, kQtr23x, 2990, 46, false},
    {"write_unit_parameter", false, kQtr23x, 2991, 45, false},
};

// With no element to find, every command still lists all of its items, Nothing where a reference
// failed, and each reference writes its own texts (items go in from the last to the first).
TEST_F(ReferencesTest, EveryReferenceFailingLeavesEveryItemInPlace) {
    host.dropElement("dynamic_variables", 1);
    // Index 99 selects no element of either table, so the variable-index references fail as well.
    host.setValue("format_table_index", Variant(Int16(99)));
    host.setValue("variable_array_index", Variant(Int16(99)));

    struct Shape {
        const char* command;
        std::vector<std::string> request, reply;
    };
    const std::string n = "<Nothing>";
    // Items that are not references, such as response_code and write_protect, keep their names;
    // only the referenced items become Nothing.
    const std::vector<Shape> shapes = {
        {"read_pv", {}, {"response_code", "device_status", n, n}},
        {"read_pv_current_and_percent_range", {}, {"response_code", "device_status", n, n}},
        {"read_dynamic_variables_and_pv_current", {}, {"response_code", "device_status", n, n, n}},
        {"read_pv_sensor_info", {}, {"response_code", "device_status", n, n, n, n, n}},
        {"read_pv_output_info",
         {},
         {"response_code", "device_status", n, n, n, n, n, n, "write_protect", "private_label_distributor"}},
        {"write_pv_damping_value", {n}, {"response_code", "device_status", n}},
        {"enter_exit_fixed_pv_current_mode", {n}, {"response_code", "device_status", n}},
        {"write_pv_units", {n}, {"response_code", "device_status", n}},
        {"read_display_format",
         {"format_table_index+Info+Index"},
         {"response_code", "device_status", "format_table_index", n}},
        {"read_unit_parameter",
         {"variable_array_index+Info+Index"},
         {"response_code", "device_status", "variable_array_index", n, n}},
        {"write_unit_parameter",
         {"variable_array_index+Info+Index", n + "+Info", n},
         {"response_code", "device_status", "variable_array_index", n, n}},
    };

    // Texts pile up across all commands, because nothing in this test clears the host's
    // diagnostics.
    std::vector<std::string> expected;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.command);
        computeCommand(s.command);
        EXPECT_EQ(request(s.command), s.request);
        EXPECT_EQ(reply(s.command), s.reply);
        // Requests resolve before replies, and in each the sites run from last to first. For
        // example, read_pv gives 668,132 twice and then 668,94 twice.
        for (bool inRequest : {true, false}) {
            for (auto it = kSites.rbegin(); it != kSites.rend(); ++it) {
                if (std::string_view(it->command) != s.command || it->request != inRequest) continue;
                const std::string t = text(it->path, it->line, it->column, kNothing);
                expected.push_back(t);
                // Element-member sites write each text twice; constant-index and variable-index
                // sites write it once.
                if (it->elementMember) expected.push_back(t);
            }
        }
    }
    EXPECT_EQ(host.diagnostics(), expected);
}

TEST_F(ReferencesTest, ConstantIndexElement) {
    const SourcePosition at{base::kQtr23x, 2045, 35};
    const std::string first = elementName("hart_var", 0);
    ASSERT_FALSE(first.empty());

    // The result is an optional that holds the reference when the element exists and is empty when
    // it does not.
    auto found = base::resolveConstantElement(host.kernel(), host.componentModel(), "hart_var", 0, at);
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(*found);
    EXPECT_EQ(state<ItemReferenceObject>(*found)->name, first);
    EXPECT_TRUE(host.diagnostics().empty());

    host.dropElement("hart_var", 0);
    host.compute("hart_var");
    auto missing = base::resolveConstantElement(host.kernel(), host.componentModel(), "hart_var", 0, at);
    // Once the element is dropped, the same call returns no value and writes one text, not the two
    // that an element-member reference writes.
    EXPECT_FALSE(missing.has_value());
    EXPECT_EQ(host.diagnostics(), (std::vector<std::string>{text(kQtr23x, 2045, 35, kNothing)}));
}

// C.M is not tested: a missing member fails with the host's error and writes nothing.
TEST_F(ReferencesTest, CollectionMember) {
    // Unlike the element forms, this call takes no component model and no source position.
    Ptr<ItemReference> found = base::resolveCollectionMember(host.kernel(), "var_z_distance", "Z_DISTANCE");
    ASSERT_TRUE(found);
    EXPECT_EQ(state<ItemReferenceObject>(found)->name, memberName("var_z_distance", "Z_DISTANCE"));

    host.dropMember("var_z_distance", "Z_DISTANCE");
    host.compute("var_z_distance");
    EXPECT_THROW(base::resolveCollectionMember(host.kernel(), "var_z_distance", "Z_DISTANCE"), platform::Error);
    EXPECT_TRUE(host.diagnostics().empty());
}

}  // namespace
}  // namespace commands_test
