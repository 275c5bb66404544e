#pragma once
// The menu catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "base/Dispatch.h"
#include "base/ItemNames.h"
#include "base/References.h"
#include "hostlib/QBXHartComps.h"

namespace menus {

using namespace QBXHartComps;

// How a menu entry names its item.
enum class EntryForm {
    Item,           // directly, by name and kind
    ElementMember,  // member `member` of element `index` of array `name`, kind-tested for menus
    Element,        // element `index` of array `name`; the reference stays unset when missing
    Member,         // member `member` of collection `name`, untested
    Choice,         // entries chosen at build time by a rule on live values
};

inline constexpr Int32 kNoQualifier = -1;

struct MenuChoice;

struct MenuEntryRow {
    EntryForm form;
    std::string_view name;       // the item, or the array or collection it is reached through
    ItemKind kind;               // Item: the item's kind
    Int16 index;                 // ElementMember, Element
    std::string_view member;     // ElementMember, Member
    base::SourcePosition at;    // ElementMember, Element: where the diagnostics point
    Int32 qualifier;             // the qualifier code set True on the entry, or kNoQualifier
    const MenuChoice* choice;    // Choice
};

// Entries that depend on a live value: the rule runs once, where the choice stands in the menu.
struct MenuChoice {
    bool (*rule)(const Ptr<Kernel>& kernel);
    std::span<const MenuEntryRow> whenTrue;
    std::span<const MenuEntryRow> whenFalse;
};

// How rows write their entries. The typed names make an entry naming a missing item fail to compile.
constexpr MenuEntryRow entry(EntryForm form, std::string_view name, ItemKind kind, Int16 index,
                             std::string_view member, base::SourcePosition at, Int32 qualifier,
                             const MenuChoice* choice) {
    return {form, name, kind, index, member, at, qualifier, choice};
}

constexpr MenuEntryRow variable(base::VariableName name) {
    return entry(EntryForm::Item, name, KindVariable, 0, {}, {}, kNoQualifier, nullptr);
}
constexpr MenuEntryRow menu(base::MenuName name) {
    return entry(EntryForm::Item, name, KindMenu, 0, {}, {}, kNoQualifier, nullptr);
}
constexpr MenuEntryRow method(base::MethodName name) {
    return entry(EntryForm::Item, name, KindMethod, 0, {}, {}, kNoQualifier, nullptr);
}
constexpr MenuEntryRow elementMember(base::ArrayName array, Int16 index, std::string_view member, base::SourcePosition at,
                                     Int32 qualifier) {
    return entry(EntryForm::ElementMember, array, KindVariable, index, member, at, qualifier, nullptr);
}
constexpr MenuEntryRow element(base::ArrayName array, Int16 index, base::SourcePosition at) {
    return entry(EntryForm::Element, array, KindVariable, index, {}, at, kNoQualifier, nullptr);
}
constexpr MenuEntryRow member(base::CollectionName collection, std::string_view name, Int32 qualifier = kNoQualifier) {
    return entry(EntryForm::Member, collection, KindVariable, 0, name, {}, qualifier, nullptr);
}
constexpr MenuEntryRow choose(const MenuChoice& choice) {
    return entry(EntryForm::Choice, {}, KindVariable, 0, {}, {}, kNoQualifier, &choice);
}

struct MenuRow {
    std::string_view name;
    std::string_view label;
    std::span<const MenuEntryRow> entries;
};

const base::Catalogue<MenuRow>& menuCatalogue();

// Fills `obj` from the row and returns it: label, then a new item list with every entry in order.
Ptr<MenuDefinition> buildMenu(const MenuRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<MenuDefinition>& obj);

}  // namespace menus
