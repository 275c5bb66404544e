/*
 * Finds, for each variable a menu lists, the first menu that lists it and its position there. A
 * single MenuWalk visits menus depth first from root_menu, then every other menu definition in the
 * host's state. Its visited set makes each menu computed once across both passes, and
 * `try_emplace` keeps the first place found. `distinctLabels` runs this walk only when some labels
 * collide, and appends the place to just those labels.
 */
#include "session/MenuPlaces.h"

#include <set>
#include <vector>

#include "session/Language.h"

namespace session {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

namespace {

// Holds the walk's state across calls to `menu`, so the second pass over all menus skips those
// root_menu already reached.
class MenuWalk {
public:
    explicit MenuWalk(Host& host) : host_(host) {}

    // A name already visited returns at once. This also ends cycles where a submenu lists one of
    // its ancestors.
    void menu(const std::string& name) {
        if (!visited_.insert(name).second) return;
        // A menu whose computation throws stays marked visited and contributes nothing, so it is
        // never tried again.
        try {
            host_.compute(name);
        } catch (const std::exception&) {
            return;
        }
        auto* menu = host_.object<MenuDefinitionObject>(name);
        auto* items = menu ? state<MenuItemListObject>(menu->items) : nullptr;
        if (!items) return;
        std::vector<std::string> submenus;
        // Counts every item, including those skipped below. A variable in the third item therefore
        // gets entry 3 even if the first two items are not references.
        int entry = 0;
        for (const auto& i : items->items) {
            ++entry;
            auto* item = state<MenuItemObject>(i);
            auto* ref = item && item->reference && *item->reference ? state<ItemReferenceObject>(*item->reference) : nullptr;
            if (!ref) continue;
            // Submenus are collected and descended only after the loop, so this menu's own
            // variables take their places before any submenu's.
            if (ref->kind == KindMenu) submenus.push_back(ref->name);
            // `try_emplace` leaves an existing place untouched, so a variable listed by several
            // menus keeps the one reached first.
            if (ref->kind == KindVariable) places_.try_emplace(ref->name, MenuPlace{name, menu->label.value_or(""), entry});
        }
        for (const std::string& submenu : submenus) this->menu(submenu);
    }

    // Moves the map out, which leaves the walk's map empty; call it once, after the walk.
    std::map<std::string, MenuPlace> places() { return std::move(places_); }

private:
    Host& host_;
    std::set<std::string> visited_;
    std::map<std::string, MenuPlace> places_;
};

}  // namespace

// The host's state stays paused for the whole walk through `quiet`, which lives until the function
// returns.
std::map<std::string, MenuPlace> menuPlaces(Host& host) {
    Paused quiet(host.state());
    MenuWalk walk(host);
    walk.menu("root_menu");
    // Menu names are gathered first, in the state's name order, and walked afterwards. Those
    // already reached from root_menu return immediately.
    std::vector<std::string> menus;
    for (const auto& [name, view] : host.state().byName)
        if (dynamic_cast<MenuDefinitionObject*>(view.get())) menus.push_back(name);
    for (const std::string& name : menus) walk.menu(name);
    return walk.places();
}

// `labels` is taken by value and returned with the shared labels extended; unique labels come back
// unchanged.
std::map<std::string, std::string> distinctLabels(Host& host, std::map<std::string, std::string> labels,
                                                  std::string_view language) {
    std::map<std::string, int> uses;
    for (const auto& [name, label] : labels) ++uses[label];
    bool shared = false;
    // When every label is unique, returns before the menu walk, which computes every menu.
    for (const auto& [label, count] : uses) shared = shared || count > 1;
    if (!shared) return labels;
    const std::map<std::string, MenuPlace> places = menuPlaces(host);
    for (auto& [name, label] : labels) {
        // `uses` was counted from the original labels, and each entry is looked up before its own
        // label is changed.
        if (uses[label] < 2) continue;
        auto place = places.find(name);
        // A variable that no menu lists gets its own name: two "Tag" labels for variables tag and
        // long_tag become "Tag (tag)" and "Tag (long_tag)".
        if (place == places.end()) {
            label += " (" + name + ")";
            continue;
        }
        // Uses the menu label's section for `language`, falling back to the menu's name when that
        // section is empty. For example, "SERVICE DATA" at entry 6 of menu SERVICE becomes
        // "SERVICE DATA (SERVICE, entry 6)".
        std::string menu = languageSection(place->second.label, language);
        label += " (" + (menu.empty() ? place->second.menu : menu) + ", entry " + std::to_string(place->second.entry) + ")";
    }
    return labels;
}

}  // namespace session
