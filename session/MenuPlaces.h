#pragma once
// Where users find a variable: the first menu that lists it and its place there. A list that shows
// variables by label apart from their menus (a comparison, a download's plan) tells the labels
// that several variables share apart by it.
#include <map>
#include <string>
#include <string_view>

#include "hostlib/MemoryHost.h"

namespace session {

struct MenuPlace {
    std::string menu;   // the menu's name
    std::string label;  // the menu's label, a multi-language text
    int entry = 0;      // the variable's place among the menu's entries, from 1
};

// Each variable that a menu lists, under the first menu that lists it: the menus taken depth first
// from root_menu, then those that root_menu does not reach. A menu whose computation fails lists
// nothing. The caller must make `host` current on its thread.
std::map<std::string, MenuPlace> menuPlaces(QBXHartComps::memory::Host& host);

// `labels` (variable name -> label as shown), where several variables share a label each followed
// by where it is found, "SERVICE DATA (SERVICE, entry 6)", or by its name when no menu lists it.
std::map<std::string, std::string> distinctLabels(QBXHartComps::memory::Host& host,
                                                  std::map<std::string, std::string> labels, std::string_view language);

}  // namespace session
