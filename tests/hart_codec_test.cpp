// The HART codec: request data and reply values per type, from definitions built by hand over the
// component's variables, against byte layouts written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostFixture.h"
#include "wire/HartCodec.h"
#include "wire/HartFrame.h"

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::hart;
using testing_support::HostFixture;

// One data item of a hand-built definition.
struct Item {
    std::string variable;  // empty: the constant 254; "<Nothing>": an unresolved reference
    // Zero for items that take whole bytes; a nonzero mask such as 0xF8 or 0x07 picks the bits of
    // one byte that the item shares with its neighbours, as the shared-byte cases below show.
    Int32 mask = 0;
    // Marks the item as an index: in a reply the codec checks the echoed byte against the host's
    // value and refuses a different one, as the "another index echoed" case shows.
    bool index = false;
};

// Builds command definitions from Items as memory objects of the fixture's host state, then hands
// them to CommandCodec together with that host.
class HartCodec : public HostFixture {
protected:
    template <class I, class C>
    Ptr<I> create() {
        // Each object is made for the host's state, so the state must already be held by a shared
        // pointer for shared_from_this to work.
        return make<I, C>(host.state().shared_from_this());
    }

    // Items become data items in the order given, and that order is the byte order of the message.
    Ptr<DataItemList> list(const std::vector<Item>& items) {
        auto out = create<DataItemList, memory::DataItemListObject>();
        for (const Item& i : items) {
            auto item = create<DataItem, memory::DataItemObject>();
            auto* d = memory::state<memory::DataItemObject>(item);
            // An item without a variable is the constant 254: init 0 with an I2 value, sent as
            // 0xFE and expected as 0xFE in a reply.
            if (i.variable.empty()) {
                d->init = 0;
                d->value = Variant(Int16{254});
            } else {
                // init 1 marks an item that takes its value from a variable rather than from
                // d->value.
                d->init = 1;
                d->mask = i.mask;
                if (i.index) d->index = platform::True;
                // A null reference is kept so that the codec's constructor can refuse it with
                // "names no variable".
                if (i.variable == "<Nothing>") {
                    d->reference = Ptr<ItemReference>();
                } else {
                    // The reference names the variable only; the codec looks it up by name in the
                    // host, so a name that is not a variable ("SERVICES") fails at construction.
                    auto reference = create<ItemReference, memory::ItemReferenceObject>();
                    memory::state<memory::ItemReferenceObject>(reference)->name = i.variable;
                    memory::state<memory::ItemReferenceObject>(reference)->kind = KindVariable;
                    d->reference = reference;
                }
            }
            memory::state<memory::DataItemListObject>(out)->items.push_back(item);
        }
        return out;
    }

    // A command numbered 200 with one transaction 0.
    Ptr<CommandDefinition> command(const std::vector<Item>& request, const std::vector<Item>& reply) {
        auto definition = create<CommandDefinition, memory::CommandDefinitionObject>();
        auto transaction = create<Transaction, memory::TransactionObject>();
        auto* t = memory::state<memory::TransactionObject>(transaction);
        t->number = 0;
        t->request = list(request);
        t->reply = list(reply);
        auto* d = memory::state<memory::CommandDefinitionObject>(definition);
        d->number = 200;
        // A fresh definition already has a transaction list, left empty unless this push runs; the
        // bare definition in the layout test is refused as having no transaction 0.
        memory::state<memory::TransactionListObject>(d->transactions)->items.push_back(transaction);
        return definition;
    }

    // The reply starts with response_code and device_status, so the first two payload bytes decode
    // as the status and the data items follow them.
    Ptr<CommandDefinition> statusReply(const std::vector<Item>& data) {
        std::vector<Item> reply{{"response_code"}, {"device_status"}};
        reply.insert(reply.end(), data.begin(), data.end());
        return command({}, reply);
    }
};

// One request case: values are set on the host first, then the encoded request must equal
// expected.
struct Encoding {
    const char* what;
    std::vector<Item> items;
    std::vector<std::pair<const char*, Variant>> values;
    Bytes expected;
};

