// The variables as the host sees them after ComputeVarAttrs, compared with tables written down
// from the device description: labels, classes, handling, units, types, formats, limits,
// enumerations, bit enumerations, help texts and the HART code tables.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "variables_expected.h"
#include "variables_support.h"

namespace variables_test {
namespace {

class VariableCatalogue : public VariablesFixture {
protected:
    // Fixes the state values read during computation, so the expected tables hold for one known
    // state in every test of this suite.
    VariableCatalogue() {
        setState({{"service_index", 0}, {"linearization_mode", 0}, {"format", 1}, {"simulation_mode", 2},
                  {"security_locking", 0}});
    }
};

TEST_F(VariableCatalogue, RegistrationOrderIsTheCatalogueOrder) {
    std::vector<std::string> registered, expected;
    // dynamic_cast keeps only registered variable definitions and skips other kinds of registered
    // objects.
    for (const auto& view : host.registered())
        if (auto* v = dynamic_cast<VariableDefinitionObject*>(view.get())) registered.push_back(nameOf(v));
    for (const auto& e : kVariables) expected.push_back(e.name);
    EXPECT_EQ(registered, expected);
}

TEST_F(VariableCatalogue, EveryVariableCarriesItsAttributes) {
    for (const auto& e : kVariables) {
        SCOPED_TRACE(e.name);
        // Clearing first keeps call-based checks limited to this variable's computation.
        host.clearCalls();
        VariableDefinitionObject* v = compute(e.name);
        if (e.label)
            EXPECT_EQ(v->label, std::optional<Text>(e.label));
        else
            EXPECT_FALSE(v->label);
        EXPECT_EQ(classesSet(), e.classes);
        // The flags held after computation must equal the table's classes in ascending order,
        // whatever order they were set in.
        EXPECT_EQ(flagsOn(state<ClassFlagsObject>(v->classes)->flags), [&] {
            std::vector<int> sorted = e.classes;
            std::sort(sorted.begin(), sorted.end());
            return sorted;
        }());
        EXPECT_EQ(handlingOf(v), e.handling);
        EXPECT_EQ(v->constantUnit, e.unit ? std::optional<Text>(e.unit) : std::nullopt);

        TypeDescriptorObject* d = descriptor(e.name);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->kind, e.kind);
        // A negative size in the table means no size is written.
        EXPECT_EQ(d->size, e.size < 0 ? std::nullopt : std::optional<Int16>(e.size));
        // Only floats and unsigned values carry formats, arithmetic option 0, scaling factor I2 1
        // and limits. Limits are checked at index 0 only, and "none" stands for a limit that is
        // absent on both sides.
        if (e.kind == TypeFloat || e.kind == TypeUnsigned) {
            EXPECT_EQ(d->displayFormat, std::optional<Text>(e.display));
            EXPECT_EQ(d->editFormat, std::optional<Text>(e.edit));
            EXPECT_EQ(d->arithmeticOption, std::optional<Int16>(0));
            ASSERT_TRUE(d->scalingFactor);
            EXPECT_EQ(typed(*d->scalingFactor), "I2 1");
            EXPECT_EQ(d->minValues.count(0) ? typed(d->minValues.at(0)) : "none", e.min ? e.min : "none");
            EXPECT_EQ(d->maxValues.count(0) ? typed(d->maxValues.at(0)) : "none", e.max ? e.max : "none");
        } else {
            EXPECT_FALSE(d->displayFormat);
            EXPECT_TRUE(d->minValues.empty() && d->maxValues.empty());
        }
        if (e.kind == TypeEnumerated) {
            EXPECT_EQ(d->enumValues.size(), static_cast<std::size_t>(e.entries));
            EXPECT_EQ(d->maxEnumValue, e.maxValue);
        }
        if (e.kind == TypeBitEnumerated) {
            EXPECT_EQ(d->bitEnumValues.size(), static_cast<std::size_t>(e.entries));
            EXPECT_EQ(d->maxBitValue, e.maxValue);
        }
        // An action means one referenced method passed with action kind 1 and option 0. Without
        // one, no actions are set at all.
        if (e.action) {
            ASSERT_TRUE(v->actions);
            EXPECT_EQ(v->actions->actionKind, 1);
            EXPECT_EQ(v->actions->option, 0);
            auto* list = state<ReferenceListObject>(v->actions->list);
            ASSERT_EQ(list->items.size(), 1u);
            auto* ref = state<ItemReferenceObject>(list->items[0]);
            EXPECT_EQ(ref->name, e.action);
            EXPECT_EQ(ref->kind, KindMethod);
        } else {
            EXPECT_FALSE(v->actions);
        }
    }
}

// Characters of a UTF-8 text ("´" is one character of two bytes).
std::size_t characters(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. A two-byte
    // character therefore counts once.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

TEST_F(VariableCatalogue, FormALabelsPadTheirSectionsTo18) {
    for (const auto& e : kVariables) {
        // Only labels that start with "|en|" have the four-language padded form.
        if (!e.label || std::string_view(e.label).substr(0, 4) != "|en|") continue;
        SCOPED_TRACE(e.name);
        auto s = sections(*host.variable(e.name)->label);
        ASSERT_EQ(codes(*host.variable(e.name)->label), (std::vector<std::string>{"en", "de", "fr", "it"}));
        if (std::string_view(e.name) == "plausibility_mode") continue;  // the one unpadded label
        // The en, de and fr sections are padded to 18 characters; the last (it) section is not
        // checked.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(characters(s[i].second), 18u) << s[i].first;
    }
}

TEST_F(VariableCatalogue, EnumerationsHoldTheirEntriesInStoringOrder) {
    for (const auto& e : kEnumerations) {
        SCOPED_TRACE(e.name);
        compute(e.name);
        auto built = entries(descriptor(e.name));
        ASSERT_EQ(built.size(), e.entries.size());
        for (std::size_t i = 0; i < built.size(); ++i) {
            SCOPED_TRACE(e.entries[i].value);
            EXPECT_EQ(built[i].value, e.entries[i].value);
            // Entries are compared in stored order, which is the table's order and need not be
            // ascending by value.
            EXPECT_EQ(defaultSection(built[i].description), e.entries[i].text);
            EXPECT_EQ(built[i].help, e.entries[i].help);
            // Entries in four languages follow the form of the labels.
            if (built[i].description.starts_with("|en|")) {
                auto s = sections(built[i].description);
                EXPECT_EQ(codes(built[i].description), (std::vector<std::string>{"en", "de", "fr", "it"}));
                for (int k = 0; k < 3; ++k) EXPECT_EQ(characters(s[k].second), 18u);
            }
        }
    }
}

TEST_F(VariableCatalogue, BlankAndEmptyUnitEntriesStayAsWritten) {
    compute("displayed_unit");
    compute("dist_unit");
    auto displayed = entries(descriptor("displayed_unit"));
    // The last entry, value 251, is seven spaces and is kept untrimmed.
    EXPECT_EQ(displayed.back().value, 251);
    EXPECT_EQ(displayed.back().description, "       ");
    auto dist = entries(descriptor("dist_unit"));
    EXPECT_EQ(dist[2].description, "");
    EXPECT_EQ(dist[3].description, "");
}

// The HART common tables as the project keeps them, read at run time.
std::vector<std::vector<std::string>> readTsv(const std::string& file) {
    // QBX_SOURCE_DIR must be defined at build time. The first line must be the header, and blank
    // lines are skipped.
    std::ifstream in(std::string(QBX_SOURCE_DIR) + "/data/hart-tables/" + file);
    EXPECT_TRUE(in) << file;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "code\tdescription\thelp");
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string f;
        while (std::getline(ss, f, '\t')) fields.push_back(f);
        // getline drops a trailing empty field, so "12\tabc\t" would give two fields. The empty
        // help is added back here.
        if (line.back() == '\t') fields.emplace_back();
        EXPECT_EQ(fields.size(), 3u) << line;
        // Padding or cutting to three fields keeps rows[i][2] valid even after a failed
        // field-count check.
        fields.resize(3);
        rows.push_back(fields);
    }
    return rows;
}

