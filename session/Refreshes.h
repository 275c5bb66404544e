#pragma once
// What a change of a variable may change besides it, as the description says: the left sides of
// the refresh relations that it is on the right side of and, for a unit variable, the values
// expressed in that unit (a device converts what it stores in a unit when the unit changes).
#include <map>
#include <string>
#include <vector>

#include "hostlib/MemoryHost.h"

namespace session {

// Variable -> the items its change may change, each once, in the order the relations name them.
using Refreshes = std::map<std::string, std::vector<std::string>>;

// Computes the unit and refresh relations of `host`; the caller must make it current on its thread.
Refreshes learnRefreshes(QBXHartComps::memory::Host& host);

}  // namespace session
