// The 26 commands as the host receives them: registration, numbers and operations, request and
// reply data items in message order, response codes with their texts, and the builder's call order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "tests/commands_support.h"

namespace commands_test {
namespace {

// Expected content in the notation of the device description: a variable by name, "254" for the
// constant, A[1].M and A[v] for reference expressions, then "&mask", "+Info", "+Index".
struct Expected {
    // The command name. It is used both to look up the definition and as the text passed to
    // ComputeCmdAttrs.
    const char* name;
    Int32 number;
    Int32 operation;
    // Request items in the notation described above, in message order.
    std::vector<std::string> request;
    std::vector<std::string> reply;  // after response_code and device_status
    // Keys into kCodes, in the order the response code list must hold them.
    std::vector<std::string> codes;
};

// 11 reply items, including the constant "254". With response_code and device_status a reply holds
// 13 items, 12 of them with references.
const std::vector<std::string> kIdentityReply = {
    "254", "manufacturer_id", "device_type", "request_preambles", "universal_revision", "transmitter_revision",
    "software_revision", "hardware_revision&248", "physical_signaling_code&7", "device_flags", "device_id"};

const std::vector<Expected> kCommands = {
    {"read_unique_identifier", 0, 0, {}, kIdentityReply, {"0", "6", "16"}},
    {"read_pv", 1, 0, {}, {"dynamic_variables[1].DIGITAL_UNITS", "dynamic_variables[1].DIGITAL_VALUE"},
     {"0", "6", "8a", "16"}},
    {"read_pv_current_and_percent_range", 2, 0, {},
     {"dynamic_variables[1].ANALOG_VALUE", "dynamic_variables[1].PERCENT_RANGE"}, {"0", "6", "8a", "16"}},
    {"read_dynamic_variables_and_pv_current", 3, 0, {},
     {"dynamic_variables[1].ANALOG_VALUE", "dynamic_variables[1].DIGITAL_UNITS", "dynamic_variables[1].DIGITAL_VALUE"},
     {"0", "6", "8a", "16"}},
    {"write_polling_address", 6, 1, {"polling_address"}, {"polling_address"}, {"0", "2", "5", "6", "7", "16"}},
    {"read_unique_identifier_with_tag", 11, 2, {"tag"}, kIdentityReply, {"0", "5", "6", "16"}},
    {"read_message", 12, 0, {}, {"message"}, {"0", "6", "16"}},
    {"read_tag_descriptor_date", 13, 0, {}, {"tag", "descriptor", "date"}, {"0", "6", "16"}},
    {"read_pv_sensor_info", 14, 0, {},
     {"dynamic_variables[1].SENSOR_SERIAL_NUMBER", "dynamic_variables[1].SENSOR_UNITS",
      "dynamic_variables[1].UPPER_SENSOR_LIMIT", "dynamic_variables[1].LOWER_SENSOR_LIMIT",
      "dynamic_variables[1].MINIMUM_SPAN"},
     {"0", "6", "16"}},
    {"read_pv_output_info", 15, 0, {},
     {"dynamic_variables[1].ALARM_CODE", "dynamic_variables[1].TRANSFER_FUNCTION", "dynamic_variables[1].RANGE_UNITS",
      "dynamic_variables[1].UPPER_RANGE_VALUE", "dynamic_variables[1].LOWER_RANGE_VALUE",
      "dynamic_variables[1].DAMPING_VALUE", "write_protect", "private_label_distributor"},
     {"0", "6", "16"}},
    {"read_final_assembly_number", 16, 0, {}, {"final_assembly_number"}, {"0", "6", "16"}},
    {"write_message", 17, 1, {"message"}, {"message"}, {"0", "5", "6", "7", "16"}},
    {"write_tag_descriptor_date", 18, 1, {"tag", "descriptor", "date"}, {"tag", "descriptor", "date"},
     {"0", "5", "6", "7", "16"}},
    {"write_final_assembly_number", 19, 1, {"final_assembly_number"}, {"final_assembly_number"},
     {"0", "5", "6", "7", "16"}},
    {"write_pv_damping_value", 34, 1, {"dynamic_variables[1].DAMPING_VALUE"}, {"dynamic_variables[1].DAMPING_VALUE"},
     {"0", "3", "4", "5", "6", "7", "8c", "16"}},
    {"reset_configuration_change_flag", 38, 2, {}, {}, {"0", "6", "7", "16"}},
    {"enter_exit_fixed_pv_current_mode", 40, 2, {"dynamic_variables[1].ANALOG_VALUE"},
     {"dynamic_variables[1].ANALOG_VALUE"}, {"0", "3", "4", "5", "6", "7", "11", "16"}},
    {"perform_master_reset", 42, 2, {}, {}, {"0", "6", "16"}},
    {"write_pv_units", 44, 1, {"dynamic_variables[1].DIGITAL_UNITS"}, {"dynamic_variables[1].DIGITAL_UNITS"},
     {"0", "2", "5", "6", "7", "16"}},
    {"read_additional_transmitter_status", 48, 0, {},
     {"xmtr_specific_status_0", "xmtr_specific_status_1", "xmtr_specific_status_2", "xmtr_specific_status_3",
      "xmtr_specific_status_4", "xmtr_specific_status_5"},
     {"0", "6", "8b", "16"}},
    {"write_number_of_response_preambles", 59, 1, {"response_preambles"}, {"response_preambles"},
     {"0", "3", "4", "5", "6", "7", "16"}},
    {"write_burst_command_number", 108, 1, {"burst_command_number"}, {"burst_command_number"},
     {"0", "2", "5", "6", "7", "16"}},
    {"burst_mode_control", 109, 1, {"burst_mode_select"}, {"burst_mode_select"}, {"0", "2", "5", "6", "7", "16"}},
    {"read_display_format", 142, 0, {"format_table_index+Info+Index"},
     {"format_table_index", "format_table[format_table_index]"}, {"0", "2", "5"}},
    {"read_unit_parameter", 144, 0, {"variable_array_index+Info+Index"},
     {"variable_array_index", "variable_array_unit[variable_array_index]",
      "variable_array_val[variable_array_index]"},
     {"0", "2", "5"}},
    {"write_unit_parameter", 145, 1,
     {"variable_array_index+Info+Index", "variable_array_unit[variable_array_index]+Info",
      "variable_array_val[variable_array_index]"},
     {"variable_array_index", "variable_array_unit[variable_array_index]",
      "variable_array_val[variable_array_index]"},
     {"0", "2", "3", "4", "5", "7", "8d", "9", "16"}},
};

// One response code: its value, its type and its description text. Help is always expected empty.
struct Code {
    Int32 value;
    Int32 type;
    const char* description;
};

// Keys like "8a" to "8d" all carry value 8 but differ in type or text. Which one a command gets
// depends on the command.
const std::map<std::string, Code> kCodes = {
    {"0", {0, 0, "No specific error|fr|Pas d'erreur spécifique|de|Kein spez.Fehler|kt|tokuteino era-ha arimasenn"}},
    {"2", {2, 3, "Invalid selection|fr|Mauvaise sélection|de|Ungültige Wahl|kt|mukouna senntakudesu"}},
    {"3", {3, 3, "Value was too high|fr|Val trop haute|de|Wert war zu hoch|kt|suutiga takasugimasu"}},
    {"4", {4, 3, "Value was too low|fr|Val trop basse|de|Wert w.z.niedrig|kt|suutiga hikusugimasu"}},
    {"5",
     {5, 6,
      "Too few data bytes received|fr|Trop peu d'octets reçus|de|Zu wenig Datenbytes empfang|kt|tadasiku "
      "tuusinnsaremasenndesita"}},
    {"6",
     {6, 6,
      "Field device specific error|fr|Erreur spécifique instrument|de|Feldgeräte-spez.Fehler|kt|fwi-rudodebaisu era-"}},
    {"7",
     {7, 4, "In write protect mode|fr|En mode protection d'écriture|de|Schreibschutz aktiv|kt|kakikomikinnsi mo-do"}},
    {"8a", {8, 2, "Update fail|fr|La mise à jour a échoué|de|Fehlerbehebung|kt|altupude-toni siltupaisimasita"}},
    {"8b",
     {8, 2, "Update In progress|fr|Mise à jour en cours|de|Aktualis.in Arbeit|kt|altupude-to ziltukoutyuudesu"}},
    {"8c",
     {8, 1,
      "Set to nearest possible value|fr|Prend la plus proche val possible|de|Auf nächstmögl.Wert gesetzt|kt|tikai "
      "ataini seltutosimasu"}},
    {"8d", {8, 2, "Set to nearest possible value"}},
    {"9", {9, 3, "Invalid value selection"}},
    {"11",
     {11, 4, "In multidrop mode|fr|En mode multipoint|de|Multikommunikat.|kt|marutidoroltupu mo-doni naltuteimasu"}},
    {"16", {16, 4, "Access restricted|fr|Accès limité|de|Zugriff eingeschr|kt|siyouseigennsareteimasu"}},
};

class CommandsTest : public ::testing::Test, public LoadedComponent {
protected:
    // The reply items written as A[v] resolve through the host's current value of v. Stored as
    // Int16, they match the I2 index in Kernel.ArrayElement and the Int16 comparison in
    // elementName.
    void SetUp() override {
        // Index values that select existing elements.
        host.setValue("format_table_index", Variant(Int16(5)));
        host.setValue("variable_array_index", Variant(Int16(113)));
    }

