/*
 * Loads the component into an in-memory host and measures the load. loadInto switches recording
 * off, loads the data model, runs the host's Init steps and then computes each item in host order.
 * fullLoad totals the computed items and host calls for one such load. The name helpers select
 * registered items by the kind in their reference state, and heaviestOfKind works on an already
 * loaded host.
 */
#include "bench/Load.h"

#include "shell/ComponentClasses.h"

namespace bench {

namespace {

// Returns -1 for a view that isn't Registered or has no item reference state, so such views match
// only a requested kind of -1.
Int32 kindOf(const Ptr<ItemView>& view) {
    auto* registered = dynamic_cast<memory::Registered*>(view.get());
    auto* ref = registered ? memory::state<memory::ItemReferenceObject>(registered->reference) : nullptr;
    return ref ? ref->kind : -1;
}

}  // namespace

Ptr<IDDDataModel> newModel() { return make<IDDDataModel, shell::DDDataModel>(); }

void loadInto(memory::Host& host) {
    host.record(false);
    host.load(newModel());
    host.initAll();
    for (const Ptr<ItemView>& view : host.itemsInHostOrder()) host.state().computeItem(view);
}

LoadCounts fullLoad() {
    memory::Host host;
    loadInto(host);
    // The call count is read right after the load, so it covers the load alone.
    LoadCounts counts{0, host.callCount()};
    for (const Ptr<ItemView>& view : host.registered())
        counts.items += dynamic_cast<memory::Registered*>(view.get())->computed;
    return counts;
}

std::vector<std::string> namesOfKind(const memory::Host& host, Int32 kind) {
    std::vector<std::string> out;
    for (const Ptr<ItemView>& view : host.registered())
        if (kindOf(view) == kind)
            out.push_back(memory::state<memory::ItemReferenceObject>(
                              dynamic_cast<memory::Registered*>(view.get())->reference)
                              ->name);
    return out;
}

std::string heaviestOfKind(memory::Host& host, Int32 kind) {
    std::string heaviest;
    std::size_t most = 0;
    for (const std::string& name : namesOfKind(host, kind)) {
        const std::size_t before = host.callCount();
        host.compute(name);
        // Example: counts of 40 before and 52 after give 12. A later item that also makes 12 calls
        // doesn't replace this one, because only a strictly larger count wins. The result is empty
        // when no item of the kind makes any call.
        if (const std::size_t calls = host.callCount() - before; calls > most) {
            most = calls;
            heaviest = name;
        }
    }
    return heaviest;
}

}  // namespace bench
