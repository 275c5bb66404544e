#pragma once
// A loaded component in the in-memory host and readable views of the menus, collections, arrays
// and relations it fills.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "hostlib/MemoryHost.h"
#include "shell/ComponentClasses.h"

namespace menus_test {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

// A reference as "name" (kind 0), "name/kindK" (other kinds), "<Nothing>" or "<unset>".
inline std::string describe(const OptionalRef& ref) {
    if (!ref) return "<unset>";
    if (!*ref) return "<Nothing>";
    auto* r = state<ItemReferenceObject>(*ref);
    return r->kind == KindVariable ? r->name : r->name + "/kind" + std::to_string(r->kind);
}
inline std::string describe(const Ptr<ItemReference>& ref) { return describe(OptionalRef(ref)); }

struct LoadedComponent {
    Host host;
    LoadedComponent() {
        host.load(platform::make<IDDDataModel, shell::DDDataModel>());
        host.initAll();
    }

    // Computes every array and collection, so that later lookups do not compute them in between.
    void computeArraysAndCollections() {
        for (auto name : {"dynamic_variables", "hart_var", "variable_array_val", "variable_array_unit", "format_table",
                          "var_collection_level_1", "meas_val_unit", "var_z_distance", "var_type_of_antenna",
                          "DTMData"})
            host.compute(name);
    }

    // Calls ComputeMenuAttrs as a host does; checks that the object passed in comes back.
    MenuDefinitionObject* computeMenu(std::string_view name) {
        Ptr<MenuDefinition> obj(host.object<MenuDefinitionObject>(name));
        Text text(name);
        Ptr<MenuDefinition> returned = host.model()->ComputeMenuAttrs(host.kernel(), host.componentModel(), text, obj);
        EXPECT_EQ(returned.get(), obj.get()) << name;
        return host.object<MenuDefinitionObject>(name);
    }

    // The entries of a computed menu: the reference, then "+Q<code>" for each qualifier set True.
    std::vector<std::string> entries(std::string_view menu) const {
        std::vector<std::string> out;
        auto* list = state<MenuItemListObject>(host.object<MenuDefinitionObject>(menu)->items);
        if (!list) return out;
        for (const auto& item : list->items) {
            auto* entry = state<MenuItemObject>(item);
            std::string s = describe(entry->reference);
            for (auto [code, on] : entry->qualifiers) s += (on ? "+Q" : "-Q") + std::to_string(code);
            out.push_back(s);
        }
        return out;
    }

    // The elements of a computed array as "index:reference".
    std::vector<std::string> elements(std::string_view array) const {
        std::vector<std::string> out;
        auto* list = state<ArrayEntryListObject>(host.object<ArrayDefinitionObject>(array)->elements);
        if (!list) return out;
        for (const auto& e : list->items) {
            auto* entry = state<ArrayEntryObject>(e);
            out.push_back(std::to_string(entry->index) + ":" + describe(entry->reference));
        }
        return out;
    }

    // The reference names held in a relation side.
    static std::vector<std::string> names(const Ptr<RelationItemList>& list) {
        std::vector<std::string> out;
        if (auto* l = state<RelationItemListObject>(list))
            for (const auto& ref : l->items) out.push_back(describe(ref));
        return out;
    }

    // The recorded calls whose member starts with one of `prefixes`, as "Object.Member(arg, ...)".
    std::vector<std::string> calls(std::initializer_list<std::string_view> prefixes) const {
        std::vector<std::string> out;
        for (const auto& call : host.calls()) {
            bool keep = false;
            for (auto p : prefixes) keep = keep || std::string_view(call.member).starts_with(p);
            if (!keep) continue;
            std::string s = call.member;
            if (!call.args.empty()) {
                s += "(";
                for (std::size_t i = 0; i < call.args.size(); ++i) {
                    const Variant& a = call.args[i];
                    if (i) s += ", ";
                    if (a.type() == platform::VarType::Bstr) s += a.text();
                    else if (a.type() == platform::VarType::Unknown) s += a.object() ? "obj" : "Nothing";
                    else if (a.isEmpty()) s += "Empty";
                    else s += std::to_string(static_cast<long>(a.number()));
                }
                s += ")";
            }
            out.push_back(s);
        }
        return out;
    }
};

}  // namespace menus_test
