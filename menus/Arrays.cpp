/*
 * Holds the five array names in registration order; buildArray returns the definition it is given
 * without setting anything on it.
 */
#include "menus/Arrays.h"

namespace menus {

namespace {
constexpr ArrayRow kCatalogue[] = {
    {"dynamic_variables"},
    {"hart_var"},
    {"variable_array_val"},
    {"variable_array_unit"},
    {"format_table"},
};
}  // namespace

std::span<const ArrayRow> arrayCatalogue() { return kCatalogue; }

Ptr<ArrayDefinition> buildArray(const ArrayRow&, const Ptr<Kernel>&, const Ptr<ComponentModel>&, const Ptr<ArrayDefinition>& obj) {
    return obj;
}

}  // namespace menus
