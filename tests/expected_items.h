#pragma once
// How many items of each kind the device description declares, written down from it independently
// of the component's catalogues. The variables are counted from their own expected table; the
// tests that need a total derive it from here.
#include <cstddef>
#include <map>

#include "hostlib/QBXHartComps.h"
#include "variables_expected.h"

namespace expected_items {

using QBXHartComps::ItemKind;

inline const std::map<ItemKind, std::size_t> kPerKind = {
    {QBXHartComps::KindVariable, variables_test::kVariables.size()},
    {QBXHartComps::KindCommand, 26},
    {QBXHartComps::KindMenu, 19},
    {QBXHartComps::KindMethod, 15},
    {QBXHartComps::KindRefreshRelation, 12},
    {QBXHartComps::KindUnitRelation, 5},
    {QBXHartComps::KindArray, 5},
    {QBXHartComps::KindCollection, 5},
};

inline std::size_t count(ItemKind kind) { return kPerKind.at(kind); }

// Every item, each registered once.
inline std::size_t total() {
    std::size_t n = 0;
    for (const auto& [kind, items] : kPerKind) n += items;
    return n;
}

}  // namespace expected_items
