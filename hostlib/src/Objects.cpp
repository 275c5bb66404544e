// Members of the in-memory host's objects: record the call, then keep what was passed.
#include <algorithm>

#include "hostlib/MemoryHost.h"

namespace QBXHartComps::memory {

Variant recordedRef(const Ptr<ItemReference>& ref) {
    if (auto* r = state<ItemReferenceObject>(ref)) return Variant(r->name);
    return Variant(Ptr<IUnknown>(ref.get()));
}

namespace {
template <class I>
Variant obj(const Ptr<I>& p) {
    return Variant(Ptr<IUnknown>(static_cast<IUnknown*>(p.get())));
}
}  // namespace

// ---------------------------------------------------------------- references and lists

Text ItemReferenceObject::Name() {
    call("ItemReference.Name");
    return name;
}
Int32 ItemReferenceObject::Kind() {
    call("ItemReference.Kind");
    return kind;
}
void ItemReferenceObject::Init(const Text& n, Int32 k) {
    call("ItemReference.Init", {n, k});
    name = n;
    kind = k;
}

void ReferenceListObject::Add(const Ptr<ItemReference>& reference) {
    call("ReferenceList.Add", {recordedRef(reference)});
    items.push_back(reference);
}

void RelationItemListObject::Add(const Ptr<ItemReference>& reference) {
    call("RelationItemList.Add", {recordedRef(reference)});
    items.push_back(reference);
}

void ClassFlagsObject::Flag(Int32 index, HostBool value) {
    call(owner == std::string_view("MethodClassFlags") ? "MethodClassFlags.Flag" : "VariableClassFlags.Flag",
         {index, value});
    flags[index] = static_cast<bool>(value);
}

// ---------------------------------------------------------------- enumerations

void EnumValueObject::Value(Int32 v) {
    call("EnumValue.Value", {v});
    value = v;
}
Text EnumValueObject::Description() {
    call("EnumValue.Description");
    return description.value_or(Text());
}
void EnumValueObject::Description(const Text& t) {
    call("EnumValue.Description", {t});
    description = t;
}
void EnumValueObject::Help(const Text& t) {
    call("EnumValue.Help", {t});
    help = t;
}

void OutputClassObject::Flag(Int32 index, HostBool v) {
    call("OutputClass.Flag", {index, v});
    if (index < 0 || index > 1) throw platform::Error(platform::E_INVALIDARG, "OutputClass flag index out of range");
    flags[static_cast<std::size_t>(index)] = static_cast<bool>(v);
}
void OutputClassObject::Output(Int32 o) {
    call("OutputClass.Output", {o});
    output = o;
}

void OutputClassListObject::Add(const Ptr<OutputClass>& c) {
    call("OutputClassList.Add", {obj(c)});
    items.push_back(c);
}

Ptr<OutputClassList> StatusClassObject::OutputClasses() {
    call("StatusClass.OutputClasses");
    return outputClasses;
}
void StatusClassObject::OutputClasses(const Ptr<OutputClassList>& l) {
    call("StatusClass.OutputClasses", {obj(l)});
    outputClasses = l;
}
void StatusClassObject::Flag(Int32 index, HostBool v) {
    call("StatusClass.Flag", {index, v});
    flags[index] = static_cast<bool>(v);
}

void BitEnumValueObject::Value(Int32 v) {
    call("BitEnumValue.Value", {v});
    value = v;
}
void BitEnumValueObject::Description(const Text& t) {
    call("BitEnumValue.Description", {t});
    description = t;
}
void BitEnumValueObject::Help(const Text& t) {
    call("BitEnumValue.Help", {t});
    help = t;
}
void BitEnumValueObject::Classes(const Ptr<VariableClassFlags>& c) {
    call("BitEnumValue.Classes", {obj(c)});
    classes = c;
}
Ptr<StatusClass> BitEnumValueObject::StatusClasses() {
    call("BitEnumValue.StatusClasses");
    return statusClasses.value_or(nullptr);
}
void BitEnumValueObject::StatusClasses(const Ptr<StatusClass>& s) {
    call("BitEnumValue.StatusClasses", {obj(s)});
    statusClasses = s;
}
void BitEnumValueObject::Action(const Ptr<ItemReference>& a) {
    call("BitEnumValue.Action", {recordedRef(a)});
    action = a;
}

void IndexValueListObject::Add(const Variant& v) {
    call("IndexValueList.Add", {v});
    values.push_back(v);
}

// ---------------------------------------------------------------- type descriptor

void TypeDescriptorObject::Kind(Int32 k) {
    call("TypeDescriptor.Kind", {k});
    kind = k;
}
void TypeDescriptorObject::Size(Int16 s) {
    call("TypeDescriptor.Size", {s});
    size = s;
}
void TypeDescriptorObject::ArithmeticOption(Int16 o) {
    call("TypeDescriptor.ArithmeticOption", {o});
    arithmeticOption = o;
}
void TypeDescriptorObject::MinValue(Int32 index, const Variant& v) {
    call("TypeDescriptor.MinValue", {index, v});
    minValues[index] = v;
}
void TypeDescriptorObject::MaxValue(Int32 index, const Variant& v) {
    call("TypeDescriptor.MaxValue", {index, v});
    maxValues[index] = v;
}
void TypeDescriptorObject::ScalingFactor(const Variant& f) {
    call("TypeDescriptor.ScalingFactor", {f});
    scalingFactor = f;
}
void TypeDescriptorObject::DisplayFormat(const Text& f) {
    call("TypeDescriptor.DisplayFormat", {f});
    displayFormat = f;
}
void TypeDescriptorObject::EditFormat(const Text& f) {
    call("TypeDescriptor.EditFormat", {f});
    editFormat = f;
}
void TypeDescriptorObject::MaxEnumValue(Int32 v) {
    call("TypeDescriptor.MaxEnumValue", {v});
    maxEnumValue = v;
}
void TypeDescriptorObject::MaxBitValue(Int32 v) {
    call("TypeDescriptor.MaxBitValue", {v});
    maxBitValue = v;
}

namespace {
template <class Entry>
void storeEntry(std::vector<std::pair<Int32, Ptr<Entry>>>& entries, Int32 value, const Ptr<Entry>& entry) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == value; });
    if (it != entries.end())
        it->second = entry;
    else
        entries.emplace_back(value, entry);
}
}  // namespace

