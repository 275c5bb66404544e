#pragma once
// Counting of heap allocations (operator new) by the library whose code asked for them: while
// tracking is on, each allocation is charged to the innermost caller outside the C++ runtime and
// libc, with that caller's address, so that a script can name the line (addr2line).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace bench::allocations {

// Where an allocation was asked for: the library file, the offset of the call site in it, and the
// (mangled) standard template that allocated on its behalf, when one lies between the two.
struct Site {
    std::string file;
    std::uintptr_t offset;
    std::string via;
    auto operator<=>(const Site&) const = default;
};

// Starts counting on the calling thread, forgetting what was counted before.
void start();
// Stops counting and returns the allocations by site.
std::map<Site, std::size_t> stop();

}  // namespace bench::allocations
