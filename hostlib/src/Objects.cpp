// The members of the in-memory host's objects that do more than record the call and keep what was
// passed (those follow from their interface's list in QBXHartComps.h).
#include <algorithm>

#include "hostlib/MemoryHost.h"

namespace QBXHartComps::memory {

Variant recordedRef(const Ptr<ItemReference>& ref) {
    // A reference that resolves is recorded by name; any other pointer is recorded as the raw
    // interface inside the Variant.
    if (auto* r = state<ItemReferenceObject>(ref)) return Variant(r->name);
    return Variant(Ptr<IUnknown>(ref.get()));
}

// ---------------------------------------------------------------- references and lists

void ItemReferenceObject::Init(const Text& n, Int32 k) {
    call("ItemReference.Init", {n, k});
    name = n;
    kind = k;
}

void ReferenceListObject::Add(const Ptr<ItemReference>& reference) {
    call("ReferenceList.Add", {recorded(reference)});
    items.push_back(reference);
}

void RelationItemListObject::Add(const Ptr<ItemReference>& reference) {
    call("RelationItemList.Add", {recorded(reference)});
    items.push_back(reference);
}

void ClassFlagsObject::Flag(Int32 index, HostBool value) {
    // One class serves both method and variable flags, so the recorded member name is chosen by
    // owner, which only MethodDefinitionObject sets. A repeated index overwrites the earlier
    // value.
    call(owner == std::string_view("MethodClassFlags") ? "MethodClassFlags.Flag" : "VariableClassFlags.Flag",
         {index, value});
    flags[index] = static_cast<bool>(value);
}

// ---------------------------------------------------------------- enumerations


void OutputClassObject::Flag(Int32 index, HostBool v) {
    call("OutputClass.Flag", {index, v});
    // The call is recorded before the range check, so a rejected index still appears in the call
    // log. Only indices 0 and 1 are valid.
    if (index < 0 || index > 1) throw platform::Error(platform::E_INVALIDARG, "OutputClass flag index out of range");
    flags[static_cast<std::size_t>(index)] = static_cast<bool>(v);
}

void OutputClassListObject::Add(const Ptr<OutputClass>& c) {
    call("OutputClassList.Add", {recorded(c)});
    items.push_back(c);
}

void StatusClassObject::Flag(Int32 index, HostBool v) {
    call("StatusClass.Flag", {index, v});
    // Unlike OutputClass, any index is accepted and stored.
    flags[index] = static_cast<bool>(v);
}


void IndexValueListObject::Add(const Variant& v) {
    call("IndexValueList.Add", {v});
    values.push_back(v);
}

// ---------------------------------------------------------------- type descriptor

void TypeDescriptorObject::MinValue(Int32 index, const Variant& v) {
    call("TypeDescriptor.MinValue", {index, v});
    // Values are kept per index, but the export reads only index 0.
    minValues[index] = v;
}
void TypeDescriptorObject::MaxValue(Int32 index, const Variant& v) {
    call("TypeDescriptor.MaxValue", {index, v});
    maxValues[index] = v;
}

namespace {
template <class Entry>
void storeEntry(std::vector<std::pair<Int32, Ptr<Entry>>>& entries, Int32 value, const Ptr<Entry>& entry) {
    // A value already present is replaced in place and keeps its position; a new one is appended
    // at the end. For example, storing (1,c) into [(1,a),(3,b)] gives [(1,c),(3,b)], and storing
    // (2,d) then gives [(1,c),(3,b),(2,d)], which is not sorted.
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == value; });
    if (it != entries.end())
        it->second = entry;
    else
        entries.emplace_back(value, entry);
}
}  // namespace

Ptr<QBXHartComps::EnumValue> TypeDescriptorObject::EnumValue(Int32 v) {
    call("TypeDescriptor.EnumValue", {v});
    // Returns the entry stored under v and throws E_INVALIDARG when there is none.
    for (const auto& [value, entry] : enumValues)
        if (value == v) return entry;
    throw platform::Error(platform::E_INVALIDARG, "no enumeration entry " + std::to_string(v));
}
void TypeDescriptorObject::EnumValue(Int32 v, const Ptr<QBXHartComps::EnumValue>& entry) {
    call("TypeDescriptor.EnumValue", {v, recorded(entry)});
    storeEntry(enumValues, v, entry);
}
void TypeDescriptorObject::BitEnumValue(Int32 v, const Ptr<QBXHartComps::BitEnumValue>& entry) {
    call("TypeDescriptor.BitEnumValue", {v, recorded(entry)});
    storeEntry(bitEnumValues, v, entry);
}

// ---------------------------------------------------------------- definitions as item views

