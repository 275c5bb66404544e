/*
 * Holds the five collection names in registration order; buildCollection returns the definition it
 * is given without setting anything on it.
 */
#include "menus/Collections.h"

namespace menus {

namespace {
constexpr CollectionRow kCatalogue[] = {
    {"var_collection_level_1"},
    {"meas_val_unit"},
    {"var_z_distance"},
    {"var_type_of_antenna"},
    {"DTMData"},
};
}  // namespace

std::span<const CollectionRow> collectionCatalogue() { return kCatalogue; }

Ptr<CollectionDefinition> buildCollection(const CollectionRow&, const Ptr<Kernel>&, const Ptr<ComponentModel>&, const Ptr<CollectionDefinition>& obj) {
    return obj;
}

}  // namespace menus
