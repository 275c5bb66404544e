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

// An argument as recorded: a reference as above, another host object as itself, a value as it is.
inline Variant recorded(const Ptr<ItemReference>& ref) { return recordedRef(ref); }
template <class I>
Variant recorded(const Ptr<I>& object) {
    return Variant(Ptr<IUnknown>(static_cast<IUnknown*>(object.get())));
}
template <class T>
Variant recorded(const T& value) {
    return Variant(value);
}

// The members without behaviour of their own, each described once by its interface, name, type
// and the state it keeps: the call is recorded as "Interface.Member" (a setter's with its
// argument), then a setter keeps its argument in `field`, a getter returns `kept`. The members
// that do more (lists, indexed flags, bounds, the host's drops) are written out in Objects.cpp.
#define QBX_HOST_SETTER(Interface, Member, Parameter, field) \
    void Member(Parameter argument) override {               \
        call(#Interface "." #Member, {recorded(argument)});  \
        field = argument;                                    \
    }
#define QBX_HOST_GETTER(Interface, Member, Result, kept) \
    Result Member() override {                           \
        call(#Interface "." #Member);                    \
        return kept;                                     \
    }

// A reference that may never have been set (nullopt) or set to Nothing (empty Ptr).
using OptionalRef = std::optional<Ptr<ItemReference>>;

class ItemReferenceObject final : public HostObject<ItemReference> {
public:
    using HostObject::HostObject;
    QBX_HOST_GETTER(ItemReference, Name, Text, name)
    QBX_HOST_GETTER(ItemReference, Kind, Int32, kind)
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
    QBX_HOST_SETTER(EnumValue, Value, Int32, value)
    QBX_HOST_GETTER(EnumValue, Description, Text, description.value_or(Text()))
    QBX_HOST_SETTER(EnumValue, Description, const Text&, description)
    QBX_HOST_SETTER(EnumValue, Help, const Text&, help)
    std::optional<Int32> value;
    std::optional<Text> description, help;
};

class OutputClassObject final : public HostObject<OutputClass> {
public:
    using HostObject::HostObject;
    void Flag(Int32 index, HostBool value) override;
    QBX_HOST_SETTER(OutputClass, Output, Int32, output)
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
    QBX_HOST_GETTER(StatusClass, OutputClasses, Ptr<OutputClassList>, outputClasses)
    QBX_HOST_SETTER(StatusClass, OutputClasses, const Ptr<OutputClassList>&, outputClasses)
    void Flag(Int32 index, HostBool value) override;
    Ptr<OutputClassList> outputClasses;
    std::map<Int32, bool> flags;
};

class BitEnumValueObject final : public HostObject<BitEnumValue> {
public:
    using HostObject::HostObject;
    QBX_HOST_SETTER(BitEnumValue, Value, Int32, value)
    QBX_HOST_SETTER(BitEnumValue, Description, const Text&, description)
    QBX_HOST_SETTER(BitEnumValue, Help, const Text&, help)
    QBX_HOST_SETTER(BitEnumValue, Classes, const Ptr<VariableClassFlags>&, classes)
    QBX_HOST_GETTER(BitEnumValue, StatusClasses, Ptr<StatusClass>, statusClasses.value_or(nullptr))
    QBX_HOST_SETTER(BitEnumValue, StatusClasses, const Ptr<StatusClass>&, statusClasses)
    QBX_HOST_SETTER(BitEnumValue, Action, const Ptr<ItemReference>&, action)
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
    QBX_HOST_SETTER(TypeDescriptor, Kind, Int32, kind)
    QBX_HOST_SETTER(TypeDescriptor, Size, Int16, size)
    QBX_HOST_SETTER(TypeDescriptor, ArithmeticOption, Int16, arithmeticOption)
    void MinValue(Int32 index, const Variant& value) override;
    void MaxValue(Int32 index, const Variant& value) override;
    QBX_HOST_SETTER(TypeDescriptor, ScalingFactor, const Variant&, scalingFactor)
    QBX_HOST_SETTER(TypeDescriptor, DisplayFormat, const Text&, displayFormat)
    QBX_HOST_SETTER(TypeDescriptor, EditFormat, const Text&, editFormat)
    QBX_HOST_SETTER(TypeDescriptor, MaxEnumValue, Int32, maxEnumValue)
    QBX_HOST_SETTER(TypeDescriptor, MaxBitValue, Int32, maxBitValue)
    Ptr<QBXHartComps::EnumValue> EnumValue(Int32 value) override;
    void EnumValue(Int32 value, const Ptr<QBXHartComps::EnumValue>& entry) override;
    void BitEnumValue(Int32 value, const Ptr<QBXHartComps::BitEnumValue>& entry) override;
    QBX_HOST_GETTER(TypeDescriptor, IndexedArray, Ptr<ArrayDefinition>, indexedArray)
    QBX_HOST_SETTER(TypeDescriptor, IndexedArray, const Ptr<ArrayDefinition>&, indexedArray)
    QBX_HOST_GETTER(TypeDescriptor, IndexValues, Ptr<IndexValueList>, indexValues)
    QBX_HOST_SETTER(TypeDescriptor, IndexValues, const Ptr<IndexValueList>&, indexValues)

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

// Common part of registered definitions: they are their own ItemView. Its Reference() is
// ItemView's getter; the definitions that also have a Reference setter implement it in their own
// class and bring the getter back with `using`: the hiding that clang reports here is intended.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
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
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

class VariableDefinitionObject final : public DefinitionObject<VariableDefinition> {
public:
    explicit VariableDefinitionObject(std::shared_ptr<HostState> host);
    using DefinitionObject::Reference;
    QBX_HOST_GETTER(VariableDefinition, Classes, Ptr<VariableClassFlags>, classes)
    QBX_HOST_SETTER(VariableDefinition, ConstantUnit, const Text&, constantUnit)
    QBX_HOST_SETTER(VariableDefinition, Help, const Text&, help)
    QBX_HOST_SETTER(VariableDefinition, Label, const Text&, label)
    void SetActions(const Ptr<ReferenceList>& actions, Int32 actionKind, Int32 option) override;
    QBX_HOST_GETTER(VariableDefinition, Type, Ptr<TypeDescriptor>, type)
    QBX_HOST_SETTER(VariableDefinition, Type, const Ptr<TypeDescriptor>&, type)
    QBX_HOST_GETTER(VariableDefinition, Valid, HostBool, valid)
    QBX_HOST_SETTER(VariableDefinition, Valid, HostBool, valid)
    void Handling(Int32 index, HostBool value) override;
    QBX_HOST_SETTER(VariableDefinition, Reference, const Ptr<ItemReference>&, reference)
    QBX_HOST_GETTER(VariableDefinition, Value, Variant, value)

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
    QBX_HOST_SETTER(DataItem, Mask, Int32, mask)
    QBX_HOST_SETTER(DataItem, Index, HostBool, index)
    QBX_HOST_SETTER(DataItem, Info, HostBool, info)
    QBX_HOST_SETTER(DataItem, Init, Int32, init)
    QBX_HOST_SETTER(DataItem, Value, const Variant&, value)
    QBX_HOST_SETTER(DataItem, Reference, const Ptr<ItemReference>&, reference)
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
    QBX_HOST_SETTER(Transaction, Number, Int32, number)
    QBX_HOST_GETTER(Transaction, Request, Ptr<DataItemList>, request)
    QBX_HOST_SETTER(Transaction, Request, const Ptr<DataItemList>&, request)
    QBX_HOST_GETTER(Transaction, Reply, Ptr<DataItemList>, reply)
    QBX_HOST_SETTER(Transaction, Reply, const Ptr<DataItemList>&, reply)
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
    QBX_HOST_SETTER(ResponseCode, Value, Int32, value)
    QBX_HOST_SETTER(ResponseCode, Description, const Text&, description)
    QBX_HOST_SETTER(ResponseCode, Help, const Text&, help)
    QBX_HOST_SETTER(ResponseCode, Type, Int32, type)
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
    QBX_HOST_SETTER(CommandDefinition, Number, Int32, number)
    QBX_HOST_GETTER(CommandDefinition, Transactions, Ptr<TransactionList>, transactions)
    QBX_HOST_GETTER(CommandDefinition, ResponseCodes, Ptr<ResponseCodeList>, responseCodes)
    QBX_HOST_SETTER(CommandDefinition, ResponseCodes, const Ptr<ResponseCodeList>&, responseCodes)
    void Init(const Ptr<ItemReference>& reference, Int32 a, Int32 b) override;
    QBX_HOST_SETTER(CommandDefinition, Operation, Int32, operation)
    // The entry of response code `value` in the command's list; nullptr when it has none.
    ResponseCodeObject* responseCode(Int32 value) const;
    std::optional<Int32> number, operation;
    Ptr<TransactionList> transactions;
    Ptr<ResponseCodeList> responseCodes;
};

class MenuItemObject final : public HostObject<MenuItem> {
public:
    using HostObject::HostObject;
    QBX_HOST_SETTER(MenuItem, Reference, const Ptr<ItemReference>&, reference)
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
    QBX_HOST_GETTER(MenuDefinition, Items, Ptr<MenuItemList>, items)
    QBX_HOST_SETTER(MenuDefinition, Items, const Ptr<MenuItemList>&, items)
    QBX_HOST_SETTER(MenuDefinition, Label, const Text&, label)
    QBX_HOST_SETTER(MenuDefinition, Reference, const Ptr<ItemReference>&, reference)
    Ptr<MenuItemList> items;
    std::optional<Text> label;
};

class CollectionEntryObject final : public HostObject<CollectionEntry> {
public:
    using HostObject::HostObject;
    QBX_HOST_SETTER(CollectionEntry, Name, const Text&, name)
    QBX_HOST_SETTER(CollectionEntry, Description, const Text&, description)
    QBX_HOST_SETTER(CollectionEntry, Help, const Text&, help)
    QBX_HOST_SETTER(CollectionEntry, Reference, const Ptr<ItemReference>&, reference)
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
    QBX_HOST_GETTER(CollectionDefinition, Members, Ptr<CollectionEntryList>, members)
    void Members(const Ptr<CollectionEntryList>& list) override;
    QBX_HOST_SETTER(CollectionDefinition, Label, const Text&, label)
    QBX_HOST_SETTER(CollectionDefinition, Reference, const Ptr<ItemReference>&, reference)
    Ptr<CollectionEntryList> members;
    std::optional<Text> label;
};

class ArrayEntryObject final : public HostObject<ArrayEntry> {
public:
    using HostObject::HostObject;
    QBX_HOST_GETTER(ArrayEntry, Index, Int16, index)
    QBX_HOST_SETTER(ArrayEntry, Index, Int16, index)
    QBX_HOST_SETTER(ArrayEntry, Description, const Text&, description)
    QBX_HOST_SETTER(ArrayEntry, Help, const Text&, help)
    QBX_HOST_SETTER(ArrayEntry, Reference, const Ptr<ItemReference>&, reference)
    Int16 index = 0;
    std::optional<Text> description, help;
    OptionalRef reference;
};

class ArrayEntryListObject final : public HostObject<ArrayEntryList> {
public:
    using HostObject::HostObject;
    void Add(const Ptr<ArrayEntry>& entry, Int32 a, Int32 b) override;
    QBX_HOST_GETTER(ArrayEntryList, Enumerate, std::vector<Ptr<ArrayEntry>>, items)
    std::vector<Ptr<ArrayEntry>> items;
    Text owner;  // the array it was set on, for the host's drops
};

class ArrayDefinitionObject final : public DefinitionObject<ArrayDefinition> {
public:
    using DefinitionObject::DefinitionObject;
    using DefinitionObject::Reference;
    QBX_HOST_SETTER(ArrayDefinition, Label, const Text&, label)
    QBX_HOST_GETTER(ArrayDefinition, Elements, Ptr<ArrayEntryList>, elements)
    void Elements(const Ptr<ArrayEntryList>& list) override;
    QBX_HOST_SETTER(ArrayDefinition, Reference, const Ptr<ItemReference>&, reference)
    std::optional<Text> label;
    Ptr<ArrayEntryList> elements;
};

class RefreshRelationDefinitionObject final : public DefinitionObject<RefreshRelationDefinition> {
public:
    using DefinitionObject::DefinitionObject;
    QBX_HOST_GETTER(RefreshRelationDefinition, LeftItems, Ptr<RelationItemList>, left)
    QBX_HOST_SETTER(RefreshRelationDefinition, LeftItems, const Ptr<RelationItemList>&, left)
    QBX_HOST_GETTER(RefreshRelationDefinition, RightItems, Ptr<RelationItemList>, right)
    QBX_HOST_SETTER(RefreshRelationDefinition, RightItems, const Ptr<RelationItemList>&, right)
    void Init(const Ptr<ItemReference>& reference, Int32 a, Int32 b) override;
    Ptr<RelationItemList> left, right;
};

class UnitRelationDefinitionObject final : public DefinitionObject<UnitRelationDefinition> {
public:
    using DefinitionObject::DefinitionObject;
    QBX_HOST_GETTER(UnitRelationDefinition, Dependents, Ptr<RelationItemList>, dependents)
    QBX_HOST_SETTER(UnitRelationDefinition, Dependents, const Ptr<RelationItemList>&, dependents)
    QBX_HOST_SETTER(UnitRelationDefinition, UnitVariable, const Ptr<ItemReference>&, unitVariable)
    void Init(const Ptr<ItemReference>& reference, Int32 a, Int32 b) override;
    Ptr<RelationItemList> dependents;
    OptionalRef unitVariable;
};

class MethodDefinitionObject final : public DefinitionObject<MethodDefinition> {
public:
    explicit MethodDefinitionObject(std::shared_ptr<HostState> host);
    using DefinitionObject::Reference;
    QBX_HOST_GETTER(MethodDefinition, Classes, Ptr<MethodClassFlags>, classes)
    QBX_HOST_SETTER(MethodDefinition, Label, const Text&, label)
    QBX_HOST_SETTER(MethodDefinition, Help, const Text&, help)
    QBX_HOST_GETTER(MethodDefinition, Valid, HostBool, valid)
    QBX_HOST_SETTER(MethodDefinition, Reference, const Ptr<ItemReference>&, reference)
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
