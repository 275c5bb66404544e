#pragma once
// The in-memory host's objects. Their state is public so that hosts and tests can inspect what a
// component wrote; every interface member goes through HostState::call, which records the call and
// may fail it (fault injection).
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostlib/QBXHartComps.h"

namespace QBXHartComps::memory {

struct HostState;

// Base of every host object: ref counting, interface queries and the link to its host.
template <class... Is>
class HostObject : public platform::Implements<Is...> {
public:
    explicit HostObject(std::shared_ptr<HostState> host) : host_(std::move(host)) {}
    HostState& host() const { return *host_; }
    const std::shared_ptr<HostState>& shared() const { return host_; }

protected:
    // Records `member` with `args`; throws when fault injection picks this call.
    void call(const char* member, std::vector<Variant> args = {}) const;

private:
    std::shared_ptr<HostState> host_;
};

// A reference argument as recorded: the referenced item's name, or an empty object for Nothing.
Variant recordedRef(const Ptr<ItemReference>& ref);

// A reference that may never have been set (nullopt) or set to Nothing (empty Ptr).
using OptionalRef = std::optional<Ptr<ItemReference>>;

class ItemReferenceObject final : public HostObject<ItemReference> {
public:
    using HostObject::HostObject;
    Text Name() override;
    Int32 Kind() override;
    void Init(const Text& name, Int32 kind) override;

    Text name;
    Int32 kind = -1;
};

// Lists of item references (ReferenceList, RelationItemList).
class ReferenceListObject final : public HostObject<ReferenceList> {
public:
    using HostObject::HostObject;
    void Add(const Ptr<ItemReference>& reference) override;
    std::vector<Ptr<ItemReference>> items;
};

class RelationItemListObject final : public HostObject<RelationItemList> {
public:
    using HostObject::HostObject;
    void Add(const Ptr<ItemReference>& reference) override;
    std::vector<Ptr<ItemReference>> items;
};

// Flags addressed by index, all False at creation.
class ClassFlagsObject final : public HostObject<VariableClassFlags, MethodClassFlags> {
public:
    using HostObject::HostObject;
    void Flag(Int32 index, HostBool value) override;
    std::map<Int32, bool> flags;
    const char* owner = "VariableClassFlags";
};

class EnumValueObject final : public HostObject<EnumValue> {
public:
    using HostObject::HostObject;
    void Value(Int32 value) override;
    Text Description() override;
    void Description(const Text& text) override;
    void Help(const Text& text) override;
    std::optional<Int32> value;
    std::optional<Text> description, help;
};

class OutputClassObject final : public HostObject<OutputClass> {
public:
    using HostObject::HostObject;
    void Flag(Int32 index, HostBool value) override;
    void Output(Int32 output) override;
    std::optional<Int32> output;
    std::array<bool, 2> flags{};
};

class OutputClassListObject final : public HostObject<OutputClassList> {
public:
    using HostObject::HostObject;
    void Add(const Ptr<OutputClass>& outputClass) override;
    std::vector<Ptr<OutputClass>> items;
};

class StatusClassObject final : public HostObject<StatusClass> {
public:
    using HostObject::HostObject;
    Ptr<OutputClassList> OutputClasses() override;
    void OutputClasses(const Ptr<OutputClassList>& list) override;
    void Flag(Int32 index, HostBool value) override;
    Ptr<OutputClassList> outputClasses;
    std::map<Int32, bool> flags;
};

class BitEnumValueObject final : public HostObject<BitEnumValue> {
public:
    using HostObject::HostObject;
    void Value(Int32 value) override;
    void Description(const Text& text) override;
    void Help(const Text& text) override;
    void Classes(const Ptr<VariableClassFlags>& classes) override;
    Ptr<StatusClass> StatusClasses() override;
    void StatusClasses(const Ptr<StatusClass>& statusClass) override;
    void Action(const Ptr<ItemReference>& action) override;
    std::optional<Int32> value;
    std::optional<Text> description, help;
    std::optional<Ptr<VariableClassFlags>> classes;
    std::optional<Ptr<StatusClass>> statusClasses;
    OptionalRef action;
};

class IndexValueListObject final : public HostObject<IndexValueList> {
public:
    using HostObject::HostObject;
    void Add(const Variant& value) override;
    std::vector<Variant> values;
};

class TypeDescriptorObject final : public HostObject<TypeDescriptor> {
public:
    using HostObject::HostObject;
    void Kind(Int32 kind) override;
    void Size(Int16 size) override;
    void ArithmeticOption(Int16 option) override;
    void MinValue(Int32 index, const Variant& value) override;
    void MaxValue(Int32 index, const Variant& value) override;
    void ScalingFactor(const Variant& factor) override;
    void DisplayFormat(const Text& format) override;
    void EditFormat(const Text& format) override;
    void MaxEnumValue(Int32 value) override;
    void MaxBitValue(Int32 value) override;
    Ptr<QBXHartComps::EnumValue> EnumValue(Int32 value) override;
    void EnumValue(Int32 value, const Ptr<QBXHartComps::EnumValue>& entry) override;
    void BitEnumValue(Int32 value, const Ptr<QBXHartComps::BitEnumValue>& entry) override;
    Ptr<ArrayDefinition> IndexedArray() override;
    void IndexedArray(const Ptr<ArrayDefinition>& arrayView) override;
    Ptr<IndexValueList> IndexValues() override;
    void IndexValues(const Ptr<IndexValueList>& list) override;

