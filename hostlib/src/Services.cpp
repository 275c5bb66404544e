// Kernel lookups, the component model's services and the item dictionary of the in-memory host.
#include "Services.h"

#include <cmath>

namespace QBXHartComps::memory {

using platform::Error;

std::string referenceName(const Ptr<ItemReference>& ref) {
    auto* r = state<ItemReferenceObject>(ref);
    // Throws E_POINTER when the reference does not resolve to an ItemReferenceObject.
    if (!r) throw Error(platform::E_POINTER, "reference is Nothing");
    return r->name;
}

namespace {

// The registered definition named by `ref`, computed if it never was, as interface D of kind `kind`.
template <class D>
Ptr<D> lookup(HostState& host, const Ptr<ItemReference>& ref, ItemKind kind, const char* what) {
    std::string name = referenceName(ref);
    // The true argument lets the host compute the item if it never was computed.
    Ptr<ItemView> view = host.item(name, true);
    Ptr<D> definition = view.template tryAs<D>();
    // Both checks must pass. A reference named "x" whose kind is KindMethod fails GetVariable even
    // when x is a variable.
    if (!definition || state<ItemReferenceObject>(ref)->kind != kind)
        throw Error(platform::E_INVALIDARG, std::string("no ") + what + " named \"" + name + "\"");
    return definition;
}

// An array index as the host reads it: Empty is 0, numbers are rounded; anything else does not convert.
std::optional<long> toIndex(const Variant& v) {
    // Text and Unknown are rejected with a type mismatch instead of being converted.
    if (v.type() == platform::VarType::Bstr || v.type() == platform::VarType::Unknown)
        throw Error(platform::DISP_E_TYPEMISMATCH, "array index is not a number");
    double d = v.number();
    // Non-finite values and magnitudes above 1e9 give nullopt, which makes ArrayElement return
    // null. std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) return std::nullopt;
    return std::lround(d);
}

}  // namespace

Ptr<VariableDefinition> KernelObject::GetVariable(const Ptr<ItemReference>& ref) {
    call("Kernel.GetVariable", {recordedRef(ref)});
    return lookup<VariableDefinition>(host(), ref, KindVariable, "variable");
}

Ptr<ArrayDefinition> KernelObject::GetArray(const Ptr<ItemReference>& ref) {
    call("Kernel.GetArray", {recordedRef(ref)});
    return lookup<ArrayDefinition>(host(), ref, KindArray, "array");
}

Ptr<CollectionDefinition> KernelObject::GetCollection(const Ptr<ItemReference>& ref) {
    call("Kernel.GetCollection", {recordedRef(ref)});
    return lookup<CollectionDefinition>(host(), ref, KindCollection, "collection");
}

Ptr<ItemView> KernelObject::ArrayElement(const Ptr<ArrayDefinition>& arrayView, const Variant& index) {
    call("Kernel.ArrayElement", {Variant(Ptr<IUnknown>(static_cast<IUnknown*>(arrayView.get()))), index});
    auto* array = state<ArrayDefinitionObject>(arrayView);
    if (!array) throw Error(platform::E_POINTER, "array is Nothing");
    // The array is computed first, so that its elements exist before they are searched.
    host().computeItem(arrayView.as<ItemView>());
    std::optional<long> wanted = toIndex(index);
    auto* list = state<ArrayEntryListObject>(array->elements);
    if (!wanted || !list) return nullptr;
    // Only the first entry with the wanted index is used; if it has no reference or a Nothing one,
    // the result is null.
    for (const auto& e : list->items) {
        auto* entry = state<ArrayEntryObject>(e);
        if (entry->index != *wanted) continue;
        if (!entry->reference || !*entry->reference) return nullptr;
        return host().item(referenceName(*entry->reference), false);
    }
    return nullptr;
}

Ptr<ItemView> KernelObject::CollectionMember(const Ptr<CollectionDefinition>& collectionView,
                                             const Variant& memberName) {
    call("Kernel.CollectionMember",
         {Variant(Ptr<IUnknown>(static_cast<IUnknown*>(collectionView.get()))), memberName});
    auto* collection = state<CollectionDefinitionObject>(collectionView);
    if (!collection) throw Error(platform::E_POINTER, "collection is Nothing");
    // Only text names are accepted; any other variant type is a type mismatch.
    if (memberName.type() != platform::VarType::Bstr)
        throw Error(platform::DISP_E_TYPEMISMATCH, "member name is not a text");
    host().computeItem(collectionView.as<ItemView>());
    auto* list = state<CollectionEntryListObject>(collection->members);
    if (!list) return nullptr;
    for (const auto& m : list->items) {
        auto* member = state<CollectionEntryObject>(m);
        if (member->name != memberName.text()) continue;
        if (!member->reference || !*member->reference) return nullptr;
        const std::string item = referenceName(*member->reference);
        // Records "collection.member" and the item name for the next MenuItemList.Add. emplace on
        // the optional replaces any earlier pending answer.
        host().memberAnswer.emplace(referenceName(collection->reference) + "." + memberName.text(), item);
        return host().item(item, false);
    }
    return nullptr;
}

Ptr<MethodDefinition> KernelObject::GetMethod(const Ptr<ItemReference>& ref) {
    call("Kernel.GetMethod", {recordedRef(ref)});
    return lookup<MethodDefinition>(host(), ref, KindMethod, "method");
}

Ptr<IUnknown> ComponentModelObject::CreateMethodExecution(Ptr<IUnknown>&, Text& name) {
    call("ComponentModel.CreateMethodExecution", {name});
    // A run is top-level only when no other execution is alive, so a run created inside another
    // ignores abort requests.
    bool topLevel = host().liveExecutions == 0;
    return Ptr<IUnknown>(static_cast<MethodExecution*>(new MethodExecutionObject(shared(), topLevel)));
}

Ptr<ItemDictionary> ComponentModelObject::Items() {
    call("ComponentModel.Items");
    return host().items;
}

Ptr<DiagnosticLog> ComponentModelObject::Diagnostics() {
    call("ComponentModel.Diagnostics");
    return host().diagnosticLog;
}

// Unlike the kernel lookups, this only finds an item that is already there, and throws
// E_INVALIDARG when the name is unknown.
Ptr<ItemView> ItemDictionaryObject::Item(const Ptr<ItemReference>& ref) {
    call("ItemDictionary.Item", {recordedRef(ref)});
    std::string name = referenceName(ref);
    Ptr<ItemView> view = host().find(name);
    if (!view) throw Error(platform::E_INVALIDARG, "no item named \"" + name + "\"");
    return view;
}

void ItemDictionaryObject::Add(const Ptr<ItemView>& item) {
    call("ItemDictionary.Add", {Variant(Ptr<IUnknown>(static_cast<IUnknown*>(item.get())))});
    // Three checks, in order: Nothing, not a definition of this host, and a name already
    // registered. Each throws before any state changes.
    if (!item) throw Error(platform::E_POINTER, "item is Nothing");
    auto* registered = dynamic_cast<Registered*>(item.get());
    if (!registered) throw Error(platform::E_INVALIDARG, "not a definition of this host");
    std::string name = referenceName(registered->reference);
    if (host().byName.count(name)) throw Error(platform::E_INVALIDARG, "item \"" + name + "\" registered twice");
    // registered keeps registration order, which the export follows; byName serves lookups by
    // name.
    host().registered.push_back(item);
    host().byName.emplace(name, item);
}

void DiagnosticLogObject::Write(const Text& text) {
    call("DiagnosticLog.Write", {text});
    host().diagnostics.push_back(text);
}

}  // namespace QBXHartComps::memory
