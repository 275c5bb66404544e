#pragma once
// The names of the component's items, and the names a user probably meant when a name given on
// the command line is unknown.
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/MemoryHost.h"

namespace ddhost {

// The registered items of `kind` (KindMenu, KindVariable, KindMethod, ...), in registration order.
std::vector<std::string> itemNames(const QBXHartComps::memory::Host& host, QBXHartComps::Int32 kind);

// The candidates a user probably meant by `name`: those equal to it but for case, else those
// within a small edit distance of it or containing it (four characters or more), case ignored,
// closest first (at most three).
std::vector<std::string> closeNames(std::string_view name, const std::vector<std::string>& candidates);

// "no WHAT named NAME", followed by " (did you mean A or B?)" when some item of `kind` is close.
std::string unknownName(const QBXHartComps::memory::Host& host, QBXHartComps::Int32 kind, std::string_view what,
                        std::string_view name);

}  // namespace ddhost