TEST_F(VariableCatalogue, CodeTablesMatchTheHartTablesEntryByEntry) {
    struct Table {
        const char* variable;
        const char* file;
        std::size_t entries;
    };
    // The expected entry counts are 132, 33 and 79 rows. The tables must match the built entries
    // in order, value, description and help.
    for (const Table& t : {Table{"units_code", "units_code.tsv", 132}, Table{"material_code", "material_code.tsv", 33},
                           Table{"company_identification_code", "company_identification_code.tsv", 79}}) {
        SCOPED_TRACE(t.variable);
        auto rows = readTsv(t.file);
        ASSERT_EQ(rows.size(), t.entries);
        compute(t.variable);
        auto built = entries(descriptor(t.variable));
        ASSERT_EQ(built.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(built[i].value, std::stoi(rows[i][0]));
            EXPECT_EQ(built[i].description, rows[i][1]) << rows[i][0];
            EXPECT_EQ(built[i].help, rows[i][2]) << rows[i][0];
        }
        // All three tables report a maxEnumValue of 253, whatever their highest stored value is.
        EXPECT_EQ(descriptor(t.variable)->maxEnumValue, 253);
    }
}

TEST_F(VariableCatalogue, PrivateLabelDistributorBorrowsEveryManufacturer) {
    auto rows = readTsv("company_identification_code.tsv");
    compute("private_label_distributor");
    auto built = entries(descriptor("private_label_distributor"));
    ASSERT_EQ(built.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(built[i].value, std::stoi(rows[i][0]));
        EXPECT_EQ(built[i].description, rows[i][1]);
        // Descriptions are borrowed from the manufacturer table, but help is never copied.
        EXPECT_EQ(built[i].help, "");
    }
}

