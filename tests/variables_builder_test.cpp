// How a variable builder talks to the host: the order of its calls, which descriptor it fills,
// entries borrowed from other variables, index variables and host failures part-way.
#include <gtest/gtest.h>

#include "variables_support.h"

namespace variables_test {
namespace {

// Adds to the shared fixture a readable form of the host's recorded calls and helpers that
// assemble expected call lists. Tests can then compare a whole order of calls as a vector of
// strings, and any reordering fails.
class VariableBuilder : public VariablesFixture {
protected:
    // The recorded calls as "Object.Member(arg, ...)"; objects show as "obj", Nothing as "Nothing".
    std::vector<std::string> trace() const {
        std::vector<std::string> out;
        for (const auto& call : host.calls()) {
            std::string s = call.member;
            // A call without arguments shows as the bare member, as in "VariableDefinition.Type"
            // when the type is only read.
            if (!call.args.empty()) {
                s += "(";
                for (std::size_t i = 0; i < call.args.size(); ++i) {
                    const Variant& a = call.args[i];
                    if (i) s += ", ";
                    // Strings are shown bare and objects only by presence. Every other value goes
                    // through typed, which gives the forms "I4 0", "I2 1" or "BOOL -1" seen in the
                    // expected lists.
                    if (a.type() == platform::VarType::Bstr) s += a.text();
                    else if (a.type() == platform::VarType::Unknown) s += a.object() ? "obj" : "Nothing";
                    else if (a.isEmpty()) s += "Empty";
                    else s += typed(a);
                }
                s += ")";
            }
            out.push_back(s);
        }
        return out;
    }

    static std::vector<std::string> resetClasses() {
        std::vector<std::string> out = {"VariableDefinition.Classes"};
        // VariableDefinition.Classes is followed by clearing flags 0 to 12 once each, giving 14
        // strings. Tests splice this block between the label and the flags the variable then sets.
        for (int i = 0; i <= 12; ++i) out.push_back("VariableClassFlags.Flag(I4 " + std::to_string(i) + ", BOOL 0)");
        return out;
    }