    std::optional<Int32> kind;
    std::optional<Int16> size, arithmeticOption;
    std::optional<Variant> scalingFactor;
    std::optional<Text> displayFormat, editFormat;
    std::map<Int32, Variant> minValues, maxValues;
    std::optional<Int32> maxEnumValue, maxBitValue;
    // Entries in the order first stored; storing a value again replaces its entry in place.
    std::vector<std::pair<Int32, Ptr<QBXHartComps::EnumValue>>> enumValues;
    std::vector<std::pair<Int32, Ptr<QBXHartComps::BitEnumValue>>> bitEnumValues;
    Ptr<ArrayDefinition> indexedArray;
    Ptr<IndexValueList> indexValues;
};

// What the host keeps for every registered definition.
struct Registered {
    virtual ~Registered() = default;
    Ptr<ItemReference> reference;  // own name and kind, given at registration
    bool computed = false;         // the host has had the component fill it
};

// Common part of registered definitions: they are their own ItemView.
template <class Definition>
class DefinitionObject : public HostObject<Definition, ItemView>, public Registered {
public:
    using HostObject<Definition, ItemView>::HostObject;
    Ptr<ItemReference> Reference() override;
    Ptr<VariableDefinition> AsVariable() override;
    Ptr<MethodDefinition> AsMethod() override;
    Ptr<ArrayDefinition> AsArray() override;
    Ptr<CollectionDefinition> AsCollection() override;
    Ptr<ItemView> AsItem() override;
};

class VariableDefinitionObject final : public DefinitionObject<VariableDefinition> {
public:
    explicit VariableDefinitionObject(std::shared_ptr<HostState> host);
    using DefinitionObject::Reference;
    Ptr<VariableClassFlags> Classes() override;
    void ConstantUnit(const Text& unit) override;
    void Help(const Text& text) override;
    void Label(const Text& text) override;
    void SetActions(const Ptr<ReferenceList>& actions, Int32 actionKind, Int32 option) override;
    Ptr<TypeDescriptor> Type() override;
    void Type(const Ptr<TypeDescriptor>& type) override;
    HostBool Valid() override;
    void Valid(HostBool valid) override;
    void Handling(Int32 index, HostBool value) override;
    void Reference(const Ptr<ItemReference>& reference) override;
    Variant Value() override;