Ptr<QBXHartComps::EnumValue> TypeDescriptorObject::EnumValue(Int32 v) {
    call("TypeDescriptor.EnumValue", {v});
    for (const auto& [value, entry] : enumValues)
        if (value == v) return entry;
    throw platform::Error(platform::E_INVALIDARG, "no enumeration entry " + std::to_string(v));
}
void TypeDescriptorObject::EnumValue(Int32 v, const Ptr<QBXHartComps::EnumValue>& entry) {
    call("TypeDescriptor.EnumValue", {v, obj(entry)});
    storeEntry(enumValues, v, entry);
}
void TypeDescriptorObject::BitEnumValue(Int32 v, const Ptr<QBXHartComps::BitEnumValue>& entry) {
    call("TypeDescriptor.BitEnumValue", {v, obj(entry)});
    storeEntry(bitEnumValues, v, entry);
}
Ptr<ArrayDefinition> TypeDescriptorObject::IndexedArray() {
    call("TypeDescriptor.IndexedArray");
    return indexedArray;
}
void TypeDescriptorObject::IndexedArray(const Ptr<ArrayDefinition>& a) {
    call("TypeDescriptor.IndexedArray", {obj(a)});
    indexedArray = a;
}
Ptr<IndexValueList> TypeDescriptorObject::IndexValues() {
    call("TypeDescriptor.IndexValues");
    return indexValues;
}
void TypeDescriptorObject::IndexValues(const Ptr<IndexValueList>& l) {
    call("TypeDescriptor.IndexValues", {obj(l)});
    indexValues = l;
}