    // The expected description of one item written in the table's notation.
    std::string expectedItem(const std::string& notation) {
        // Group 1 is the name. Group 2 is the index, either literal 1 or a lower-case variable.
        // Group 3 is an optional upper-case member. Group 4 holds the &mask, +Info and +Index
        // suffixes, kept as written.
        static const std::regex form(R"(^([A-Za-z0-9_]+)(?:\[(1|[a-z_]+)\](?:\.([A-Z_]+))?)?((?:&\d+)?(?:\+Info)?(?:\+Index)?)$)");
        if (notation == "254") return "const I2 254";
        std::smatch m;
        // A typo in the table fails the test instead of silently comparing raw notation.
        if (!std::regex_match(notation, m, form)) {
            ADD_FAILURE() << "bad notation " << notation;
            return notation;
        }
        std::string name = m[1];
        if (m[2].matched) {
            // Example: "format_table[format_table_index]" reads the value 5 set in SetUp, and
            // elementName("format_table", 5) yields the variable the reply must name ("format" in
            // the call-order test).
            Int16 index = m[2] == "1" ? Int16(1) : Int16(host.value(m[2].str()).number());
            name = elementName(m[1].str(), index);
            // For "dynamic_variables[1].DIGITAL_UNITS", element 1 is resolved first, then its
            // member DIGITAL_UNITS inside that collection.
            if (m[3].matched) name = memberName(name, m[3].str());
        }
        // Only the suffixes are appended. For "format_table_index+Info+Index" the result is that
        // name unchanged plus "+Info+Index".
        return name + m[4].str();
    }

