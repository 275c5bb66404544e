#pragma once
// Values grouped as the device's menus show them: each variable under the first menu that lists it,
// the menus taken depth first from root_menu, then the menus that root_menu does not reach.
#include <string>
#include <vector>

#include "hostlib/MemoryHost.h"
#include "tools/ddhost/Values.h"

namespace ddhost {

struct MenuGroup {
    std::string menu;                    // the menu's name; empty for the variables that no menu lists
    std::vector<std::string> variables;  // in the order the menu lists them
};

// The groups of `variables` in menu order, with the group of those no menu lists last (when there
// are any). A menu whose computation fails lists nothing.
std::vector<MenuGroup> groupByMenu(QBXHartComps::memory::Host& host, ValueFormatter& show,
                                   const std::vector<std::string>& variables);

}  // namespace ddhost
