#pragma once
// The variable catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "hostlib/QBXHartComps.h"

namespace variables {

using namespace QBXHartComps;

struct VariableRow {
    std::string_view name;
};

std::span<const VariableRow> variableCatalogue();

// Fills `obj` from the row and returns it.
Ptr<VariableDefinition> buildVariable(const VariableRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<VariableDefinition>& obj);

// The validity builder: sets the validity of the four variables that have a rule, else nothing.
Ptr<VariableDefinition> buildVariableValidity(const VariableRow& row, const Ptr<Kernel>& kernel,
                                              const Ptr<ComponentModel>& componentModel,
                                              const Ptr<VariableDefinition>& obj);

}  // namespace variables