    static std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        // Concatenates the parts in the order given, so an expected sequence can be written as
        // fixed calls around shared blocks.
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    // A fresh descriptor in place of the one the object holds.
    void freshDescriptor(std::string_view name) {
        // With a new empty descriptor in place, only what the next computation writes is visible.
        // A failing run can then be checked for exactly what it stored before stopping.
        host.variable(name)->type = platform::make<TypeDescriptor, TypeDescriptorObject>(host.state().shared_from_this());
    }
};

// Validity first, then label, classes, handling, type and the post-edit action last.
TEST_F(VariableBuilder, UnsignedVariableWithValidityAndActionCallsInOrder) {
    // The value set for service_index is what the Kernel.GetVariable(service_index) lookup in the
    // validity step reads.
    setState({{"service_index", 0}});
    compute("module_type");
    // Validity is set, then service_index is read through a new item reference, then validity is
    // set again. Handling is written four times. Display and edit formats are first "%G" and then
    // the variable's own "01u". The post-edit method reaches SetActions as a one-item
    // ReferenceList holding a kind 4 reference.
    const std::vector<std::string> expected = join({{"VariableDefinition.Valid(BOOL -1)", "ItemReference.new", "ItemReference.Init(service_index, I4 0)",
                              "Kernel.GetVariable(service_index)", "VariableDefinition.Value",
                              "VariableDefinition.Valid(BOOL -1)",
                              "VariableDefinition.Label(|en|HF-MODULE TYPE    |de|HF-MODULTYP       |fr|TYPE MODULE HF "
                              "   |it|TIPO DI MODULO)"},
                             resetClasses(),
                             {"VariableClassFlags.Flag(I4 11, BOOL -1)", "VariableDefinition.Handling(I4 0, BOOL 0)",
                              "VariableDefinition.Handling(I4 1, BOOL 0)", "VariableDefinition.Handling(I4 1, BOOL -1)",
                              "VariableDefinition.Handling(I4 0, BOOL -1)", "VariableDefinition.Type",
                              "TypeDescriptor.Kind(I4 3)", "TypeDescriptor.Size(I2 1)", "TypeDescriptor.ScalingFactor(I2 1)",
                              "TypeDescriptor.DisplayFormat(%G)", "TypeDescriptor.EditFormat(%G)",
                              "TypeDescriptor.ArithmeticOption(I2 0)", "TypeDescriptor.DisplayFormat(01u)",
                              "TypeDescriptor.EditFormat(01u)", "TypeDescriptor.MinValue(I4 0, I2 0)",
                              "TypeDescriptor.MaxValue(I4 0, I2 1)", "ReferenceList.new", "ItemReference.new",
                              "ItemReference.Init(post_edit_V7H3, I4 4)",
                              "ReferenceList.Add(post_edit_V7H3)", "VariableDefinition.SetActions(obj, I4 1, I4 0)"}});
    EXPECT_EQ(trace(), expected);
}

// A float sets its new descriptor on the object before filling it; the unit comes before the type.
TEST_F(VariableBuilder, FloatVariableSetsANewDescriptorBeforeFillingIt) {
    compute("level_damping");
    // Here no validity or help comes before the label. Unlike the unsigned case, where Type is
    // only read, a new descriptor is created and passed to VariableDefinition.Type before Kind is
    // written.
    const std::vector<std::string> expected =
              join({{"VariableDefinition.Label(|en|OUTPUT DAMPING    |de|INTEGRATIONSZEIT  |fr|TEMPS INTEGRATION "
                     "|it|TEMP DE INTEGR.)"},
                    resetClasses(),
                    {"VariableClassFlags.Flag(I4 0, BOOL -1)", "VariableClassFlags.Flag(I4 2, BOOL -1)",
                     "VariableDefinition.Handling(I4 0, BOOL 0)", "VariableDefinition.Handling(I4 1, BOOL 0)",
                     "VariableDefinition.Handling(I4 1, BOOL -1)", "VariableDefinition.Handling(I4 0, BOOL -1)",
                     "VariableDefinition.ConstantUnit(s)", "TypeDescriptor.new", "VariableDefinition.Type(obj)", "TypeDescriptor.Kind(I4 0)",
                     "TypeDescriptor.ScalingFactor(I2 1)", "TypeDescriptor.DisplayFormat(%G)",
                     "TypeDescriptor.EditFormat(%G)", "TypeDescriptor.ArithmeticOption(I2 0)",
                     "TypeDescriptor.DisplayFormat(3.0f)", "TypeDescriptor.EditFormat(3.0f)",
                     "TypeDescriptor.MinValue(I4 0, I2 0)", "TypeDescriptor.MaxValue(I4 0, I2 255)"}});
    EXPECT_EQ(trace(), expected);
}

TEST_F(VariableBuilder, HelpComesBeforeLabelAndCodeTablesHaveNeither) {
    compute("burst_mode_select");
    auto t = trace();
    ASSERT_GE(t.size(), 2u);
    // Help is the first call and label the second, so nothing precedes help for this variable.
    EXPECT_TRUE(t[0].starts_with("VariableDefinition.Help(Burst Mode- "));
    EXPECT_TRUE(t[1].starts_with("VariableDefinition.Label(Burst mode|fr|Mode rafale"));
    // Entry 1 is stored before entry 0.
    auto e = entries(descriptor("burst_mode_select"));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].value, 1);
    EXPECT_EQ(e[1].value, 0);
    // maxEnumValue is 1 while two entries exist, so it follows the highest value, not the number
    // of entries.
    EXPECT_EQ(descriptor("burst_mode_select")->maxEnumValue, 1);

    host.clearCalls();
    compute("units_code");
    // clearCalls above keeps burst_mode_select's calls out of this sum. It is zero only if
    // units_code writes no label, help or handling at all.
    EXPECT_EQ(countOf("VariableDefinition.Label") + countOf("VariableDefinition.Help") +
                  countOf("VariableDefinition.Handling"),
              0);
}