TEST_F(VariableCatalogue, BitEnumerationsWithTheirStatusAndOutputClasses) {
    for (const auto& e : kBitEnumerations) {
        SCOPED_TRACE(e.name);
        compute(e.name);
        TypeDescriptorObject* d = descriptor(e.name);
        ASSERT_EQ(d->bitEnumValues.size(), e.bits.size());
        for (std::size_t i = 0; i < e.bits.size(); ++i) {
            const ExpectedBit& x = e.bits[i];
            SCOPED_TRACE(x.bit);
            EXPECT_EQ(d->bitEnumValues[i].first, x.bit);
            auto* bit = state<BitEnumValueObject>(d->bitEnumValues[i].second);
            EXPECT_EQ(bit->value, x.bit);
            ASSERT_TRUE(bit->description);
            EXPECT_EQ(defaultSection(*bit->description), x.text);
            if (bit->description->starts_with("|en|")) {
                EXPECT_EQ(codes(*bit->description), (std::vector<std::string>{"en", "de", "fr", "it"}));
            }
            // Help is present but empty. Classes and action are present and false, and status
            // classes must exist.
            EXPECT_EQ(bit->help, std::optional<Text>(""));
            ASSERT_TRUE(bit->classes && bit->action);
            EXPECT_FALSE(*bit->classes);
            EXPECT_FALSE(*bit->action);
            ASSERT_TRUE(bit->statusClasses);
            auto* status = state<StatusClassObject>(*bit->statusClasses);
            ASSERT_TRUE(status);
            EXPECT_EQ(flagsOn(status->flags), x.statusFlags);
            auto* outputs = state<OutputClassListObject>(status->outputClasses);
            ASSERT_TRUE(outputs);
            // An output of -1 in the table means the output class list is present but empty.
            if (x.output < 0) {
                EXPECT_TRUE(outputs->items.empty());
            } else {
                ASSERT_EQ(outputs->items.size(), 1u);
                auto* out = state<OutputClassObject>(outputs->items[0]);
                EXPECT_EQ(out->output, x.output);
                EXPECT_EQ(out->flags, (std::array<bool, 2>{x.flag0, x.flag1}));
            }
        }
    }
}

