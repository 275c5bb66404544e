// ServeHost: the menu tree, one menu with its entries, and single variables.
#include <algorithm>
#include <set>

#include "session/Language.h"
#include "tools/ddhost/serve/ServeHostParts.h"
#include "tools/ddhost/serve/ServeVariables.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using nlohmann::json;
using session::languageSection;
using session::nameOf;

namespace {

// The dataset's name as the page uses it in menu replies and tree nodes.
std::string_view datasetName(bool offline) { return offline ? "offline" : "live"; }

}  // namespace

// Computes the menu first; if that throws, only the error is returned, with an empty label and no
// entries. The menu object is then used without a null check, so callers look it up before
// calling.
ServeHost::MenuEntries ServeHost::computeMenu(Host& host, const std::string& name) {
    MenuEntries out;
    try {
        host.compute(name);
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    auto* menu = host.object<MenuDefinitionObject>(name);
    out.label = menu->label.value_or("");
    // A menu without an item list yields its label and no entries.
    auto* items = state<MenuItemListObject>(menu->items);
    if (!items) return out;
    for (const auto& i : items->items) {
        MenuEntries::Entry entry;
        auto* item = state<MenuItemObject>(i);
        // The reference is followed only when present and non-empty; otherwise the entry has no
        // name, which menu() shows as "unresolved".
        auto* ref = item && item->reference && *item->reference ? state<ItemReferenceObject>(*item->reference) : nullptr;
        if (ref) {
            entry.name = ref->name;
            entry.kind = ref->kind;
        }
        if (item) entry.member = item->member;
        // A member "cfg.zero" looks up collection "cfg" and takes the description of its entry
        // "zero"; if several entries match, the last one's description is kept.
        if (const std::size_t dot = entry.member.find('.'); dot != std::string::npos) {
            if (auto* c = host.object<CollectionDefinitionObject>(entry.member.substr(0, dot))) {
                if (auto* list = state<CollectionEntryListObject>(c->members)) {
                    for (const auto& m : list->items) {
                        auto* e = state<CollectionEntryObject>(m);
                        if (e && e->name == entry.member.substr(dot + 1)) entry.memberDescription = e->description.value_or("");
                    }
                }
            }
        }
        out.entries.push_back(std::move(entry));
    }
    return out;
}

// Any exception while viewing the variable becomes an entry with "error", so one failing variable
// does not fail the whole menu.
json ServeHost::variableEntry(Values& values, const std::string& name, const std::string& language) {
    try {
        session::VariableView v = values.view.variable(name);
        json entry = variableJson(v, language, values.view.unit(v, language));
        entry.update(session::valueStateJson(v.value, values.states.state(name)));
        entry["kind"] = "variable";
        return entry;
    } catch (const std::exception& e) {
        return {{"kind", "variable"}, {"name", name}, {"error", e.what()}};
    }
}

Reply ServeHost::menu(const std::string& name, const std::string& language, Dataset dataset) {
    Values* values = valuesOf(dataset);
    if (!values) return {404, errorBody("this server holds no offline dataset")};
    Host& host = values->host;
    HostLock lock(*this, host);
    // An unknown menu gives 404 before anything is computed; a failed compute gives 500.
    if (!host.object<MenuDefinitionObject>(name)) return {404, errorBody("no menu named " + name)};
    MenuEntries computed = computeMenu(host, name);
    if (computed.error) return {500, errorBody("computing " + name + " failed: " + *computed.error)};
    json entries = json::array();
    for (const MenuEntries::Entry& e : computed.entries) {
        if (!e.name) {
            entries.push_back({{"kind", "unresolved"}});
            continue;
        }
        json entry;
        switch (e.kind) {
            case KindVariable: entry = variableEntry(*values, *e.name, language); break;
            case KindMenu: {
                // A submenu is computed only for its label; its entries are not listed here, and a
                // failed compute leaves the label empty.
                MenuEntries sub = computeMenu(host, *e.name);
                entry = {{"kind", "menu"}, {"name", *e.name}, {"label", languageSection(sub.label, language)}};
                break;
            }
            case KindMethod: {
                auto* m = host.object<MethodDefinitionObject>(*e.name);
                entry = {{"kind", "method"}, {"name", *e.name}};
                if (!m) break;
                // Computed before its label and help are read, so that both are current.
                host.compute(*e.name);
                entry["label"] = languageSection(m->label.value_or(*e.name), language);
                entry["help"] = languageSection(m->help.value_or(""), language);
                break;
            }
            default: entry = {{"kind", "other"}, {"name", *e.name}, {"itemKind", e.kind}};
        }
        if (!e.member.empty()) {
            entry["member"] = e.member;
            // A member description that is non-empty in `language` replaces the entry's label.
            if (std::string shown = languageSection(e.memberDescription, language); !shown.empty()) entry["label"] = shown;
        }
        entries.push_back(std::move(entry));
    }
    return {200,
            {{"name", name},
             {"label", languageSection(computed.label, language)},
             {"dataset", datasetName(dataset == Dataset::Offline)},
             {"entries", std::move(entries)}}};
}

// Builds the menu tree depth-first from the live host. Names are pushed onto `path` and never
// popped, so it collects every menu visited from this root. A menu therefore appears at most once
// in one tree, even when two branches reach it, and cycles are cut the same way.
json ServeHost::menuNode(const std::string& name, const std::string& language, std::vector<std::string>& path) {
    MenuEntries computed = computeMenu(host_, name);
    json node = {{"name", name}, {"label", languageSection(computed.label, language)}};
    if (computed.error) node["error"] = *computed.error;
    json children = json::array();
    path.push_back(name);
    for (const MenuEntries::Entry& e : computed.entries) {
        // Only entries that name a defined menu become children; variables and methods are left
        // out of the tree.
        if (!e.name || e.kind != KindMenu || !host_.object<MenuDefinitionObject>(*e.name)) continue;
        if (std::find(path.begin(), path.end(), *e.name) != path.end()) continue;  // a cycle
        children.push_back(menuNode(*e.name, language, path));
    }
    node["children"] = std::move(children);
    return node;
}

// Reads standard ids 1 to 12 and skips empty names. Each name is listed once, in first-seen order,
// and `ids` gathers all of its ids: ids 3 and 7 both naming "main" give ["main"] and ids["main"] =
// [3, 7].
std::vector<std::string> ServeHost::stdMenuNames(std::map<std::string, std::vector<int>>& ids) {
    std::vector<std::string> names;
    for (Int32 id = 1; id <= 12; ++id) {
        std::string name = information_->StdMenuEntry(id);
        if (name.empty()) continue;
        if (!ids.contains(name)) names.push_back(name);
        ids[name].push_back(id);
    }
    return names;
}

Reply ServeHost::menuTree(const std::string& language) {
    HostLock lock(*this);
    std::set<std::string> reached;
    // Recursion goes through the `self` parameter, because a lambda cannot name itself; it records
    // every menu name in a built tree.
    auto collect = [&](const json& node, auto& self) -> void {
        reached.insert(node["name"].get<std::string>());
        for (const json& child : node["children"]) self(child, self);
    };
    auto nodeOf = [&](const std::string& name) {
        std::vector<std::string> path;
        json node = menuNode(name, language, path);
        collect(node, collect);
        return node;
    };
    // The live tree shows the device's values (or the host's, without a device); the offline tree
    // the values of the offline dataset.
    json device = json::array();
    // Both roots are optional; every menu under either goes into `reached` before the host's
    // standard menus are looked at.
    for (const auto& [root, offline] : {std::pair{"root_menu", false}, std::pair{"offline_root_menu", true}}) {
        if (!host_.object<MenuDefinitionObject>(root)) continue;
        json node = nodeOf(root);
        node["dataset"] = datasetName(offline);
        device.push_back(std::move(node));
    }
    // The host's standard entries: a shortcut to a menu that the device's tree holds, else the
    // menu's own tree, shown here only.
    std::map<std::string, std::vector<int>> ids;
    json hostMenus = json::array();
    // A standard menu already in a device tree becomes a shortcut with its label only. One built
    // as its own tree adds its menus to `reached`, so later standard and "other" menus inside it
    // are not repeated.
    for (const std::string& name : stdMenuNames(ids)) {
        json node;
        if (!host_.object<MenuDefinitionObject>(name)) {
            node = {{"name", name}, {"missing", true}};
        } else if (reached.contains(name)) {
            node = {{"name", name}, {"label", languageSection(computeMenu(host_, name).label, language)}, {"shortcut", true}};
        } else {
            node = nodeOf(name);
        }
        node["stdMenuIds"] = ids[name];
        hostMenus.push_back(std::move(node));
    }
    json others = json::array();
    // Registered menus reached by no earlier tree become trees of their own; each one also marks
    // its menus reached for the next.
    for (const Ptr<ItemView>& view : host_.registered()) {
        auto* menu = dynamic_cast<MenuDefinitionObject*>(view.get());
        if (!menu || reached.contains(nameOf(menu->reference))) continue;
        others.push_back(nodeOf(nameOf(menu->reference)));
    }
    return {200, {{"device", std::move(device)}, {"host", std::move(hostMenus)}, {"other", std::move(others)}}};
}

Reply ServeHost::variable(const std::string& name, const std::string& language, Dataset dataset) {
    Values* values = valuesOf(dataset);
    if (!values) return {404, errorBody("this server holds no offline dataset")};
    HostLock lock(*this, values->host);
    // 404 only when the host knows no such variable; a known one that fails to compute still
    // answers 200 with "error" in the entry.
    if (!values->host.variable(name)) return {404, errorBody("no variable named " + name)};
    return {200, variableEntry(*values, name, language)};
}

}  // namespace ddhost::serve
