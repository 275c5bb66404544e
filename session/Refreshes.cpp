/*
 * Builds, for each variable, the list of items whose values its change may also change. It walks
 * every registered view of the host and looks only at unit relations and refresh relations; every
 * other kind is skipped. Each relation is computed first, so that its item lists hold their
 * current contents. The results are merged into one map, with repeated items dropped.
 */
#include "session/Refreshes.h"

#include <algorithm>

#include "session/ReadView.h"

namespace session {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

namespace {

// A linear search keeps the first occurrence, so items stay in the order they were first met
// across all relations.
void addRefreshed(std::vector<std::string>& items, const std::string& item) {
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
}

}  // namespace

Refreshes learnRefreshes(Host& host) {
    Refreshes refreshes;
    for (const Ptr<ItemView>& view : host.registered()) {
        if (auto* unit = dynamic_cast<UnitRelationDefinitionObject*>(view.get())) {
            // The relation's lists are only filled once it is computed.
            host.compute(nameOf(unit->reference));
            auto* dependents = state<RelationItemListObject>(unit->dependents);
            // A relation with no dependents list or no unit variable adds nothing, not even an
            // empty entry.
            if (!dependents || !unit->unitVariable || !*unit->unitVariable) continue;
            std::vector<std::string>& items = refreshes[nameOf(*unit->unitVariable)];
            for (const auto& d : dependents->items) addRefreshed(items, nameOf(d));
            continue;
        }
        auto* refresh = dynamic_cast<RefreshRelationDefinitionObject*>(view.get());
        if (!refresh) continue;
        host.compute(nameOf(refresh->reference));
        auto* left = state<RelationItemListObject>(refresh->left);
        auto* right = state<RelationItemListObject>(refresh->right);
        if (!left || !right) continue;
        // Every right-side item gets all left-side items: left {A,B} with right {X,Y} gives
        // X→[A,B] and Y→[A,B]. A later relation with left {B,C} and right {X} makes X→[A,B,C].
        for (const auto& r : right->items) {
            std::vector<std::string>& items = refreshes[nameOf(r)];
            for (const auto& l : left->items) addRefreshed(items, nameOf(l));
        }
    }
    return refreshes;
}

}  // namespace session
