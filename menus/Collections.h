#pragma once
// The collection catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "hostlib/QBXHartComps.h"

namespace menus {

using namespace QBXHartComps;

struct CollectionRow {
    std::string_view name;
};

std::span<const CollectionRow> collectionCatalogue();

// Fills `obj` from the row and returns it.
Ptr<CollectionDefinition> buildCollection(const CollectionRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<CollectionDefinition>& obj);

}  // namespace menus