namespace {
// The primary template has no definition; only the eight specializations below exist, so AsItem
// works only for those definition kinds.
template <class D> constexpr const char* asItemMember();
template <> constexpr const char* asItemMember<VariableDefinition>() { return "VariableDefinition.AsItem"; }
template <> constexpr const char* asItemMember<CommandDefinition>() { return "CommandDefinition.AsItem"; }
template <> constexpr const char* asItemMember<MenuDefinition>() { return "MenuDefinition.AsItem"; }
template <> constexpr const char* asItemMember<CollectionDefinition>() { return "CollectionDefinition.AsItem"; }
template <> constexpr const char* asItemMember<ArrayDefinition>() { return "ArrayDefinition.AsItem"; }
template <> constexpr const char* asItemMember<RefreshRelationDefinition>() {
    return "RefreshRelationDefinition.AsItem";
}
template <> constexpr const char* asItemMember<UnitRelationDefinition>() { return "UnitRelationDefinition.AsItem"; }
template <> constexpr const char* asItemMember<MethodDefinition>() { return "MethodDefinition.AsItem"; }
}  // namespace

template <class D>
Ptr<ItemReference> DefinitionObject<D>::Reference() {
    // `this->` is needed because call is a member of a dependent base.
    this->call("ItemView.Reference");
    return reference;
}
template <class D>
Ptr<VariableDefinition> DefinitionObject<D>::AsVariable() {
    this->call("ItemView.AsVariable");
    // Wraps this object as an ItemView and returns whatever tryAs gives for the requested
    // interface.
    return Ptr<ItemView>(this).template tryAs<VariableDefinition>();
}
template <class D>
Ptr<MethodDefinition> DefinitionObject<D>::AsMethod() {
    this->call("ItemView.AsMethod");
    return Ptr<ItemView>(this).template tryAs<MethodDefinition>();
}
template <class D>
Ptr<ArrayDefinition> DefinitionObject<D>::AsArray() {
    this->call("ItemView.AsArray");
    return Ptr<ItemView>(this).template tryAs<ArrayDefinition>();
}
template <class D>
Ptr<CollectionDefinition> DefinitionObject<D>::AsCollection() {
    this->call("ItemView.AsCollection");
    return Ptr<ItemView>(this).template tryAs<CollectionDefinition>();
}
template <class D>
Ptr<ItemView> DefinitionObject<D>::AsItem() {
    // The recorded member name depends on which definition kind D is.
    this->call(asItemMember<D>());
    return Ptr<ItemView>(this);
}

// ---------------------------------------------------------------- variables

VariableDefinitionObject::VariableDefinitionObject(std::shared_ptr<HostState> h) : DefinitionObject(std::move(h)) {
    // The flags and the type descriptor are created up front, so they exist before any setter
    // runs. The flags' owner is not set here, so Flag records the name "VariableClassFlags.Flag".
    classes = make<VariableClassFlags, ClassFlagsObject>(shared());
    type = make<TypeDescriptor, TypeDescriptorObject>(shared());
}

void VariableDefinitionObject::SetActions(const Ptr<ReferenceList>& l, Int32 kind, Int32 option) {
    call("VariableDefinition.SetActions", {recorded(l), kind, option});
    // Replaces any earlier actions as a whole.
    actions = Actions{l, kind, option};
}
void VariableDefinitionObject::Handling(Int32 index, HostBool v) {
    call("VariableDefinition.Handling", {index, v});
    // The check comes after recording, as in OutputClass. The first valid call creates the pair
    // with both slots false; for example, a first Handling(1, True) gives {false,true}.
    if (index < 0 || index > 1) throw platform::Error(platform::E_INVALIDARG, "handling index out of range");
    if (!handling) handling = std::array<bool, 2>{};
    (*handling)[static_cast<std::size_t>(index)] = static_cast<bool>(v);
}

// ---------------------------------------------------------------- commands


void DataItemListObject::Add(const Ptr<DataItem>& item, Int32 before, Int32 after) {
    call("DataItemList.Add", {recorded(item), before, after});
    // A nonzero `before` puts the item at the front, otherwise it is appended; `after` is only
    // recorded. For example, Add(a,0,0) then Add(b,1,0) gives [b,a].
    if (before != 0)
        items.insert(items.begin(), item);
    else
        items.push_back(item);
}


void TransactionListObject::Add(const Ptr<Transaction>& t) {
    call("TransactionList.Add", {recorded(t)});
    items.push_back(t);
}


void ResponseCodeListObject::Add(const Ptr<ResponseCode>& c) {
    call("ResponseCodeList.Add", {recorded(c)});
    items.push_back(c);
}

CommandDefinitionObject::CommandDefinitionObject(std::shared_ptr<HostState> h) : DefinitionObject(std::move(h)) {
    // The transaction list is created up front; the response code list is not.
    transactions = make<TransactionList, TransactionListObject>(shared());
}
void CommandDefinitionObject::Init(const Ptr<ItemReference>& r, Int32 a, Int32 b) {
    call("CommandDefinition.Init", {recorded(r), a, b});
    // Only the reference is kept; the two integers are only recorded.
    reference = r;
}

ResponseCodeObject* CommandDefinitionObject::responseCode(Int32 value) const {
    auto* list = state<ResponseCodeListObject>(responseCodes);
    // Returns the first code whose value matches, or null; a list that does not resolve matches
    // nothing.
    for (const auto& item : list ? list->items : std::vector<Ptr<ResponseCode>>{}) {
        auto* code = state<ResponseCodeObject>(item);
        if (code && code->value == value) return code;
    }
    return nullptr;
}