TEST_F(VariableBuilder, FloatsGetANewDescriptorEachTimeOtherKindsKeepTheirs) {
    // Holding the old descriptor in first keeps it alive, so the new one cannot reuse its address.
    // That prevents a false equality when floats get a new descriptor.
    for (const char* name : {"percent_range", "tank_status", "simulation_value"}) {
        Ptr<TypeDescriptor> first = host.variable(name)->type;
        compute(name);
        EXPECT_NE(host.variable(name)->type.get(), first.get()) << name;
    }
    // For these kinds the descriptor object is kept and filled again, so the pointer stays the
    // same.
    for (const char* name : {"plausibility_mode", "format", "device_status", "tag", "date", "format_table_index"}) {
        Ptr<TypeDescriptor> first = host.variable(name)->type;
        compute(name);
        EXPECT_EQ(host.variable(name)->type.get(), first.get()) << name;
    }
}

// A second computation replaces every entry with an equal one and keeps the order.
TEST_F(VariableBuilder, RecomputingAnEnumerationReplacesItsEntries) {
    auto before = entries(descriptor("linearization_mode"));
    // firstEntry keeps the old entry alive, so a different address proves a new object rather than
    // freed memory being reused.
    Ptr<EnumValue> firstEntry = descriptor("linearization_mode")->enumValues.front().second;
    compute("linearization_mode");
    auto after = entries(descriptor("linearization_mode"));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].value, before[i].value);
        EXPECT_EQ(after[i].description, before[i].description);
    }
    EXPECT_NE(descriptor("linearization_mode")->enumValues.front().second.get(), firstEntry.get());
}

TEST_F(VariableBuilder, BorrowedEntriesReadTheSourceAnewWithEmptyHelp) {
    compute("write_protect");
    // The first computation fills the descriptor; clearing then leaves only the second computation
    // in the trace.
    host.clearCalls();
    compute("write_protect");
    // Each entry looks its source up again.
    EXPECT_EQ(countOf("Kernel.GetVariable"), 6);
    auto t = trace();
    auto start = std::find(t.begin(), t.end(), "EnumValue.new");
    // Thirteen calls make one borrowed entry. The entry is created and given value 0. The source
    // is resolved through a new item reference, and its descriptor's entry 0 is read. Its
    // description is copied, help is set empty, and the entry is stored under value 0.
    ASSERT_GE(t.end() - start, 13);
    std::vector<std::string> firstEntry(start, start + 13);
    EXPECT_EQ(firstEntry, (std::vector<std::string>{
                              "EnumValue.new", "EnumValue.Value(I4 0)", "ItemReference.new",
                              "ItemReference.Init(write_protect_code, I4 0)",
                              "Kernel.GetVariable(write_protect_code)", "VariableDefinition.AsItem",
                              "ItemView.AsVariable", "VariableDefinition.Type", "TypeDescriptor.EnumValue(I4 0)",
                              "EnumValue.Description", "EnumValue.Description(No)", "EnumValue.Help()",
                              "TypeDescriptor.EnumValue(I4 0, obj)"}));

    // The source changes: the borrowed texts follow at the next computation; help stays empty.
    for (auto& [value, entry] : descriptor("write_protect_code")->enumValues)
        state<EnumValueObject>(entry)->description = "changed " + std::to_string(value);
    compute("write_protect");
    for (const auto& e : entries(descriptor("write_protect"))) {
        EXPECT_EQ(e.description, "changed " + std::to_string(e.value));
        EXPECT_EQ(e.help, "");
    }

    // Entry 0 of output_transfer_function comes from transfer_function_code, without its help.
    compute("output_transfer_function");
    auto otf = entries(descriptor("output_transfer_function"));
    ASSERT_EQ(otf.size(), 6u);
    // Six entries are stored and the borrowed entry 0 is the last, so it sits at the back.
    EXPECT_EQ(otf.back().value, 0);
    EXPECT_EQ(otf.back().description, "Linear");
    EXPECT_EQ(otf.back().help, "");
}

TEST_F(VariableBuilder, DeviceFlagsFollowFlagAssignment) {
    // Each flag_assignment entry is renamed after its value. Matching texts on device_flags then
    // show that each bit takes the description of the flag_assignment entry with the same value.
    for (auto& [value, entry] : descriptor("flag_assignment")->enumValues)
        state<EnumValueObject>(entry)->description = "flag " + std::to_string(value);
    compute("device_flags");
    for (const auto& [bit, entry] : descriptor("device_flags")->bitEnumValues)
        EXPECT_EQ(state<BitEnumValueObject>(entry)->description, "flag " + std::to_string(bit));
}