TEST_F(HartCodec, RequestDataPerType) {
    // Worked examples: 1.5 is the IEEE single 0x3FC00000, big-endian; 300 is 0x01,0x2C; the date
    // 24.12.2023 is day 0x18, month 0x0C and year 2023-1900=123=0x7B; in the shared byte,
    // hardware_revision 3 under 0xF8 gives 3<<3=0x18 and physical_signaling_code 1 under 0x07
    // gives 0x01, together 0x19; 31<<3 | 2 gives 0xFA.
    const std::vector<Encoding> cases = {
        {"float", {{"z_distance"}}, {{"z_distance", 1.5}}, {0x3F, 0xC0, 0x00, 0x00}},
        {"float from I2", {{"z_distance"}}, {{"z_distance", Int16{-19999}}}, {0xC6, 0x9C, 0x3E, 0x00}},
        {"float rounded to single", {{"level_damping"}}, {{"level_damping", 0.1}}, {0x3D, 0xCC, 0xCC, 0xCD}},
        {"unsigned 1", {{"polling_address"}}, {{"polling_address", Int16{15}}}, {0x0F}},
        {"unsigned 2", {{"service_index"}}, {{"service_index", Int16{300}}}, {0x01, 0x2C}},
        {"unsigned 2 from I4", {{"service_locking"}}, {{"service_locking", Int32{65535}}}, {0xFF, 0xFF}},
        {"unsigned 3", {{"device_id"}}, {{"device_id", Int32{0x123456}}}, {0x12, 0x34, 0x56}},
        {"unsigned 3 from a whole R8",
         {{"final_assembly_number"}},
         {{"final_assembly_number", 16777215.0}},
         {0xFF, 0xFF, 0xFF}},
        {"enumerated 1", {{"dist_unit"}}, {{"dist_unit", Int16{45}}}, {0x2D}},
        {"enumerated 2", {{"__QBX__StaticAvailTime"}}, {{"__QBX__StaticAvailTime", Int16{3600}}}, {0x0E, 0x10}},
        {"bit-enumerated", {{"device_status"}}, {{"device_status", Int16{0x41}}}, {0x41}},
        {"index", {{"variable_array_index", 0, true}}, {{"variable_array_index", Int16{163}}}, {0xA3}},
        {"packed ASCII 8, a full tag", {{"tag"}}, {{"tag", "LT-101 A"}}, {0x31, 0x4B, 0x71, 0xC3, 0x18, 0x01}},
        {"packed ASCII 8, blank-padded", {{"tag"}}, {{"tag", "AB"}}, {0x04, 0x28, 0x20, 0x82, 0x08, 0x20}},
        {"packed ASCII 8, the set's edges", {{"tag"}}, {{"tag", "@_[]^ 09"}}, {0x01, 0xF6, 0xDD, 0x7A, 0x0C, 0x39}},
        {"packed ASCII 16",
         {{"descriptor"}},
         {{"descriptor", "RADAR LEVEL"}},
         {0x48, 0x11, 0x01, 0x4A, 0x03, 0x05, 0x58, 0x53, 0x20, 0x82, 0x08, 0x20}},
        {"packed ASCII 32, lower case sent upper",
         {{"message"}},
         {{"message", "tank 7 level"}},
         {0x50, 0x13, 0x8B, 0x83, 0x78, 0x0C, 0x15, 0x61, 0x4C, 0x82, 0x08, 0x20,
          0x82, 0x08, 0x20, 0x82, 0x08, 0x20, 0x82, 0x08, 0x20, 0x82, 0x08, 0x20}},
        {"date", {{"date"}}, {{"date", "24.12.2023"}}, {0x18, 0x0C, 0x7B}},
        {"date at the ends of the range", {{"date"}, {"date"}}, {{"date", "01.01.1900"}}, {1, 1, 0, 1, 1, 0}},
        {"constant 254", {{""}}, {}, {0xFE}},
        {"shared masked byte",
         {{"hardware_revision", 0xF8}, {"physical_signaling_code", 0x07}},
         {{"hardware_revision", Int16{3}}, {"physical_signaling_code", Int16{1}}},
         {0x19}},
        {"masked byte between whole ones",
         {{"device_type"}, {"hardware_revision", 0xF8}, {"physical_signaling_code", 0x07}, {"device_flags"}},
         {{"device_type", Int16{12}},
          {"hardware_revision", Int16{31}},
          {"physical_signaling_code", Int16{2}},
          {"device_flags", Int16{4}}},
         {0x0C, 0xFA, 0x04}},
        {"index, unit and value in message order",
         {{"variable_array_index", 0, true}, {"dist_unit"}, {"z_distance"}},
         {{"variable_array_index", Int16{113}}, {"dist_unit", Int16{44}}, {"z_distance", 12.75}},
         {0x71, 0x2C, 0x41, 0x4C, 0x00, 0x00}},
    };
    // Host values persist from case to case. The two-date case sets date once, and both of its
    // items read that same variable, so 1,1,0 is sent twice.
    for (const Encoding& c : cases) {
        for (const auto& [name, value] : c.values) host.setValue(name, value);
        // A new codec per case with no reply items; encodeRequest reads the host's values at the
        // moment it is called.
        EXPECT_EQ(CommandCodec(host, command(c.items, {})).encodeRequest(), c.expected) << c.what;
    }
}