    std::vector<std::string> expectedItems(const std::vector<std::string>& notation, bool reply) {
        std::vector<std::string> out;
        // Reply notation omits the two leading items every reply starts with, so they are
        // prepended here.
        if (reply) out = {"response_code", "device_status"};
        for (const auto& n : notation) out.push_back(expectedItem(n));
        return out;
    }
};

// The command list must hold one reference per catalogue entry, in catalogue order, of command
// kind. Each definition must point to that very reference object, not a copy with the same name.
TEST_F(CommandsTest, RegistrationSharesOneReferenceBetweenCommandListAndDefinition) {
    auto* list = state<ReferenceListObject>(host.commandList());
    ASSERT_EQ(list->items.size(), kCommands.size());
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        SCOPED_TRACE(kCommands[i].name);
        auto* ref = state<ItemReferenceObject>(list->items[i]);
        EXPECT_EQ(ref->name, kCommands[i].name);
        EXPECT_EQ(ref->kind, KindCommand);
        CommandDefinitionObject* command = this->command(kCommands[i].name);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->reference.get(), list->items[i].get());
        // Registration fills nothing.
        EXPECT_FALSE(command->number);
        // Registration creates an empty transaction list but adds no transaction.
        EXPECT_TRUE(state<TransactionListObject>(command->transactions)->items.empty());
    }
}