// Returns the typed values of the descriptor's index list. A missing list counts as a test failure
// and gives an empty vector.
std::vector<std::string> indexValues(TypeDescriptorObject* d) {
    std::vector<std::string> out;
    auto* list = state<IndexValueListObject>(d->indexValues);
    EXPECT_TRUE(list);
    if (list)
        for (const auto& v : list->values) out.push_back(typed(v));
    return out;
}

// Formats each element index as "I2 n" so it compares directly with indexValues. An array without
// an element list gives an empty vector.
std::vector<std::string> elementIndexes(ArrayDefinitionObject* array) {
    std::vector<std::string> out;
    if (auto* list = state<ArrayEntryListObject>(array->elements))
        for (const auto& e : list->items) out.push_back("I2 " + std::to_string(state<ArrayEntryObject>(e)->index));
    return out;
}

TEST_F(VariableBuilder, IndexVariablesOfferTheElementIndexesOfTheirArray) {
    compute("variable_array_index");
    TypeDescriptorObject* d = descriptor("variable_array_index");
    EXPECT_EQ(d->kind, TypeIndex);
    EXPECT_EQ(d->size, 1);
    auto* array = host.object<ArrayDefinitionObject>("variable_array_val");
    EXPECT_EQ(d->indexedArray.get(), static_cast<ArrayDefinition*>(array));
    auto expected = elementIndexes(array);
    // The expected list is taken from the array as it is now, so beyond the count of 48 the test
    // checks agreement with the array, not a fixed table.
    EXPECT_EQ(expected.size(), 48u);
    EXPECT_EQ(indexValues(d), expected);

    host.clearCalls();
    compute("format_table_index");
    EXPECT_EQ(indexValues(descriptor("format_table_index")), (std::vector<std::string>{"I2 0", "I2 5", "I2 6"}));
    auto t = trace();
    // Kind 6 starts the index part. The array is resolved through a kind 8 item reference and set
    // as IndexedArray, and an empty IndexValueList is set. Then each element's index is read and
    // added. IndexValues is read again before every Add, giving three round trips for indexes 0, 5
    // and 6.
    auto start = std::find(t.begin(), t.end(), "TypeDescriptor.Kind(I4 6)");
    EXPECT_EQ(std::vector<std::string>(start, t.end()),
              (std::vector<std::string>{
                  "TypeDescriptor.Kind(I4 6)", "TypeDescriptor.Size(I2 1)", "ItemReference.new",
                  "ItemReference.Init(format_table, I4 8)", "Kernel.GetArray(format_table)", "ArrayDefinition.AsItem",
                  "ItemView.AsArray", "TypeDescriptor.IndexedArray(obj)", "IndexValueList.new",
                  "TypeDescriptor.IndexValues(obj)", "TypeDescriptor.IndexedArray", "ArrayDefinition.Elements",
                  "ArrayEntryList.Enumerate", "ArrayEntry.Index", "TypeDescriptor.IndexValues",
                  "IndexValueList.Add(I2 0)", "ArrayEntry.Index", "TypeDescriptor.IndexValues", "IndexValueList.Add(I2 5)",
                  "ArrayEntry.Index", "TypeDescriptor.IndexValues", "IndexValueList.Add(I2 6)"}));
    EXPECT_EQ(descriptor("format_table_index")->indexedArray.get(),
              static_cast<ArrayDefinition*>(host.object<ArrayDefinitionObject>("format_table")));
}

TEST_F(VariableBuilder, IndexValuesFollowTheArrayAsItIsNow) {
    // The array is recomputed after dropping element 5, so it already lacks that element when the
    // index variable reads it.
    host.dropElement("format_table", 5);
    host.compute("format_table");
    compute("format_table_index");
    EXPECT_EQ(indexValues(descriptor("format_table_index")), (std::vector<std::string>{"I2 0", "I2 6"}));

    for (Int16 i : {0, 6}) host.dropElement("format_table", i);
    host.compute("format_table");
    // Even with no elements left, a new list object replaces the previous one, and it stays empty.
    Ptr<IndexValueList> before = descriptor("format_table_index")->indexValues;
    compute("format_table_index");
    TypeDescriptorObject* d = descriptor("format_table_index");
    EXPECT_NE(d->indexValues.get(), before.get());
    EXPECT_TRUE(indexValues(d).empty());
}