// ---------------------------------------------------------------- menus

void MenuItemObject::Qualifier(Int32 code, HostBool v) {
    call("MenuItem.Qualifier", {code, v});
    qualifiers[code] = static_cast<bool>(v);
}
void MenuItemListObject::Add(const Ptr<MenuItem>& item, Int32 a, Int32 b) {
    call("MenuItemList.Add", {recorded(item), a, b});
    // An entry that a collection member produced records that member.
    auto* entry = state<MenuItemObject>(item);
    // memberAnswer is set by Kernel.CollectionMember to the pair (collection.member, item name).
    // For example, after a lookup of member m in collection c gives item x, an entry referring to
    // x gets member "c.m".
    auto& answer = host().memberAnswer;
    auto* reference = entry && entry->reference && *entry->reference ? state<ItemReferenceObject>(*entry->reference) : nullptr;
    if (answer && reference && reference->name == answer->second) entry->member = answer->first;
    // The answer is cleared on every Add, so it applies only to the very next one.
    answer.reset();
    items.push_back(item);
}

// ---------------------------------------------------------------- collections

void CollectionEntryListObject::Add(const Ptr<CollectionEntry>& e) {
    call("CollectionEntryList.Add", {recorded(e)});
    auto* entry = state<CollectionEntryObject>(e);
    // The call is still recorded when the entry is dropped. owner is set only when
    // CollectionDefinition.Members receives the list, so entries added earlier are checked against
    // whatever owner the list had then.
    if (entry && entry->name && host().droppedMembers.count({owner, *entry->name})) return;
    items.push_back(e);
}
void CollectionDefinitionObject::Members(const Ptr<CollectionEntryList>& l) {
    call("CollectionDefinition.Members", {recorded(l)});
    if (auto* list = state<CollectionEntryListObject>(l); list && reference)
        list->owner = state<ItemReferenceObject>(reference)->name;
    members = l;
}

// ---------------------------------------------------------------- arrays

void ArrayEntryListObject::Add(const Ptr<ArrayEntry>& e, Int32 a, Int32 b) {
    call("ArrayEntryList.Add", {recorded(e), a, b});
    auto* entry = state<ArrayEntryObject>(e);
    // The same drop rule as for collection members, keyed by the owner and the element index.
    if (entry && host().droppedElements.count({owner, entry->index})) return;
    items.push_back(e);
}
void ArrayDefinitionObject::Elements(const Ptr<ArrayEntryList>& l) {
    call("ArrayDefinition.Elements", {recorded(l)});
    if (auto* list = state<ArrayEntryListObject>(l); list && reference)
        list->owner = state<ItemReferenceObject>(reference)->name;
    elements = l;
}

// ---------------------------------------------------------------- relations

void RefreshRelationDefinitionObject::Init(const Ptr<ItemReference>& r, Int32 a, Int32 b) {
    call("RefreshRelationDefinition.Init", {recorded(r), a, b});
    reference = r;
}

void UnitRelationDefinitionObject::Init(const Ptr<ItemReference>& r, Int32 a, Int32 b) {
    call("UnitRelationDefinition.Init", {recorded(r), a, b});
    reference = r;
}

// ---------------------------------------------------------------- methods

MethodDefinitionObject::MethodDefinitionObject(std::shared_ptr<HostState> h) : DefinitionObject(std::move(h)) {
    // Setting owner makes ClassFlagsObject::Flag record the name "MethodClassFlags.Flag".
    auto* flags = new ClassFlagsObject(shared());
    flags->owner = "MethodClassFlags";
    classes = Ptr<MethodClassFlags>(flags);
}

void DataBufferObject::Size(Int32 size) {
    call("DataBuffer.Size", {size});
    // Sizes from 0 to 65536 are accepted. Resizing zero-fills every byte, so earlier contents are
    // discarded.
    if (size < 0 || size > 65536) throw platform::Error(platform::E_INVALIDARG, "buffer size out of range");
    bytes.assign(static_cast<std::size_t>(size), 0);
}
QBXHartComps::Byte DataBufferObject::Byte(Int32 index) {
    call("DataBuffer.Byte", {index});
    if (index < 0 || static_cast<std::size_t>(index) >= bytes.size())
        throw platform::Error(platform::E_INVALIDARG, "buffer index out of range");
    return bytes[static_cast<std::size_t>(index)];
}

// Always reports 0, whatever has been added.
Int32 GenericCollectionObject::Count() {
    call("GenericCollection.Count");
    return 0;
}

// The member templates are defined only in this file, so each of the eight definition kinds is
// instantiated here.
template class DefinitionObject<VariableDefinition>;
template class DefinitionObject<CommandDefinition>;
template class DefinitionObject<MenuDefinition>;
template class DefinitionObject<CollectionDefinition>;
template class DefinitionObject<ArrayDefinition>;
template class DefinitionObject<RefreshRelationDefinition>;
template class DefinitionObject<UnitRelationDefinition>;
template class DefinitionObject<MethodDefinition>;

}  // namespace QBXHartComps::memory