// Builds all 26 commands once each. Every build must yield exactly one transaction numbered 0,
// items in message order, and response codes matching kCodes in catalogue order.
TEST_F(CommandsTest, EveryCommandMatchesTheCatalogue) {
    for (const Expected& e : kCommands) {
        SCOPED_TRACE(e.name);
        CommandDefinitionObject* command = computeCommand(e.name);
        EXPECT_EQ(command->number, e.number);
        EXPECT_EQ(command->operation, e.operation);
        // ASSERT, because transaction(command, 0) would throw on an empty list.
        ASSERT_EQ(state<TransactionListObject>(command->transactions)->items.size(), 1u);
        TransactionObject* t = transaction(command, 0);
        EXPECT_EQ(t->number, 0);
        EXPECT_EQ(describe(t->request), expectedItems(e.request, false));
        EXPECT_EQ(describe(t->reply), expectedItems(e.reply, true));

        auto* codes = state<ResponseCodeListObject>(command->responseCodes);
        ASSERT_NE(codes, nullptr);
        // The count is asserted first so the indexed loop below cannot read past either list.
        ASSERT_EQ(codes->items.size(), e.codes.size());
        for (std::size_t i = 0; i < e.codes.size(); ++i) {
            SCOPED_TRACE(e.codes[i]);
            const Code& want = kCodes.at(e.codes[i]);
            auto* code = state<ResponseCodeObject>(codes->items[i]);
            EXPECT_EQ(code->value, want.value);
            EXPECT_EQ(code->type, want.type);
            EXPECT_EQ(code->description, Text(want.description));
            EXPECT_EQ(code->help, Text());
        }
    }
    // No build may leave a host diagnostic behind.
    EXPECT_TRUE(host.diagnostics().empty());
}

