#pragma once
// The method catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "hostlib/QBXHartComps.h"

namespace methods {

using namespace QBXHartComps;

struct MethodRow {
    std::string_view name;
};

std::span<const MethodRow> methodCatalogue();

// Fills `obj` from the row and returns it.
Ptr<MethodDefinition> buildMethod(const MethodRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<MethodDefinition>& obj);

// Runs the body of the method `name`; a name of no method runs nothing.
void executeMethod(const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel, Text& name,
                   Ptr<IUnknown>& obj, HostBool& inAbort);

}  // namespace methods
