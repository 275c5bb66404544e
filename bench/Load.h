#pragma once
// What the benchmarks and the instruction-count driver share: a full load of the component into a
// fresh in-memory host, and the names of the items the per-item benchmarks pick.
#include <cstddef>
#include <string>
#include <vector>

#include "hostlib/MemoryHost.h"

namespace bench {

using namespace QBXHartComps;

// What one full load did.
struct LoadCounts {
    std::size_t items = 0;      // registered items the component has filled
    std::size_t hostCalls = 0;  // host calls the component made (creations included)
};

// A fresh host (recorder off, as a host that records nothing), the component's data model, the
// eight Init operations, then every registered item computed once, kind by kind in the host's order.
// An item that another item's builder already reached through the Kernel is not computed again.
LoadCounts fullLoad();

// The same steps on a host the caller owns, which keeps the computed objects.
void loadInto(memory::Host& host);

// The data model of the component, as a host creates it.
Ptr<IDDDataModel> newModel();

// The name of each registered item of `kind`, in registration order.
std::vector<std::string> namesOfKind(const memory::Host& host, Int32 kind);

// The item of `kind` whose computation makes the most host calls (the first such in registration
// order), measured on a loaded host. Host calls are the bulk of an item's cost.
std::string heaviestOfKind(memory::Host& host, Int32 kind);

// The benchmarks registered at run time, once their item names are known.
void registerComponentBenchmarks();
void registerProcessBenchmarks();
void registerServeBenchmarks();

}  // namespace bench