// ---------------------------------------------------------------- definitions as item views

namespace {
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
    this->call("ItemView.Reference");
    return reference;
}
template <class D>
Ptr<VariableDefinition> DefinitionObject<D>::AsVariable() {
    this->call("ItemView.AsVariable");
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
    this->call(asItemMember<D>());
    return Ptr<ItemView>(this);
}

// ---------------------------------------------------------------- variables

VariableDefinitionObject::VariableDefinitionObject(std::shared_ptr<HostState> h) : DefinitionObject(std::move(h)) {
    classes = make<VariableClassFlags, ClassFlagsObject>(shared());
    type = make<TypeDescriptor, TypeDescriptorObject>(shared());
}

Ptr<VariableClassFlags> VariableDefinitionObject::Classes() {
    call("VariableDefinition.Classes");
    return classes;
}
void VariableDefinitionObject::ConstantUnit(const Text& u) {
    call("VariableDefinition.ConstantUnit", {u});
    constantUnit = u;
}
void VariableDefinitionObject::Help(const Text& t) {
    call("VariableDefinition.Help", {t});
    help = t;
}
void VariableDefinitionObject::Label(const Text& t) {
    call("VariableDefinition.Label", {t});
    label = t;
}
void VariableDefinitionObject::SetActions(const Ptr<ReferenceList>& l, Int32 kind, Int32 option) {
    call("VariableDefinition.SetActions", {obj(l), kind, option});
    actions = Actions{l, kind, option};
}
Ptr<TypeDescriptor> VariableDefinitionObject::Type() {
    call("VariableDefinition.Type");
    return type;
}
void VariableDefinitionObject::Type(const Ptr<TypeDescriptor>& t) {
    call("VariableDefinition.Type", {obj(t)});
    type = t;
}
HostBool VariableDefinitionObject::Valid() {
    call("VariableDefinition.Valid");
    return valid;
}
void VariableDefinitionObject::Valid(HostBool v) {
    call("VariableDefinition.Valid", {v});
    valid = v;
}
void VariableDefinitionObject::Handling(Int32 index, HostBool v) {
    call("VariableDefinition.Handling", {index, v});
    if (index < 0 || index > 1) throw platform::Error(platform::E_INVALIDARG, "handling index out of range");
    if (!handling) handling = std::array<bool, 2>{};
    (*handling)[static_cast<std::size_t>(index)] = static_cast<bool>(v);
}
void VariableDefinitionObject::Reference(const Ptr<ItemReference>& r) {
    call("VariableDefinition.Reference", {recordedRef(r)});
    reference = r;
}
Variant VariableDefinitionObject::Value() {
    call("VariableDefinition.Value");
    return value;
}

// ---------------------------------------------------------------- commands

void DataItemObject::Mask(Int32 m) {
    call("DataItem.Mask", {m});
    mask = m;
}
void DataItemObject::Index(HostBool v) {
    call("DataItem.Index", {v});
    index = v;
}
void DataItemObject::Info(HostBool v) {
    call("DataItem.Info", {v});
    info = v;
}
void DataItemObject::Init(Int32 k) {
    call("DataItem.Init", {k});
    init = k;
}
void DataItemObject::Value(const Variant& v) {
    call("DataItem.Value", {v});
    value = v;
}
void DataItemObject::Reference(const Ptr<ItemReference>& r) {
    call("DataItem.Reference", {recordedRef(r)});
    reference = r;
}

void DataItemListObject::Add(const Ptr<DataItem>& item, Int32 before, Int32 after) {
    call("DataItemList.Add", {obj(item), before, after});
    if (before != 0)
        items.insert(items.begin(), item);
    else
        items.push_back(item);
}

