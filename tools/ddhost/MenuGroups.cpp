/*
 * Sorts the requested variables into groups by the menus that list them. Grouper::menu walks menus
 * depth first, and visited_ makes each menu walked once, so the pass over every registered menu
 * after root_menu only adds menus root_menu did not reach. placed_ gives each variable to the
 * first menu that lists it. finish must come last and only once, since it moves the groups out.
 */
#include "tools/ddhost/MenuGroups.h"

#include <set>

#include "tools/ddhost/Names.h"

namespace ddhost {

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

class Grouper {
public:
    Grouper(Host& host, ValueFormatter& show, const std::vector<std::string>& variables)
        : host_(host), show_(show), wanted_(variables.begin(), variables.end()) {}

    void menu(const std::string& name) {
        // The menu is marked visited before its computation is checked. A failing menu therefore
        // adds nothing, and a menu cycle ends here.
        if (!visited_.insert(name).second || !show_.computed(name)) return;
        auto* menu = host_.object<MenuDefinitionObject>(name);
        auto* items = menu ? state<MenuItemListObject>(menu->items) : nullptr;
        if (!items) return;
        MenuGroup group{name, {}};
        std::vector<std::string> submenus;
        for (const auto& entry : items->items) {
            auto* item = state<MenuItemObject>(entry);
            auto* ref = item && item->reference ? state<ItemReferenceObject>(*item->reference) : nullptr;
            if (!ref) continue;
            // Submenus are walked only after this menu's group is stored. If root_menu lists A and
            // submenu X lists B, the groups come out as root_menu [A] then X [B].
            if (ref->kind == KindMenu) submenus.push_back(ref->name);
            // Only requested variables are placed, and placed_ rejects any already taken by an
            // earlier menu.
            if (ref->kind == KindVariable && wanted_.contains(ref->name) && placed_.insert(ref->name).second) {
                group.variables.push_back(ref->name);
            }
        }
        if (!group.variables.empty()) groups_.push_back(std::move(group));
        for (const std::string& submenu : submenus) this->menu(submenu);
    }

    std::vector<MenuGroup> finish(const std::vector<std::string>& variables) {
        MenuGroup rest;
        // Leftovers keep the caller's order and go into a group with an empty menu name.
        for (const std::string& name : variables)
            if (!placed_.contains(name)) rest.variables.push_back(name);
        if (!rest.variables.empty()) groups_.push_back(std::move(rest));
        return std::move(groups_);
    }

private:
    Host& host_;
    ValueFormatter& show_;
    std::set<std::string> wanted_, placed_, visited_;
    std::vector<MenuGroup> groups_;
};

}  // namespace

std::vector<MenuGroup> groupByMenu(Host& host, ValueFormatter& show, const std::vector<std::string>& variables) {
    Grouper grouper(host, show, variables);
    grouper.menu("root_menu");
    for (const std::string& name : itemNames(host, KindMenu)) grouper.menu(name);
    return grouper.finish(variables);
}

}  // namespace ddhost
