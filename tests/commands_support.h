#pragma once
// A loaded component in the in-memory host, and readable descriptions of the command objects it fills.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "hostlib/MemoryHost.h"
#include "shell/ComponentClasses.h"

namespace commands_test {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

struct LoadedComponent {
    Host host;
    LoadedComponent() {
        host.load(platform::make<IDDDataModel, shell::DDDataModel>());
        host.initAll();
    }

    CommandDefinitionObject* command(std::string_view name) const { return host.object<CommandDefinitionObject>(name); }

    // Computes the command through ComputeCmdAttrs, as a host does, and returns its object.
    CommandDefinitionObject* computeCommand(std::string_view name) {
        Ptr<CommandDefinition> obj(command(name));
        Text text(name);
        Ptr<CommandDefinition> returned = host.model()->ComputeCmdAttrs(host.kernel(), host.componentModel(), text, obj);
        EXPECT_EQ(returned.get(), obj.get()) << name;
        return command(name);
    }

    // The name of the variable that the host holds as element `index` of `array`, or "" when there is none.
    std::string elementName(std::string_view array, Int16 index) {
        host.compute(array);
        auto* list = state<ArrayEntryListObject>(host.object<ArrayDefinitionObject>(array)->elements);
        for (const auto& entry : list->items) {
            auto* e = state<ArrayEntryObject>(entry);
            if (e->index == index && e->reference && *e->reference)
                return state<ItemReferenceObject>(*e->reference)->name;
        }
        return "";
    }

    // The name of the item that the host holds as member `member` of `collection`, or "".
    std::string memberName(std::string_view collection, std::string_view member) {
        host.compute(collection);
        auto* list = state<CollectionEntryListObject>(host.object<CollectionDefinitionObject>(collection)->members);
        for (const auto& entry : list->items) {
            auto* e = state<CollectionEntryObject>(entry);
            if (e->name == Text(member) && e->reference && *e->reference)
                return state<ItemReferenceObject>(*e->reference)->name;
        }
        return "";
    }
};

// One data item as "<reference>" plus "&mask" (non-zero), "+Info", "+Index"; a constant as "const I2 254".
// An unset reference reads "<unset>", Nothing reads "<Nothing>".
inline std::string describe(const Ptr<DataItem>& item) {
    auto* d = state<DataItemObject>(item);
    std::string s;
    if (d->init == 0) {
        s = "const";
        if (d->value) s += std::string(" ") + platform::Variant::typeName(d->value->type()) + " " +
                           std::to_string(static_cast<long>(d->value->number()));
    } else if (!d->reference) {
        s = "<unset>";
    } else if (!*d->reference) {
        s = "<Nothing>";
    } else {
        auto* r = state<ItemReferenceObject>(*d->reference);
        s = r->name;
        if (r->kind != KindVariable) s += "/kind" + std::to_string(r->kind);
    }
    if (d->init != 0 && d->init != 1) s += " init=" + std::to_string(*d->init);
    if (d->mask && *d->mask != 0) s += "&" + std::to_string(*d->mask);
    if (d->init == 1 && !d->mask) s += " (no mask)";
    if (d->info) s += *d->info == platform::True ? "+Info" : "+Info=False";
    if (d->index) s += *d->index == platform::True ? "+Index" : "+Index=False";
    return s;
}

inline std::vector<std::string> describe(const Ptr<DataItemList>& list) {
    std::vector<std::string> out;
    for (const auto& item : state<DataItemListObject>(list)->items) out.push_back(describe(item));
    return out;
}

// Recorded calls as "Object.Member arg ...": texts as they are, objects as "obj" or "Nothing", numbers as "TYPE:n".
inline std::vector<std::string> recorded(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    for (const Call& c : calls) {
        std::string s = c.member;
        for (const Variant& a : c.args) {
            s += a.type() == platform::VarType::Bstr      ? " " + a.text()
                 : a.type() == platform::VarType::Unknown ? std::string(a.object() ? " obj" : " Nothing")
                                                          : " " + std::string(platform::Variant::typeName(a.type())) +
                                                                ":" + std::to_string(static_cast<long>(a.number()));
        }
        out.push_back(s);
    }
    return out;
}

inline TransactionObject* transaction(CommandDefinitionObject* command, std::size_t i) {
    return state<TransactionObject>(state<TransactionListObject>(command->transactions)->items.at(i));
}

}  // namespace commands_test
