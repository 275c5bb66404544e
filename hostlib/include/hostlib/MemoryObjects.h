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

// What a getter returns of the state it keeps: a value never set reads as the type's default.
template <class T>
const T& kept(const T& field) {
    return field;
}
template <class T>
T kept(const std::optional<T>& field) {
    return field.value_or(T());
}

// The members without behaviour of their own, expanded from their interface's list
// (QBX_MEMBERS_<Interface> in QBXHartComps.h): the call is recorded as "Interface.Member" (a
// setter's with its argument), then a setter keeps its argument in `field`, a getter returns what
// `field` keeps. The members with behaviour of their own (OWN in the list: lists, indexed flags,
// bounds, the host's drops) are declared by hand in each class and written out in Objects.cpp.
#define QBX_HOST_SETTER(Interface, Member, Parameter, field) \
    void Member(Parameter argument) override {               \
        call(#Interface "." #Member, {recorded(argument)});  \
        field = argument;                                    \
    }
#define QBX_HOST_GETTER(Interface, Member, Result, field) \
    Result Member() override {                            \
        call(#Interface "." #Member);                     \
        return kept(field);                               \
    }
#define QBX_HOST_OWN(Result, Member, Parameters)
#define QBX_HOST_MEMBERS(Interface) QBX_MEMBERS_##Interface(QBX_HOST_GETTER, QBX_HOST_SETTER, QBX_HOST_OWN)

// A reference that may never have been set (nullopt) or set to Nothing (empty Ptr).
using OptionalRef = std::optional<Ptr<ItemReference>>;

class ItemReferenceObject final : public HostObject<ItemReference> {
public:
    using HostObject::HostObject;
    QBX_HOST_MEMBERS(ItemReference)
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
    QBX_HOST_MEMBERS(EnumValue)
    std::optional<Int32> value;
    std::optional<Text> description, help;
};

class OutputClassObject final : public HostObject<OutputClass> {
public:
    using HostObject::HostObject;
    void Flag(Int32 index, HostBool value) override;
    QBX_HOST_MEMBERS(OutputClass)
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
    QBX_HOST_MEMBERS(StatusClass)
    void Flag(Int32 index, HostBool value) override;
    Ptr<OutputClassList> outputClasses;
    std::map<Int32, bool> flags;
};

class BitEnumValueObject final : public HostObject<BitEnumValue> {
public:
    using HostObject::HostObject;
    QBX_HOST_MEMBERS(BitEnumValue)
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
    QBX_HOST_MEMBERS(TypeDescriptor)
    void MinValue(Int32 index, const Variant& value) override;
    void MaxValue(Int32 index, const Variant& value) override;
    Ptr<QBXHartComps::EnumValue> EnumValue(Int32 value) override;
    void EnumValue(Int32 value, const Ptr<QBXHartComps::EnumValue>& entry) override;
    void BitEnumValue(Int32 value, const Ptr<QBXHartComps::BitEnumValue>& entry) override;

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
    QBX_HOST_MEMBERS(VariableDefinition)
    void SetActions(const Ptr<ReferenceList>& actions, Int32 actionKind, Int32 option) override;
    void Handling(Int32 index, HostBool value) override;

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
    QBX_HOST_MEMBERS(DataItem)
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
    QBX_HOST_MEMBERS(Transaction)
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
    QBX_HOST_MEMBERS(ResponseCode)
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
    QBX_HOST_MEMBERS(CommandDefinition)
    void Init(const Ptr<ItemReference>& reference, Int32 a, Int32 b) override;
    // The entry of response code `value` in the command's list; nullptr when it has none.
    ResponseCodeObject* responseCode(Int32 value) const;
    std::optional<Int32> number, operation;
    Ptr<TransactionList> transactions;
    Ptr<ResponseCodeList> responseCodes;
};

class MenuItemObject final : public HostObject<MenuItem> {
public:
    using HostObject::HostObject;
    QBX_HOST_MEMBERS(MenuItem)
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
    QBX_HOST_MEMBERS(MenuDefinition)
    Ptr<MenuItemList> items;
    std::optional<Text> label;
};

class CollectionEntryObject final : public HostObject<CollectionEntry> {
public:
    using HostObject::HostObject;
    QBX_HOST_MEMBERS(CollectionEntry)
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
    QBX_HOST_MEMBERS(CollectionDefinition)
    void Members(const Ptr<CollectionEntryList>& list) override;
    Ptr<CollectionEntryList> members;
    std::optional<Text> label;
};

class ArrayEntryObject final : public HostObject<ArrayEntry> {
public:
    using HostObject::HostObject;
    QBX_HOST_MEMBERS(ArrayEntry)
    Int16 index = 0;
    std::optional<Text> description, help;
    OptionalRef reference;
};

class ArrayEntryListObject final : public HostObject<ArrayEntryList> {
public:
    using HostObject::HostObject;
    void Add(const Ptr<ArrayEntry>& entry, Int32 a, Int32 b) override;
    QBX_HOST_MEMBERS(ArrayEntryList)
    std::vector<Ptr<ArrayEntry>> items;
    Text owner;  // the array it was set on, for the host's drops
};

class ArrayDefinitionObject final : public DefinitionObject<ArrayDefinition> {
public:
    using DefinitionObject::DefinitionObject;
    using DefinitionObject::Reference;
    QBX_HOST_MEMBERS(ArrayDefinition)
    void Elements(const Ptr<ArrayEntryList>& list) override;
    std::optional<Text> label;
    Ptr<ArrayEntryList> elements;
};

class RefreshRelationDefinitionObject final : public DefinitionObject<RefreshRelationDefinition> {
public:
    using DefinitionObject::DefinitionObject;
    QBX_HOST_MEMBERS(RefreshRelationDefinition)
    void Init(const Ptr<ItemReference>& reference, Int32 a, Int32 b) override;
    Ptr<RelationItemList> left, right;
};

class UnitRelationDefinitionObject final : public DefinitionObject<UnitRelationDefinition> {
public:
    using DefinitionObject::DefinitionObject;
    QBX_HOST_MEMBERS(UnitRelationDefinition)
    void Init(const Ptr<ItemReference>& reference, Int32 a, Int32 b) override;
    Ptr<RelationItemList> dependents;
    OptionalRef unitVariable;
};

class MethodDefinitionObject final : public DefinitionObject<MethodDefinition> {
public:
    explicit MethodDefinitionObject(std::shared_ptr<HostState> host);
    using DefinitionObject::Reference;
    QBX_HOST_MEMBERS(MethodDefinition)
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
