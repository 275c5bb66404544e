// Registration of every item and name dispatch of the data model.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "base/Dispatch.h"
#include "expected_items.h"

namespace {

using namespace QBXHartComps;
using testing_support::HostFixture;

// Reads the name kept in the memory host's state behind each reference and keeps list order, so
// that whole name sequences can be compared.
std::vector<std::string> names(const std::vector<Ptr<ItemReference>>& refs) {
    std::vector<std::string> out;
    for (const auto& r : refs) out.push_back(memory::state<memory::ItemReferenceObject>(r)->name);
    return out;
}

TEST(Registration, EveryItemOnceInKindOrder) {
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    long adds = 0;
    // A bool adds 0 or 1 here. Counting the Add calls checks registration through the call log,
    // independently of the registered list checked next.
    for (const auto& c : host.calls()) adds += c.member == "ItemDictionary.Add";
    EXPECT_EQ(static_cast<std::size_t>(adds), expected_items::total());
    ASSERT_EQ(host.registered().size(), expected_items::total());

    std::map<ItemKind, std::size_t> perKind;
    // Each registered view is cast to memory::Registered to reach its reference, whose stored kind
    // is the key; a view of another type would make this null.
    for (const auto& view : host.registered())
        ++perKind[static_cast<ItemKind>(
            memory::state<memory::ItemReferenceObject>(dynamic_cast<memory::Registered*>(view.get())->reference)->kind)];
    EXPECT_EQ(perKind, expected_items::kPerKind);

    // Commands go to the command list, and both unit and refresh relations go to the relation
    // list. The checks pin the first and last names and show the unit relations ahead of the first
    // refresh relation.
    auto* commands = memory::state<memory::ReferenceListObject>(host.commandList());
    auto* relations = memory::state<memory::ReferenceListObject>(host.relationList());
    ASSERT_EQ(commands->items.size(), expected_items::count(KindCommand));
    EXPECT_EQ(names(commands->items).front(), "read_unique_identifier");
    EXPECT_EQ(names(commands->items).back(), "write_unit_parameter");
    std::vector<std::string> rel = names(relations->items);
    ASSERT_EQ(rel.size(), expected_items::count(KindRefreshRelation) + expected_items::count(KindUnitRelation));
    EXPECT_EQ(std::vector<std::string>(rel.begin(), rel.begin() + 5),
              (std::vector<std::string>{"calibration_unit_relation", "select_distance_unit_relation",
                                        "dist_unit_relation", "simulation_unit_relation", "unit_after_lin_relation"}));
    EXPECT_EQ(rel[5], "format_refresh");
    EXPECT_EQ(rel.back(), "security_locking_refresh");
}

TEST(Registration, CommandListAndDefinitionShareOneReference) {
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    auto* commands = memory::state<memory::ReferenceListObject>(host.commandList());
    auto* first = host.object<memory::CommandDefinitionObject>("read_unique_identifier");
    ASSERT_NE(first, nullptr);
    // The pointer comparison shows that the definition and the list hold one shared reference
    // object, not two equal copies.
    EXPECT_EQ(first->reference.get(), commands->items.front().get());
}

TEST(Registration, OneItemSteps) {
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    Ptr<ComponentModel> cm = host.componentModel();
    // Only InitArrays runs, so the first calls are those of registering the first array. A
    // reference is made and initialised before the definition takes it and the dictionary adds it.
    host.model()->InitArrays(cm, host.commandList(), host.relationList());
    std::vector<std::string> first;
    for (std::size_t i = 0; i < 6; ++i) first.push_back(host.calls()[i].member);
    EXPECT_EQ(first, (std::vector<std::string>{"ArrayDefinition.new", "ItemReference.new", "ItemReference.Init",
                                               "ArrayDefinition.Reference", "ComponentModel.Items",
                                               "ArrayDefinition.AsItem"}));
    EXPECT_EQ(host.calls()[6].member, "ItemDictionary.Add");
    // The third call, ItemReference.Init, receives the item's name as its first argument and its
    // kind as its second.
    EXPECT_EQ(host.calls()[2].args[0].text(), "dynamic_variables");
    EXPECT_EQ(host.calls()[2].args[1].i4(), KindArray);
}

TEST(Registration, FaultHalfWayKeepsEarlierItemsAndReachesTheCaller) {
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    // OneItemSteps shows seven host calls for one item, so failing call 7 * 10 + 3 lands past the
    // calls of the first ten items.
    host.failCall(7 * 10 + 3, platform::E_OUTOFMEMORY);  // inside the 11th variable
    try {
        host.model()->InitVariables(host.componentModel(), host.commandList(), host.relationList());
        FAIL() << "no failure";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.code(), platform::E_OUTOFMEMORY);
    }
    // The failure undoes nothing already done: exactly the ten earlier items stay registered, and
    // the item being registered is absent. The error reaches the caller unchanged.
    EXPECT_EQ(host.registered().size(), 10u);
    EXPECT_NE(host.item("alarm_selection_code"), nullptr);
    EXPECT_EQ(host.item("write_protect_code"), nullptr);
}