// Array element resolution during a build calls into the kernel, so the first build also computes
// format_table and the index variable. Recording only the second build keeps those calls out.
TEST_F(CommandsTest, BuilderCallOrderOfReadDisplayFormat) {
    // The first build has the host compute the array and the index variable; the second is the builder alone.
    computeCommand("read_display_format");
    host.clearCalls();
    computeCommand("read_display_format");
    // The reply is added from its last item to its first: element, index, device_status,
    // response_code. The catalogue test still expects response_code first, so this Add order
    // yields message order in the list.
    const std::vector<std::string> expected = {
        "CommandDefinition.Number I4:142",
        "CommandDefinition.Operation I4:0",
        "Transaction.new",
        "Transaction.Number I4:0",
        "DataItemList.new",
        "Transaction.Request obj",
        // request: format_table_index (Info, Index)
        "DataItem.new",
        "DataItem.Init I4:1",
        "ItemReference.new",
        "ItemReference.Init format_table_index I4:0",
        "DataItem.Reference format_table_index",
        "DataItem.Mask I4:0",
        "DataItem.Info BOOL:-1",
        "DataItem.Index BOOL:-1",
        "Transaction.Request",
        "DataItemList.Add obj I4:1 I4:0",
        "DataItemList.new",
        "Transaction.Reply obj",
        // reply, last item first: format_table[format_table_index]
        "DataItem.new",
        "DataItem.Init I4:1",
        "ItemReference.new",
        "ItemReference.Init format_table I4:8",
        "Kernel.GetArray format_table",
        "ArrayDefinition.AsItem",
        "ItemReference.new",
        "ItemReference.Init format_table_index I4:0",
        "Kernel.GetVariable format_table_index",
        "VariableDefinition.Value",
        "ItemView.AsArray",
        "Kernel.ArrayElement obj I2:5",
        "ItemView.Reference",
        "DataItem.Reference format",
        "DataItem.Mask I4:0",
        "Transaction.Reply",
        "DataItemList.Add obj I4:1 I4:0",
        "DataItem.new",
        "DataItem.Init I4:1",
        "ItemReference.new",
        "ItemReference.Init format_table_index I4:0",
        "DataItem.Reference format_table_index",
        "DataItem.Mask I4:0",
        "Transaction.Reply",
        "DataItemList.Add obj I4:1 I4:0",
        "DataItem.new",
        "DataItem.Init I4:1",
        "ItemReference.new",
        "ItemReference.Init device_status I4:0",
        "DataItem.Reference device_status",
        "DataItem.Mask I4:0",
        "Transaction.Reply",
        "DataItemList.Add obj I4:1 I4:0",
        "DataItem.new",
        "DataItem.Init I4:1",
        "ItemReference.new",
        "ItemReference.Init response_code I4:0",
        "DataItem.Reference response_code",
        "DataItem.Mask I4:0",
        "Transaction.Reply",
        "DataItemList.Add obj I4:1 I4:0",
        "CommandDefinition.Transactions",
        "TransactionList.Add obj",
        "ResponseCodeList.new",
        "CommandDefinition.ResponseCodes obj",
        "ResponseCode.new",
        "ResponseCode.Value I4:0",
        "ResponseCode.Type I4:0",
        "ResponseCode.Description " + std::string(kCodes.at("0").description),
        "ResponseCode.Help ",
        "CommandDefinition.ResponseCodes",
        "ResponseCodeList.Add obj",
        "ResponseCode.new",
        "ResponseCode.Value I4:2",
        "ResponseCode.Type I4:3",
        "ResponseCode.Description " + std::string(kCodes.at("2").description),
        "ResponseCode.Help ",
        "CommandDefinition.ResponseCodes",
        "ResponseCodeList.Add obj",
        "ResponseCode.new",
        "ResponseCode.Value I4:5",
        "ResponseCode.Type I4:6",
        "ResponseCode.Description " + std::string(kCodes.at("5").description),
        "ResponseCode.Help ",
        "CommandDefinition.ResponseCodes",
        "ResponseCodeList.Add obj",
    };
    // The element is found through the index variable's value, 5 from SetUp, passed as I2:5.
    // Changing that value changes both this call and the resolved name "format".
    EXPECT_EQ(recorded(host.calls()), expected);
}

// Checks how the identity reply's constant is built and the reverse order in which reply items are
// named.
TEST_F(CommandsTest, ConstantItemCarriesOnlyItsValue) {
    host.clearCalls();
    computeCommand("read_unique_identifier");
    // The constant is the only item initialised with 0; its Init is followed by its value and the Add.
    const auto calls = recorded(host.calls());
    auto init0 = std::find(calls.begin(), calls.end(), "DataItem.Init I4:0");
    ASSERT_NE(init0, calls.end());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DataItem.Init I4:0"), 1);
    // At least four entries from init0 on must exist before init0[1] to init0[3] are read.
    ASSERT_GE(calls.end() - init0, 4);
    // The constant gets only a value, no reference or mask, so Reply and Add follow directly.
    EXPECT_EQ(init0[1], "DataItem.Value I2:254");
    EXPECT_EQ(init0[2], "Transaction.Reply");
    EXPECT_EQ(init0[3], "DataItemList.Add obj I4:1 I4:0");
    // Items go in from the last to the first: device_id is named first, response_code last.
    std::vector<std::string> named;
    for (const auto& c : calls)
        if (c.rfind("DataItem.Reference ", 0) == 0) named.push_back(c.substr(19));
    // The count is 12: 10 named identity items plus response_code and device_status. The constant
    // has no reference call.
    ASSERT_EQ(named.size(), 12u);
    EXPECT_EQ(named.front(), "device_id");
    EXPECT_EQ(named.back(), "response_code");
}

