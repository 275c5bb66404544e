#pragma once
// The refresh relation catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "base/Dispatch.h"
#include "base/ItemNames.h"
#include "hostlib/QBXHartComps.h"

namespace relations {

using namespace QBXHartComps;

// After an item on the right changes, the host reads the items on the left again.
// Both sides name variables.
struct RefreshRelationRow {
    std::string_view name;
    std::span<const base::VariableName> left;
    std::span<const base::VariableName> right;
};

const base::Catalogue<RefreshRelationRow>& refreshRelationCatalogue();

// Fills `obj` from the row and returns it: a new left list, then a new right list.
Ptr<RefreshRelationDefinition> buildRefreshRelation(const RefreshRelationRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<RefreshRelationDefinition>& obj);

}  // namespace relations
