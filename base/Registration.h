#pragma once
// The registration pattern shared by every Init operation: one empty definition object per item,
// named by a new ItemReference and added to the host's ItemDictionary.
#include <string_view>

#include "hostlib/QBXHartComps.h"

namespace base {

using namespace QBXHartComps;

// A new ItemReference initialised with `name` and `kind`.
inline Ptr<ItemReference> makeReference(std::string_view name, ItemKind kind) {
    Ptr<ItemReference> ref = create<ItemReference>();
    ref->Init(Text(name), kind);
    return ref;
}

// Registers one item: a new definition object and a new reference named `name`; `list` (CommandList
// or RelationList), when given, receives the reference; the definition gets it (through its
// Reference setter, or Init(reference, 0, 0) for commands and relations) and goes to the
// ItemDictionary.
template <class Definition>
void registerItem(const Ptr<ComponentModel>& componentModel, std::string_view name, ItemKind kind,
                  const Ptr<ReferenceList>& list = nullptr) {
    Ptr<Definition> definition = create<Definition>();
    Ptr<ItemReference> ref = makeReference(name, kind);
    if (list) list->Add(ref);
    if constexpr (requires { definition->Init(ref, 0, 0); }) {
        definition->Init(ref, 0, 0);
    } else {
        definition->Reference(ref);
    }
    Ptr<ItemDictionary> items = componentModel->Items();
    items->Add(definition->AsItem());
}

// Registers every row of a catalogue, in its order.
template <class Definition, class Rows>
void registerAll(const Ptr<ComponentModel>& componentModel, const Rows& rows, ItemKind kind,
                 const Ptr<ReferenceList>& list = nullptr) {
    for (const auto& row : rows) registerItem<Definition>(componentModel, row.name, kind, list);
}

}  // namespace base
