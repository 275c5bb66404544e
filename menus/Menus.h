#pragma once
// The menu catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "base/Dispatch.h"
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