TEST_F(VariableCatalogue, DeviceFlagsBorrowFlagAssignmentWithoutStatusClasses) {
    compute("device_flags");
    TypeDescriptorObject* d = descriptor("device_flags");
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Multisnsr dev"}, {2, "Command #39, EEPROM cntrl, required"}, {4, "Protocol bridge dev"}};
    ASSERT_EQ(d->bitEnumValues.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto* bit = state<BitEnumValueObject>(d->bitEnumValues[i].second);
        EXPECT_EQ(bit->value, expected[i].first);
        EXPECT_EQ(bit->description, std::optional<Text>(expected[i].second));
        EXPECT_EQ(bit->help, std::optional<Text>(""));
        ASSERT_TRUE(bit->statusClasses && bit->classes && bit->action);
        EXPECT_FALSE(*bit->statusClasses);
        EXPECT_FALSE(*bit->classes);
        EXPECT_FALSE(*bit->action);
    }
    // maxBitValue is the highest bit value, 4, not the count of three bits.
    EXPECT_EQ(d->maxBitValue, 4);
}

// Rows 18 to 47: a title, a hyphen, a blank and a definition, then "|fr|", "|de|" and, except for
// response_code and device_flags, "|kt|"; rows 113 to 115 English and German; no other help.
TEST_F(VariableCatalogue, HelpTexts) {
    std::map<std::string, std::vector<std::string>> expectedCodes;
    for (std::size_t row = 18; row <= 47; ++row) {
        // Catalogue rows are counted from 1, so row 18 is kVariables[17].
        std::string name = kVariables[row - 1].name;
        expectedCodes[name] = name == "response_code" || name == "device_flags"
                                  ? std::vector<std::string>{"", "fr", "de"}
                                  : std::vector<std::string>{"", "fr", "de", "kt"};
    }
    for (std::size_t row = 113; row <= 115; ++row) expectedCodes[kVariables[row - 1].name] = {"", "de"};
    // Thirty rows plus three give 33 keys only if all these names are distinct.
    ASSERT_EQ(expectedCodes.size(), 33u);

    for (const auto& e : kVariables) {
        SCOPED_TRACE(e.name);
        auto* v = host.variable(e.name);
        auto it = expectedCodes.find(e.name);
        // Variables outside the listed rows carry no help at all.
        if (it == expectedCodes.end()) {
            EXPECT_FALSE(v->help);
            continue;
        }
        ASSERT_TRUE(v->help);
        EXPECT_EQ(codes(*v->help), it->second);
        for (const auto& [code, text] : sections(*v->help)) EXPECT_FALSE(text.empty()) << code;
        // The title-and-hyphen form is checked only for rows 18 to 47, which have at least three
        // sections; the first section has an empty code.
        if (it->second.size() >= 3) {
            EXPECT_NE(sections(*v->help)[0].second.find("- "), std::string::npos);
        }
    }
    EXPECT_EQ(sections(*host.variable("device_flags")->help)[0].second,
              "Field Device Flags- Describes special features of the Field Device that affect the Data Link Layer.");
    EXPECT_EQ(*host.variable("__QBX__DynAvailTime")->help,
              "timer interval for refresh of dynamic parameters|de|Zeitintervall für die Aktualisierung dynamischer "
              "Parameter");
    EXPECT_EQ(*host.variable("__QBX__StaticAvailTime")->help,
              "timer interval for refresh of static parameters|de|Zeitintervall für die Aktualisierung statischer "
              "Parameter");
    // Three lines in each language, separated by carriage return and line feed.
    for (const auto& [code, text] : sections(*host.variable("__QBX__RefreshOnConnect")->help)) {
        std::size_t breaks = 0;
        // Pairs are found without overlap, so two breaks mean three lines per language.
        for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++breaks;
        EXPECT_EQ(breaks, 2u) << code;
    }
    EXPECT_TRUE(host.variable("__QBX__RefreshOnConnect")->help->starts_with("Sets the behavior for the connect.\r\n"));
}

}  // namespace
}  // namespace variables_test