void TransactionObject::Number(Int32 n) {
    call("Transaction.Number", {n});
    number = n;
}
Ptr<DataItemList> TransactionObject::Request() {
    call("Transaction.Request");
    return request;
}
void TransactionObject::Request(const Ptr<DataItemList>& l) {
    call("Transaction.Request", {obj(l)});
    request = l;
}
Ptr<DataItemList> TransactionObject::Reply() {
    call("Transaction.Reply");
    return reply;
}
void TransactionObject::Reply(const Ptr<DataItemList>& l) {
    call("Transaction.Reply", {obj(l)});
    reply = l;
}

void TransactionListObject::Add(const Ptr<Transaction>& t) {
    call("TransactionList.Add", {obj(t)});
    items.push_back(t);
}

void ResponseCodeObject::Value(Int32 v) {
    call("ResponseCode.Value", {v});
    value = v;
}
void ResponseCodeObject::Description(const Text& t) {
    call("ResponseCode.Description", {t});
    description = t;
}
void ResponseCodeObject::Help(const Text& t) {
    call("ResponseCode.Help", {t});
    help = t;
}
void ResponseCodeObject::Type(Int32 t) {
    call("ResponseCode.Type", {t});
    type = t;
}

void ResponseCodeListObject::Add(const Ptr<ResponseCode>& c) {
    call("ResponseCodeList.Add", {obj(c)});
    items.push_back(c);
}

CommandDefinitionObject::CommandDefinitionObject(std::shared_ptr<HostState> h) : DefinitionObject(std::move(h)) {
    transactions = make<TransactionList, TransactionListObject>(shared());
}
void CommandDefinitionObject::Number(Int32 n) {
    call("CommandDefinition.Number", {n});
    number = n;
}
Ptr<TransactionList> CommandDefinitionObject::Transactions() {
    call("CommandDefinition.Transactions");
    return transactions;
}
Ptr<ResponseCodeList> CommandDefinitionObject::ResponseCodes() {
    call("CommandDefinition.ResponseCodes");
    return responseCodes;
}
void CommandDefinitionObject::ResponseCodes(const Ptr<ResponseCodeList>& l) {
    call("CommandDefinition.ResponseCodes", {obj(l)});
    responseCodes = l;
}
void CommandDefinitionObject::Init(const Ptr<ItemReference>& r, Int32 a, Int32 b) {
    call("CommandDefinition.Init", {recordedRef(r), a, b});
    reference = r;
}
void CommandDefinitionObject::Operation(Int32 o) {
    call("CommandDefinition.Operation", {o});
    operation = o;
}

ResponseCodeObject* CommandDefinitionObject::responseCode(Int32 value) const {
    auto* list = state<ResponseCodeListObject>(responseCodes);
    for (const auto& item : list ? list->items : std::vector<Ptr<ResponseCode>>{}) {
        auto* code = state<ResponseCodeObject>(item);
        if (code && code->value == value) return code;
    }
    return nullptr;
}

// ---------------------------------------------------------------- menus

void MenuItemObject::Reference(const Ptr<ItemReference>& r) {
    call("MenuItem.Reference", {recordedRef(r)});
    reference = r;
}
void MenuItemObject::Qualifier(Int32 code, HostBool v) {
    call("MenuItem.Qualifier", {code, v});
    qualifiers[code] = static_cast<bool>(v);
}
void MenuItemListObject::Add(const Ptr<MenuItem>& item, Int32 a, Int32 b) {
    call("MenuItemList.Add", {obj(item), a, b});
    // An entry that a collection member produced records that member.
    auto* entry = state<MenuItemObject>(item);
    auto& answer = host().memberAnswer;
    auto* reference = entry && entry->reference && *entry->reference ? state<ItemReferenceObject>(*entry->reference) : nullptr;
    if (answer && reference && reference->name == answer->second) entry->member = answer->first;
    answer.reset();
    items.push_back(item);
}
Ptr<MenuItemList> MenuDefinitionObject::Items() {
    call("MenuDefinition.Items");
    return items;
}
void MenuDefinitionObject::Items(const Ptr<MenuItemList>& l) {
    call("MenuDefinition.Items", {obj(l)});
    items = l;
}
void MenuDefinitionObject::Label(const Text& t) {
    call("MenuDefinition.Label", {t});
    label = t;
}
void MenuDefinitionObject::Reference(const Ptr<ItemReference>& r) {
    call("MenuDefinition.Reference", {recordedRef(r)});
    reference = r;
}

