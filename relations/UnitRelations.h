#pragma once
// The unitRelation catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "hostlib/QBXHartComps.h"

namespace relations {

using namespace QBXHartComps;

struct UnitRelationRow {
    std::string_view name;
};

std::span<const UnitRelationRow> unitRelationCatalogue();

// Fills `obj` from the row and returns it.
Ptr<UnitRelationDefinition> buildUnitRelation(const UnitRelationRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<UnitRelationDefinition>& obj);

}  // namespace relations
