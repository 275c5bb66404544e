#pragma once
// The variable catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "base/Dispatch.h"
#include "base/ItemNames.h"
#include "hostlib/QBXHartComps.h"
#include "variables/Types.h"

namespace variables {

using namespace QBXHartComps;

// One variable. Empty texts mean "not set": no label, no help, no constant unit, no post-edit action.
struct VariableRow {
    std::string_view name;
    std::string_view label = {};
    std::string_view help = {};
    Classes classes;
    Handling handling = {};
    std::string_view unit = {};
    TypeSpec type = {};
    base::MethodName action = {};  // post-edit method
    ValidityRule validity = nullptr;
};

const base::Catalogue<VariableRow>& variableCatalogue();

// Fills `obj` from the row and returns it.
Ptr<VariableDefinition> buildVariable(const VariableRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<VariableDefinition>& obj);

// The validity builder: sets the validity of the four variables that have a rule, else nothing.
Ptr<VariableDefinition> buildVariableValidity(const VariableRow& row, const Ptr<Kernel>& kernel,
                                              const Ptr<ComponentModel>& componentModel,
                                              const Ptr<VariableDefinition>& obj);

// Sets class flags 0 to 12 to False, ascending.
void ResetVariableClasses(const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                          const Ptr<VariableClassFlags>& classes);

// Sets handling flags 0 and 1 to False.
void ResetHandling(const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                   const Ptr<VariableDefinition>& variable);

}  // namespace variables
