#pragma once
// Current values that the catalogues' rules read. Each call looks the variable up through the
// Kernel and reads its value anew; nothing is kept.
#include <string_view>

#include "hostlib/QBXHartComps.h"

namespace base {

using namespace QBXHartComps;

// The value that the host currently holds for variable `name`.
Variant currentValue(const Ptr<Kernel>& kernel, std::string_view name);

// Whether service_index is 0, compared as the platform's "=" compares VARIANTs.
bool serviceIndexIsZero(const Ptr<Kernel>& kernel);

}  // namespace base
