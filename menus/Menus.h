#pragma once
// The menu catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "hostlib/QBXHartComps.h"

namespace menus {

using namespace QBXHartComps;

struct MenuRow {
    std::string_view name;
};

std::span<const MenuRow> menuCatalogue();

// Fills `obj` from the row and returns it.
Ptr<MenuDefinition> buildMenu(const MenuRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<MenuDefinition>& obj);

}  // namespace menus