struct Refusal {
    const char* what;
    std::vector<Item> items;
    // Only the first item's variable is set, which is enough because each case fails on that item.
    Variant value;  // of the first item's variable
    const char* message;
};

TEST_F(HartCodec, RequestValuesThatCannotBeSentAreRefused) {
    const std::vector<Refusal> cases = {
        {"no value", {{"z_distance"}}, Variant(), "variable z_distance has no value to send"},
        {"text for a float", {{"z_distance"}}, "1.5", "variable z_distance holds BSTR, not a number"},
        {"float beyond single precision", {{"z_distance"}}, 1e39, "does not fit a 4-byte float"},
        {"unsigned 1 above 255", {{"polling_address"}}, Int16{256}, "256 is not a whole number from 0 to 255"},
        {"negative unsigned", {{"service_index"}}, Int16{-1}, "-1 is not a whole number from 0 to 65535"},
        {"fraction for an integer", {{"dist_unit"}}, 45.5, "45.5 is not a whole number"},
        {"masked value wider than its mask",
         {{"hardware_revision", 0xF8}},
         Int16{32},
         "32 is not a whole number from 0 to 31"},
        {"number for packed ASCII", {{"tag"}}, Int16{7}, "variable tag holds I2, not a text"},
        {"packed ASCII too long", {{"tag"}}, "LT-101 AB", "\"LT-101 AB\" is longer than 8 characters"},
        {"character above the packed set", {{"tag"}}, "LT{101}", "character '{' at position 3"},
        {"character outside ASCII", {{"descriptor"}}, "F\xC3\xBCLLSTAND", "character 0xC3 at position 2"},
        {"control character", {{"message"}}, "A\tB", "character 0x09 at position 2"},
        {"date in another form", {{"date"}}, "2023-12-24", "\"2023-12-24\" is not a date DD.MM.YYYY"},
        {"date that does not exist", {{"date"}}, "31.02.2023", "\"31.02.2023\" is not a date"},
        {"date before 1900", {{"date"}}, "31.12.1899", "\"31.12.1899\" is not a date"},
        {"date after 2155", {{"date"}}, "01.01.2156", "\"01.01.2156\" is not a date"},
        {"number for a date", {{"date"}}, Int16{1}, "I2 is not a date"},
    };
    for (const Refusal& c : cases) {
        // A Variant() value clears the variable, giving the "no value" case.
        host.setValue(c.items.front().variable, c.value);
        // Built outside the try: these definitions must lay out, so the refusal has to come from
        // encodeRequest, not from the constructor.
        CommandCodec codec(host, command(c.items, {}));
        try {
            codec.encodeRequest();
            ADD_FAILURE() << c.what << ": encoded";
        } catch (const CodecError& e) {
            // Matched by substring, so each message needs only the part that identifies the fault.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// A definition the codec cannot lay out is refused before any value is read.
TEST_F(HartCodec, CommandsThatCannotBeLaidOutAreRefused) {
    // Item numbers count from 1 and include the status items, so the <Nothing> after response_code
    // and device_status is reply item 3.
    const std::vector<std::pair<Ptr<CommandDefinition>, const char*>> cases = {
        {command({{"<Nothing>"}}, {}), "request item 1: names no variable"},
        {command({}, {{"response_code"}, {"device_status"}, {"<Nothing>"}}), "reply item 3: names no variable"},
        {command({{"SERVICES"}}, {}), "\"SERVICES\" is not a variable"},
        {command({{"z_distance", 0x0F}}, {}), "mask 15 on variable z_distance, which is not a one-byte integer"},
        {create<CommandDefinition, memory::CommandDefinitionObject>(), "has no transaction 0"},
    };
    for (const auto& [definition, message] : cases) {
        try {
            // No host value is set here: the constructor alone must throw, before encodeRequest
            // reads anything.
            CommandCodec codec(host, definition);
            ADD_FAILURE() << message << ": laid out";
        } catch (const CodecError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

struct Decoding {
    const char* what;
    std::vector<Item> data;
    // The loop puts the two status bytes in front, so each case gives only the data that follows
    // them.
    Bytes bytes;  // after response code 0 and device status 0x10
    std::vector<std::pair<const char*, Variant>> expected;
};

TEST_F(HartCodec, ReplyValuesPerType) {
    const std::vector<Decoding> cases = {
        {"float", {{"z_distance"}}, {0xC1, 0x48, 0x00, 0x00}, {{"z_distance", -12.5}}},
        {"unsigned 1", {{"polling_address"}}, {0xFF}, {{"polling_address", Int16{255}}}},
        {"unsigned 2", {{"service_locking"}}, {0xFF, 0xFE}, {{"service_locking", Int32{65534}}}},
        {"unsigned 3", {{"device_id"}}, {0xAB, 0xCD, 0xEF}, {{"device_id", Int32{0xABCDEF}}}},
        {"enumerated 2", {{"__QBX__StaticAvailTime"}}, {0x02, 0x58}, {{"__QBX__StaticAvailTime", Int32{600}}}},
        {"bit-enumerated", {{"xmtr_specific_status_0"}}, {0x82}, {{"xmtr_specific_status_0", Int16{130}}}},
        {"index", {{"format_table_index"}}, {0x05}, {{"format_table_index", Int16{5}}}},
        {"packed ASCII without trailing blanks", {{"tag"}}, {0x31, 0x4B, 0x71, 0xC3, 0x18, 0x20}, {{"tag", "LT-101"}}},
        {"packed ASCII, the set's edges", {{"tag"}}, {0x01, 0xF6, 0xDD, 0x7A, 0x0C, 0x39}, {{"tag", "@_[]^ 09"}}},
        {"date", {{"date"}}, {0x01, 0x07, 0x00}, {{"date", "01.07.1900"}}},
        {"constant and shared byte",
         {{""}, {"hardware_revision", 0xF8}, {"physical_signaling_code", 0x07}},
         {0xFE, 0x0A},
         {{"hardware_revision", Int16{1}}, {"physical_signaling_code", Int16{2}}}},
        {"extra data ignored", {{"polling_address"}}, {0x03, 0x99, 0x99}, {{"polling_address", Int16{3}}}},
    };
    for (const Decoding& c : cases) {
        Bytes payload{0x00, 0x10};
        payload.insert(payload.end(), c.bytes.begin(), c.bytes.end());
        // Decoding needs no request values, so only a reply is defined.
        DecodedReply reply = CommandCodec(host, statusReply(c.data)).decodeReply(payload);
        EXPECT_EQ(reply.responseCode, 0) << c.what;
        EXPECT_EQ(reply.deviceStatus, 0x10) << c.what;
        // The two status items are always in values, ahead of the data items; the constant item
        // adds no value, so "constant and shared byte" expects only two data values for three
        // items. Its 0x0A splits into 0x0A>>3=1 and 0x0A&7=2.
        ASSERT_EQ(reply.values.size(), c.expected.size() + 2) << c.what;
        EXPECT_EQ(reply.values[0].variable, "response_code");
        EXPECT_EQ(reply.values[1].value.type(), platform::VarType::I2);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const auto& got = reply.values[i + 2];
            EXPECT_EQ(got.variable, c.expected[i].first) << c.what;
            // The type is compared on its own, so a decoded I4 where the case expects I2 fails
            // even when the numbers match; unsigned 2 and enumerated 2 decode as I4.
            EXPECT_EQ(got.value.type(), c.expected[i].second.type()) << c.what;
            EXPECT_TRUE(got.value == c.expected[i].second) << c.what;
        }
    }
}

// A value decoded and encoded again gives the device's bytes back.
TEST_F(HartCodec, DecodedValuesEncodeToTheSameBytes) {
    const std::vector<Item> items = {{"tag"}, {"descriptor"}, {"date"}, {"final_assembly_number"}, {"z_distance"}};
    // Tag 6 bytes, descriptor 12, date 3 (0x1F,0x02,0x7C is 31, 2, 1900+124),
    // final_assembly_number 3 (0x003039 = 12345), then the float 0.1 as a single.
    const Bytes data = {0x31, 0x4B, 0x71, 0xC3, 0x18, 0x01, 0x48, 0x11, 0x01, 0x4A, 0x03, 0x05, 0x58, 0x53,
                        0x20, 0x82, 0x08, 0x20, 0x1F, 0x02, 0x7C, 0x00, 0x30, 0x39, 0x3D, 0xCC, 0xCC, 0xCD};
    Bytes payload{0x00, 0x00};
    payload.insert(payload.end(), data.begin(), data.end());
    // The reply holds the status items followed by the request's items, so one codec decodes the
    // device's bytes and encodes them again.
    Ptr<CommandDefinition> definition = command(items, [&] {
        std::vector<Item> reply{{"response_code"}, {"device_status"}};
        reply.insert(reply.end(), items.begin(), items.end());
        return reply;
    }());
    CommandCodec codec(host, definition);
    // store writes the decoded values into the host, where encodeRequest then reads them.
    store(host, codec.decodeReply(payload));
    EXPECT_EQ(host.value("date").text(), "31.02.2024");  // what the device says, even if no day of the calendar
    host.setValue("date", "29.02.2024");
    Bytes expected = data;
    // Byte 18 is the date's day, after 6 tag and 12 descriptor bytes; day 29 is 0x1D.
    expected[18] = 0x1D;
    EXPECT_EQ(codec.encodeRequest(), expected);
}

TEST_F(HartCodec, StatusOnlyReplyWithAnErrorCodeDecodesTheStatus) {
    CommandCodec codec(host, statusReply({{"z_distance"}}));
    // Code 7 is an error code: the status bytes alone are a full reply, with z_distance not
    // decoded.
    DecodedReply reply = codec.decodeReply({0x07, 0x40});
    EXPECT_EQ(reply.responseCode, 7);
    ASSERT_EQ(reply.values.size(), 2u);
    EXPECT_TRUE(reply.values[0].value == Variant(Int16{7}));
    EXPECT_TRUE(reply.values[1].value == Variant(Int16{0x40}));
    EXPECT_EQ(store(host, reply), (std::vector<std::string>{"response_code", "device_status"}));
    // z_distance was never set, so it stays empty; store did not touch it.
    EXPECT_TRUE(host.value("z_distance").isEmpty());
}

// A variable that a reply carries twice is set once, to its last value.
TEST_F(HartCodec, StoreNamesEachVariableOnce) {
    CommandCodec codec(host, statusReply({{"polling_address"}, {"polling_address"}}));
    // store returns each name once, in first-seen order, while the value kept is the last one, 2.
    EXPECT_EQ(store(host, codec.decodeReply({0x00, 0x00, 0x01, 0x02})),
              (std::vector<std::string>{"response_code", "device_status", "polling_address"}));
    EXPECT_TRUE(host.value("polling_address") == Variant(Int16{2}));
}

struct BadData {
    const char* what;
    Bytes payload;
    const char* message;
};

TEST_F(HartCodec, RepliesWhoseDataDoesNotFitAreFrameErrors) {
    // Set before the codec is built. The request sends 113, and decodeReply checks that the reply
    // echoes it.
    host.setValue("variable_array_index", Int16{113});
    CommandCodec codec(host,
                       command({{"variable_array_index", 0, true}},
                               {{"response_code"}, {"device_status"}, {""}, {"variable_array_index"}, {"z_distance"}}));
    const std::vector<BadData> cases = {
        {"code 0 without data", {0x00, 0x00}, "carries 2 bytes of status and data, its items need 8"},
        {"code 0, data short by one", {0x00, 0x00, 0xFE, 0x71, 0x3F, 0xC0, 0x00}, "carries 7 bytes"},
        {"wrong constant",
         {0x00, 0x00, 0xFD, 0x71, 0x3F, 0xC0, 0x00, 0x00},
         "byte 2 is 253, the constant 254 was expected"},
        {"another index echoed",
         {0x00, 0x00, 0xFE, 0x72, 0x3F, 0xC0, 0x00, 0x00},
         "is for variable_array_index 114, the request sent 113"},
        {"one status byte", {0x00}, "without its two status bytes"},
    };
    for (const BadData& c : cases) {
        try {
            codec.decodeReply(c.payload);
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const FrameError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // A well-formed reply gives four values: the two status items, the index and z_distance, with
    // none for the constant.
    EXPECT_EQ(codec.decodeReply({0x00, 0x00, 0xFE, 0x71, 0x3F, 0xC0, 0x00, 0x00}).values.size(), 4u);
    // An error reply's data means nothing, whatever its length: no constant or index to check.
    EXPECT_EQ(codec.decodeReply({0x02, 0x00, 0xFD}).values.size(), 2u);
}

}  // namespace
