#pragma once
// The collection catalogue, in registration order, and its builder.
#include <optional>
#include <span>
#include <string_view>

#include "base/Dispatch.h"
#include "base/ItemNames.h"
#include "hostlib/QBXHartComps.h"

namespace collections {

using namespace QBXHartComps;

// One member: its name, the variable it refers to, and its description (help is always empty).
struct CollectionMemberRow {
    std::string_view name;
    base::VariableName variable;
    std::string_view description;
};

struct CollectionRow {
    std::string_view name;
    std::optional<std::string_view> label;  // written only when present
    std::span<const CollectionMemberRow> members;
};

const base::Catalogue<CollectionRow>& collectionCatalogue();

// Fills `obj` from the row and returns it: label, then a new member list with every member in order.
Ptr<CollectionDefinition> buildCollection(const CollectionRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<CollectionDefinition>& obj);

}  // namespace collections