// A second build appends a second, distinct transaction with the same content. It also swaps in a
// new three-code list, while the old list, held by first, keeps its three codes.
TEST_F(CommandsTest, ComputingTwiceAppendsATransactionAndReplacesTheResponseCodes) {
    CommandDefinitionObject* command = computeCommand("read_message");
    Ptr<ResponseCodeList> first = command->responseCodes;
    computeCommand("read_message");
    auto* transactions = state<TransactionListObject>(command->transactions);
    ASSERT_EQ(transactions->items.size(), 2u);
    EXPECT_NE(transactions->items[0].get(), transactions->items[1].get());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(transaction(command, i)->number, 0);
        EXPECT_EQ(describe(transaction(command, i)->reply),
                  (std::vector<std::string>{"response_code", "device_status", "message"}));
    }
    EXPECT_NE(command->responseCodes.get(), first.get());
    EXPECT_EQ(state<ResponseCodeListObject>(command->responseCodes)->items.size(), 3u);
    EXPECT_EQ(state<ResponseCodeListObject>(first)->items.size(), 3u);
}

// Unknown names are tried: a case change, a trailing space, an empty text, a variable's name and a
// prefix of a command. Each must return the passed object, make no host call and leave read_pv
// unbuilt.
TEST_F(CommandsTest, UnknownNameLeavesTheObjectUntouched) {
    CommandDefinitionObject* command = this->command("read_pv");
    Ptr<CommandDefinition> obj(command);
    for (const char* name : {"Read_pv", "read_pv ", "", "tag", "read_unique_identifier_with"}) {
        host.clearCalls();
        Text text(name);
        Ptr<CommandDefinition> returned = host.model()->ComputeCmdAttrs(host.kernel(), host.componentModel(), text, obj);
        EXPECT_EQ(returned.get(), command) << name;
        EXPECT_EQ(obj.get(), command) << name;
        EXPECT_TRUE(host.calls().empty()) << name;
    }
    EXPECT_FALSE(command->number);
    EXPECT_TRUE(state<TransactionListObject>(command->transactions)->items.empty());
}

// Whichever host call fails, the build stops and the host's error reaches the caller.
TEST_F(CommandsTest, AFailingHostCallEndsTheBuildWithTheHostsError) {
    // The first build computes dependencies. The second, recorded alone, gives the number of host
    // calls one build of read_pv makes.
    computeCommand("read_pv");
    host.clearCalls();
    computeCommand("read_pv");
    const std::size_t calls = host.calls().size();
    // The loop should cover a build of real size, not a trivially short one.
    ASSERT_GT(calls, 20u);
    const platform::HResult failure = static_cast<platform::HResult>(0x80041234u);
    // Fails each call position of the build in turn, from the first to the last.
    for (std::size_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE(n);
        host.failCall(n, failure);
        // A new pointer is made for each attempt, because an earlier failed build may have filled
        // the object part way.
        Ptr<CommandDefinition> obj(command("read_pv"));
        Text name("read_pv");
        try {
            host.model()->ComputeCmdAttrs(host.kernel(), host.componentModel(), name, obj);
            ADD_FAILURE() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.code(), failure);
        }
        // Resetting with 0 before the next round lets only one failure be active at a time.
        host.failCall(0);
    }
    // Failed builds must report only through the thrown error, never through host diagnostics.
    EXPECT_TRUE(host.diagnostics().empty());
}

}  // namespace
}  // namespace commands_test