// Two catalogues of one row type: each finds its own rows, whichever was searched first.
TEST(Catalogue, EachTableHasItsOwnNameIndex) {
    struct Row {
        std::string_view name;
        int value;
    };
    static constexpr Row kFirst[] = {{"a", 1}, {"b", 2}};
    static constexpr Row kSecond[] = {{"b", 3}, {"c", 4}, {"d", 5}};
    // Both tables use the same Row type and both hold "b" with different values, so any lookup
    // that answers from the other table's rows fails a case.
    const base::Catalogue<Row> first(kFirst), second(kSecond);
    struct Case {
        const base::Catalogue<Row>* catalogue;
        std::string_view name;
        int value;  // 0: not found
    };
    // The cases switch between the two tables and include names that exist only in the other
    // table, for which 0 means not found.
    for (const Case& c : {Case{&first, "b", 2}, Case{&second, "b", 3}, Case{&second, "c", 4}, Case{&second, "d", 5},
                          Case{&first, "a", 1}, Case{&first, "c", 0}, Case{&second, "a", 0}}) {
        const Row* row = c.catalogue->find(c.name);
        EXPECT_EQ(row ? row->value : 0, c.value) << c.name;
    }
}

using Dispatch = HostFixture;

TEST_F(Dispatch, NamesCompareExactly) {
    Ptr<VariableDefinition> obj = host.item("tag").as<VariableDefinition>();
    // Each wrong name differs from "tag" by case, a trailing blank, length or emptiness. None may
    // match: obj must come back unchanged and no host call may be made.
    for (const char* wrong : {"Tag", "tag ", "", "TAG", "ta"}) {
        Text name = wrong;
        Ptr<VariableDefinition> before = obj;
        EXPECT_EQ(host.model()->ComputeVarAttrs(host.kernel(), host.componentModel(), name, obj), before);
        EXPECT_EQ(obj, before);
    }
    EXPECT_TRUE(host.calls().empty()) << "an unknown name makes no host call";
}

TEST_F(Dispatch, ValidityOfAnotherKindsNameIsTheObjectsOwn) {
    Ptr<VariableDefinition> obj = host.item("percent_range").as<VariableDefinition>();
    // Asked about a command's name, ComputeVarValidity returns the validity stored for obj itself,
    // so flipping that flag flips the result.
    host.variable("percent_range")->valid = platform::False;
    Text name = "read_pv";
    EXPECT_EQ(host.model()->ComputeVarValidity(host.kernel(), host.componentModel(), name, obj), platform::False);
    host.variable("percent_range")->valid = platform::True;
    EXPECT_EQ(host.model()->ComputeVarValidity(host.kernel(), host.componentModel(), name, obj), platform::True);
}

TEST_F(Dispatch, EmptyFamiliesReturnObjForEveryName) {
    Ptr<IUnknown> obj = host.item("tag");
    for (const char* n : {"tag", "CALIBRATION", "anything", ""}) {
        Text name = n;
        // These two families have no entries, so any name, including a known item's name or the
        // empty one, returns obj exactly as passed.
        EXPECT_EQ(host.model()->ComputeEditDisplayAttrs(host.kernel(), host.componentModel(), name, obj), obj);
        EXPECT_EQ(host.model()->ComputeWriteAsOneSpecifier(host.kernel(), host.componentModel(), name, obj), obj);
    }
}

TEST_F(Dispatch, CompilerAttrsAreANewEmptyCollectionEachCall) {
    Ptr<GenericCollection> a = host.model()->GetCompilerAttrs();
    Ptr<GenericCollection> b = host.model()->GetCompilerAttrs();
    ASSERT_TRUE(a && b);
    // Distinct pointers show that each call builds a new collection rather than handing out a
    // shared one.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Count(), 0);
}

TEST_F(Dispatch, InitEditDisplaysRegistersNothing) {
    // With no edit displays to register, the call makes no host call at all, not even to create a
    // definition or a reference.
    host.model()->InitEditDisplays(host.componentModel(), host.commandList(), host.relationList());
    EXPECT_TRUE(host.calls().empty());
}

}  // namespace