// ---------------------------------------------------------------- collections

void CollectionEntryObject::Name(const Text& n) {
    call("CollectionEntry.Name", {n});
    name = n;
}
void CollectionEntryObject::Description(const Text& t) {
    call("CollectionEntry.Description", {t});
    description = t;
}
void CollectionEntryObject::Help(const Text& t) {
    call("CollectionEntry.Help", {t});
    help = t;
}
void CollectionEntryObject::Reference(const Ptr<ItemReference>& r) {
    call("CollectionEntry.Reference", {recordedRef(r)});
    reference = r;
}
void CollectionEntryListObject::Add(const Ptr<CollectionEntry>& e) {
    call("CollectionEntryList.Add", {obj(e)});
    auto* entry = state<CollectionEntryObject>(e);
    if (entry && entry->name && host().droppedMembers.count({owner, *entry->name})) return;
    items.push_back(e);
}
Ptr<CollectionEntryList> CollectionDefinitionObject::Members() {
    call("CollectionDefinition.Members");
    return members;
}
void CollectionDefinitionObject::Members(const Ptr<CollectionEntryList>& l) {
    call("CollectionDefinition.Members", {obj(l)});
    if (auto* list = state<CollectionEntryListObject>(l); list && reference)
        list->owner = state<ItemReferenceObject>(reference)->name;
    members = l;
}
void CollectionDefinitionObject::Label(const Text& t) {
    call("CollectionDefinition.Label", {t});
    label = t;
}
void CollectionDefinitionObject::Reference(const Ptr<ItemReference>& r) {
    call("CollectionDefinition.Reference", {recordedRef(r)});
    reference = r;
}

// ---------------------------------------------------------------- arrays

Int16 ArrayEntryObject::Index() {
    call("ArrayEntry.Index");
    return index;
}
void ArrayEntryObject::Index(Int16 i) {
    call("ArrayEntry.Index", {i});
    index = i;
}
void ArrayEntryObject::Description(const Text& t) {
    call("ArrayEntry.Description", {t});
    description = t;
}
void ArrayEntryObject::Help(const Text& t) {
    call("ArrayEntry.Help", {t});
    help = t;
}
void ArrayEntryObject::Reference(const Ptr<ItemReference>& r) {
    call("ArrayEntry.Reference", {recordedRef(r)});
    reference = r;
}
void ArrayEntryListObject::Add(const Ptr<ArrayEntry>& e, Int32 a, Int32 b) {
    call("ArrayEntryList.Add", {obj(e), a, b});
    auto* entry = state<ArrayEntryObject>(e);
    if (entry && host().droppedElements.count({owner, entry->index})) return;
    items.push_back(e);
}
std::vector<Ptr<ArrayEntry>> ArrayEntryListObject::Enumerate() {
    call("ArrayEntryList.Enumerate");
    return items;
}
void ArrayDefinitionObject::Label(const Text& t) {
    call("ArrayDefinition.Label", {t});
    label = t;
}
Ptr<ArrayEntryList> ArrayDefinitionObject::Elements() {
    call("ArrayDefinition.Elements");
    return elements;
}
void ArrayDefinitionObject::Elements(const Ptr<ArrayEntryList>& l) {
    call("ArrayDefinition.Elements", {obj(l)});
    if (auto* list = state<ArrayEntryListObject>(l); list && reference)
        list->owner = state<ItemReferenceObject>(reference)->name;
    elements = l;
}
void ArrayDefinitionObject::Reference(const Ptr<ItemReference>& r) {
    call("ArrayDefinition.Reference", {recordedRef(r)});
    reference = r;
}