    struct Actions {
        Ptr<ReferenceList> list;
        Int32 actionKind, option;
    };
    std::optional<Text> label, help, constantUnit;
    Ptr<VariableClassFlags> classes;
    std::optional<std::array<bool, 2>> handling;  // never set: the host's default
    std::optional<Actions> actions;
    Ptr<TypeDescriptor> type;
    HostBool valid = platform::True;
    Variant value;  // the host's current value
};

class DataItemObject final : public HostObject<DataItem> {
public:
    using HostObject::HostObject;
    void Mask(Int32 mask) override;
    void Index(HostBool value) override;
    void Info(HostBool value) override;
    void Init(Int32 kind) override;
    void Value(const Variant& value) override;
    void Reference(const Ptr<ItemReference>& reference) override;
    std::optional<Int32> init, mask;
    std::optional<Variant> value;
    std::optional<HostBool> info, index;
    OptionalRef reference;
};

class DataItemListObject final : public HostObject<DataItemList> {
public:
    using HostObject::HostObject;
    void Add(const Ptr<DataItem>& item, Int32 before, Int32 after) override;
    std::vector<Ptr<DataItem>> items;
};

class TransactionObject final : public HostObject<Transaction> {
public:
    using HostObject::HostObject;
    void Number(Int32 number) override;
    Ptr<DataItemList> Request() override;
    void Request(const Ptr<DataItemList>& list) override;
    Ptr<DataItemList> Reply() override;
    void Reply(const Ptr<DataItemList>& list) override;
    std::optional<Int32> number;
    Ptr<DataItemList> request, reply;
};

class TransactionListObject final : public HostObject<TransactionList> {
public:
    using HostObject::HostObject;
    void Add(const Ptr<Transaction>& transaction) override;
    std::vector<Ptr<Transaction>> items;
};

class ResponseCodeObject final : public HostObject<ResponseCode> {
public:
    using HostObject::HostObject;
    void Value(Int32 value) override;
    void Description(const Text& text) override;
    void Help(const Text& text) override;
    void Type(Int32 type) override;
    std::optional<Int32> value, type;
    std::optional<Text> description, help;
};

class ResponseCodeListObject final : public HostObject<ResponseCodeList> {
public:
    using HostObject::HostObject;
    void Add(const Ptr<ResponseCode>& code) override;
    std::vector<Ptr<ResponseCode>> items;
};

class CommandDefinitionObject final : public DefinitionObject<CommandDefinition> {
public:
    explicit CommandDefinitionObject(std::shared_ptr<HostState> host);
    void Number(Int32 number) override;
    Ptr<TransactionList> Transactions() override;
    Ptr<ResponseCodeList> ResponseCodes() override;
    void ResponseCodes(const Ptr<ResponseCodeList>& list) override;
    void Init(const Ptr<ItemReference>& reference, Int32 a, Int32 b) override;
    void Operation(Int32 operation) override;
    // The entry of response code `value` in the command's list; nullptr when it has none.
    ResponseCodeObject* responseCode(Int32 value) const;
    std::optional<Int32> number, operation;
    Ptr<TransactionList> transactions;
    Ptr<ResponseCodeList> responseCodes;
};

class MenuItemObject final : public HostObject<MenuItem> {
public:
    using HostObject::HostObject;
    void Reference(const Ptr<ItemReference>& reference) override;
    void Qualifier(Int32 code, HostBool value) override;
    OptionalRef reference;
    std::map<Int32, bool> qualifiers;
    std::string member;  // "collection.member" when a collection member produced the entry; else empty
};

class MenuItemListObject final : public HostObject<MenuItemList> {
public:
    using HostObject::HostObject;
    void Add(const Ptr<MenuItem>& item, Int32 a, Int32 b) override;
    std::vector<Ptr<MenuItem>> items;
};

class MenuDefinitionObject final : public DefinitionObject<MenuDefinition> {
public:
    using DefinitionObject::DefinitionObject;
    using DefinitionObject::Reference;
    Ptr<MenuItemList> Items() override;
    void Items(const Ptr<MenuItemList>& list) override;
    void Label(const Text& text) override;
    void Reference(const Ptr<ItemReference>& reference) override;
    Ptr<MenuItemList> items;
    std::optional<Text> label;
};

class CollectionEntryObject final : public HostObject<CollectionEntry> {
public:
    using HostObject::HostObject;
    void Name(const Text& name) override;
    void Description(const Text& text) override;
    void Help(const Text& text) override;
    void Reference(const Ptr<ItemReference>& reference) override;
    std::optional<Text> name, description, help;
    OptionalRef reference;
};

class CollectionEntryListObject final : public HostObject<CollectionEntryList> {
public:
    using HostObject::HostObject;
    void Add(const Ptr<CollectionEntry>& entry) override;
    std::vector<Ptr<CollectionEntry>> items;
    Text owner;  // the collection it was set on, for the host's drops
};

class CollectionDefinitionObject final : public DefinitionObject<CollectionDefinition> {
public:
    using DefinitionObject::DefinitionObject;
    using DefinitionObject::Reference;
    Ptr<CollectionEntryList> Members() override;
    void Members(const Ptr<CollectionEntryList>& list) override;
    void Label(const Text& text) override;
    void Reference(const Ptr<ItemReference>& reference) override;
    Ptr<CollectionEntryList> members;
    std::optional<Text> label;
};

class ArrayEntryObject final : public HostObject<ArrayEntry> {
public:
    using HostObject::HostObject;
    Int16 Index() override;
    void Index(Int16 index) override;
    void Description(const Text& text) override;
    void Help(const Text& text) override;
    void Reference(const Ptr<ItemReference>& reference) override;
    Int16 index = 0;
    std::optional<Text> description, help;
    OptionalRef reference;
};

class ArrayEntryListObject final : public HostObject<ArrayEntryList> {
public:
    using HostObject::HostObject;
    void Add(const Ptr<ArrayEntry>& entry, Int32 a, Int32 b) override;
    std::vector<Ptr<ArrayEntry>> Enumerate() override;
    std::vector<Ptr<ArrayEntry>> items;
    Text owner;  // the array it was set on, for the host's drops
};

class ArrayDefinitionObject final : public DefinitionObject<ArrayDefinition> {
public:
    using DefinitionObject::DefinitionObject;
    using DefinitionObject::Reference;
    void Label(const Text& text) override;
    Ptr<ArrayEntryList> Elements() override;
    void Elements(const Ptr<ArrayEntryList>& list) override;
    void Reference(const Ptr<ItemReference>& reference) override;
    std::optional<Text> label;
    Ptr<ArrayEntryList> elements;
};

class RefreshRelationDefinitionObject final : public DefinitionObject<RefreshRelationDefinition> {
public:
    using DefinitionObject::DefinitionObject;
    Ptr<RelationItemList> LeftItems() override;
    void LeftItems(const Ptr<RelationItemList>& list) override;
    Ptr<RelationItemList> RightItems() override;
    void RightItems(const Ptr<RelationItemList>& list) override;
    void Init(const Ptr<ItemReference>& reference, Int32 a, Int32 b) override;
    Ptr<RelationItemList> left, right;
};

class UnitRelationDefinitionObject final : public DefinitionObject<UnitRelationDefinition> {
public:
    using DefinitionObject::DefinitionObject;
    Ptr<RelationItemList> Dependents() override;
    void Dependents(const Ptr<RelationItemList>& list) override;
    void UnitVariable(const Ptr<ItemReference>& reference) override;
    void Init(const Ptr<ItemReference>& reference, Int32 a, Int32 b) override;
    Ptr<RelationItemList> dependents;
    OptionalRef unitVariable;
};

class MethodDefinitionObject final : public DefinitionObject<MethodDefinition> {
public:
    explicit MethodDefinitionObject(std::shared_ptr<HostState> host);
    using DefinitionObject::Reference;
    Ptr<MethodClassFlags> Classes() override;
    void Label(const Text& text) override;
    void Help(const Text& text) override;
    HostBool Valid() override;
    void Reference(const Ptr<ItemReference>& reference) override;
    std::optional<Text> label, help;
    Ptr<MethodClassFlags> classes;
    HostBool valid = platform::True;
};

class DataBufferObject final : public HostObject<DataBuffer> {
public:
    using HostObject::HostObject;
    void Size(Int32 size) override;
    QBXHartComps::Byte Byte(Int32 index) override;
    std::vector<QBXHartComps::Byte> bytes;
};

class GenericCollectionObject final : public HostObject<GenericCollection> {
public:
    using HostObject::HostObject;
    Int32 Count() override;
};

// The concrete object behind an interface pointer of the in-memory host (null for another host's).
template <class Concrete, class I>
Concrete* state(const Ptr<I>& p) {
    return p ? dynamic_cast<Concrete*>(p.get()) : nullptr;
}

}  // namespace QBXHartComps::memory
