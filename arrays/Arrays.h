#pragma once
// The array catalogue, in registration order, and its builder.
#include <optional>
#include <span>
#include <string_view>

#include "base/Dispatch.h"
#include "hostlib/QBXHartComps.h"

namespace arrays {

using namespace QBXHartComps;

// One element: its index, the item it names (a variable, or a collection for dynamic_variables),
// its description and its help.
struct ArrayElementRow {
    Int16 index;
    std::string_view item;
    ItemKind kind;
    std::string_view description;
    std::string_view help;
};

struct ArrayRow {
    std::string_view name;
    std::optional<std::string_view> label;  // written only when present
    std::span<const ArrayElementRow> elements;  // in ascending index order
};

const base::Catalogue<ArrayRow>& arrayCatalogue();

// Fills `obj` from the row and returns it: label, then a new element list with every element in order.
Ptr<ArrayDefinition> buildArray(const ArrayRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<ArrayDefinition>& obj);

}  // namespace arrays