// ---------------------------------------------------------------- relations

Ptr<RelationItemList> RefreshRelationDefinitionObject::LeftItems() {
    call("RefreshRelationDefinition.LeftItems");
    return left;
}
void RefreshRelationDefinitionObject::LeftItems(const Ptr<RelationItemList>& l) {
    call("RefreshRelationDefinition.LeftItems", {obj(l)});
    left = l;
}
Ptr<RelationItemList> RefreshRelationDefinitionObject::RightItems() {
    call("RefreshRelationDefinition.RightItems");
    return right;
}
void RefreshRelationDefinitionObject::RightItems(const Ptr<RelationItemList>& l) {
    call("RefreshRelationDefinition.RightItems", {obj(l)});
    right = l;
}
void RefreshRelationDefinitionObject::Init(const Ptr<ItemReference>& r, Int32 a, Int32 b) {
    call("RefreshRelationDefinition.Init", {recordedRef(r), a, b});
    reference = r;
}

Ptr<RelationItemList> UnitRelationDefinitionObject::Dependents() {
    call("UnitRelationDefinition.Dependents");
    return dependents;
}
void UnitRelationDefinitionObject::Dependents(const Ptr<RelationItemList>& l) {
    call("UnitRelationDefinition.Dependents", {obj(l)});
    dependents = l;
}
void UnitRelationDefinitionObject::UnitVariable(const Ptr<ItemReference>& r) {
    call("UnitRelationDefinition.UnitVariable", {recordedRef(r)});
    unitVariable = r;
}
void UnitRelationDefinitionObject::Init(const Ptr<ItemReference>& r, Int32 a, Int32 b) {
    call("UnitRelationDefinition.Init", {recordedRef(r), a, b});
    reference = r;
}

// ---------------------------------------------------------------- methods

MethodDefinitionObject::MethodDefinitionObject(std::shared_ptr<HostState> h) : DefinitionObject(std::move(h)) {
    auto* flags = new ClassFlagsObject(shared());
    flags->owner = "MethodClassFlags";
    classes = Ptr<MethodClassFlags>(flags);
}
Ptr<MethodClassFlags> MethodDefinitionObject::Classes() {
    call("MethodDefinition.Classes");
    return classes;
}
void MethodDefinitionObject::Label(const Text& t) {
    call("MethodDefinition.Label", {t});
    label = t;
}
void MethodDefinitionObject::Help(const Text& t) {
    call("MethodDefinition.Help", {t});
    help = t;
}
HostBool MethodDefinitionObject::Valid() {
    call("MethodDefinition.Valid");
    return valid;
}
void MethodDefinitionObject::Reference(const Ptr<ItemReference>& r) {
    call("MethodDefinition.Reference", {recordedRef(r)});
    reference = r;
}

void DataBufferObject::Size(Int32 size) {
    call("DataBuffer.Size", {size});
    if (size < 0 || size > 65536) throw platform::Error(platform::E_INVALIDARG, "buffer size out of range");
    bytes.assign(static_cast<std::size_t>(size), 0);
}
QBXHartComps::Byte DataBufferObject::Byte(Int32 index) {
    call("DataBuffer.Byte", {index});
    if (index < 0 || static_cast<std::size_t>(index) >= bytes.size())
        throw platform::Error(platform::E_INVALIDARG, "buffer index out of range");
    return bytes[static_cast<std::size_t>(index)];
}

Int32 GenericCollectionObject::Count() {
    call("GenericCollection.Count");
    return 0;
}

template class DefinitionObject<VariableDefinition>;
template class DefinitionObject<CommandDefinition>;
template class DefinitionObject<MenuDefinition>;
template class DefinitionObject<CollectionDefinition>;
template class DefinitionObject<ArrayDefinition>;
template class DefinitionObject<RefreshRelationDefinition>;
template class DefinitionObject<UnitRelationDefinition>;
template class DefinitionObject<MethodDefinition>;

}  // namespace QBXHartComps::memory
