#pragma once
// The array catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "hostlib/QBXHartComps.h"

namespace menus {

using namespace QBXHartComps;

struct ArrayRow {
    std::string_view name;
};

std::span<const ArrayRow> arrayCatalogue();

// Fills `obj` from the row and returns it.
Ptr<ArrayDefinition> buildArray(const ArrayRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<ArrayDefinition>& obj);

}  // namespace menus