// The number of the first recorded call named `member` in a dry run of `run`, counted from its start.
template <class Run>
std::size_t callNumberOf(memory::Host& host, const std::string& member, int occurrence, Run run) {
    // Clearing first makes positions count from this run. The check that callCount grew by exactly
    // calls().size() ensures the recorded list and the host's counter agree. The result is
    // 1-based, and 0 after a failure if the call never happens.
    host.clearCalls();
    std::size_t start = host.callCount();
    run();
    int seen = 0;
    for (std::size_t i = 0; i < host.calls().size(); ++i)
        if (host.calls()[i].member == member && ++seen == occurrence) {
            EXPECT_EQ(host.callCount() - start, host.calls().size());
            return i + 1;
        }
    ADD_FAILURE() << member << " not called";
    return 0;
}

TEST_F(VariableBuilder, AFailingLookupEndsTheComputationAndKeepsWhatWasWritten) {
    setState({{"service_index", 3}});
    // A dry run finds the position of the first Kernel.GetVariable, and the next computation is
    // made to fail exactly there.
    std::size_t n = callNumberOf(host, "Kernel.GetVariable", 1, [&] { compute("tank_status"); });
    VariableDefinitionObject* v = host.variable("tank_status");
    // Clearing label and handling and setting flag 4 make each step's effect visible. The label
    // comes back, the class reset clears flag 4, and handling stays unset.
    v->label.reset();
    v->handling.reset();
    state<ClassFlagsObject>(v->classes)->flags[4] = true;
    Ptr<TypeDescriptor> descriptorBefore = v->type;

    host.failCall(n, platform::E_FAIL);
    try {
        compute("tank_status");
        ADD_FAILURE() << "no failure";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.code(), platform::E_FAIL);
    }
    EXPECT_TRUE(v->label);                                                // written before the lookup
    EXPECT_TRUE(flagsOn(state<ClassFlagsObject>(v->classes)->flags).empty());  // reset ran, no flag set
    EXPECT_FALSE(v->handling);                                            // never reached
    // The type step comes after the failing lookup, so the descriptor object is untouched.
    EXPECT_EQ(v->type.get(), descriptorBefore.get());
}

TEST_F(VariableBuilder, AFailingBorrowKeepsTheEntriesStoredBeforeIt) {
    // The second lookup is the source lookup of the second borrowed entry. Failing it leaves only
    // the first entry stored.
    std::size_t n = callNumberOf(host, "Kernel.GetVariable", 2, [&] { compute("write_protect"); });
    // A fresh descriptor ensures the surviving entry, kind and maxEnumValue all come from the
    // failing run.
    freshDescriptor("write_protect");
    host.failCall(n);
    EXPECT_THROW(compute("write_protect"), platform::Error);
    TypeDescriptorObject* d = descriptor("write_protect");
    EXPECT_EQ(d->kind, TypeEnumerated);
    EXPECT_EQ(d->maxEnumValue, 253);
    auto e = entries(d);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].value, 0);
    EXPECT_EQ(e[0].description, "No");
}

TEST_F(VariableBuilder, TypeQueryRunsTheWholeBuilder) {
    setState({{"linearization_mode", 0}, {"format", 3}});
    compute("measured_parameter");
    auto attrs = trace();
    host.clearCalls();
    Ptr<VariableDefinition> obj(host.variable("measured_parameter"));
    Text name("measured_parameter");
    // ComputeVarType returns the very object it was given. It makes the same calls in the same
    // order as compute did, so the type query runs the whole builder and not only the type part.
    Ptr<VariableDefinition> returned = host.model()->ComputeVarType(host.kernel(), host.componentModel(), name, obj);
    EXPECT_EQ(returned.get(), obj.get());
    EXPECT_EQ(trace(), attrs);
    // With format set to 3, the display format comes out as "6.3f".
    EXPECT_EQ(descriptor("measured_parameter")->displayFormat, "6.3f");
    EXPECT_EQ(host.variable("measured_parameter")->label,
              "|en|MEASURED VALUE    |de|MESSWERT          |fr|MESURE            |it|VALORE MISURATO");
}

}  // namespace
}  // namespace variables_test
