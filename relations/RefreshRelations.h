#pragma once
// The refreshRelation catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "hostlib/QBXHartComps.h"

namespace relations {

using namespace QBXHartComps;

struct RefreshRelationRow {
    std::string_view name;
};

std::span<const RefreshRelationRow> refreshRelationCatalogue();

// Fills `obj` from the row and returns it.
Ptr<RefreshRelationDefinition> buildRefreshRelation(const RefreshRelationRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<RefreshRelationDefinition>& obj);

}  // namespace relations
