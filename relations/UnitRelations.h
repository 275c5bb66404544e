#pragma once
// The unit relation catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "base/Dispatch.h"
#include "base/ItemNames.h"
#include "hostlib/QBXHartComps.h"

namespace relations {

using namespace QBXHartComps;

// The dependents' values are expressed in the unit that the unit variable holds. All are variables.
struct UnitRelationRow {
    std::string_view name;
    base::VariableName unitVariable;
    std::span<const base::VariableName> dependents;
};

const base::Catalogue<UnitRelationRow>& unitRelationCatalogue();

// Fills `obj` from the row and returns it: the unit variable, then a new list of dependents.
Ptr<UnitRelationDefinition> buildUnitRelation(const UnitRelationRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<UnitRelationDefinition>& obj);

}  // namespace relations
