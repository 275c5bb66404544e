/*
 * Reads variables' current values through the Kernel, each call making a new reference;
 * service_index is compared with an Int16 zero Variant.
 */
#include "base/Values.h"

#include "base/Registration.h"

namespace base {

Variant currentValue(const Ptr<Kernel>& kernel, std::string_view name) {
    return kernel->GetVariable(makeReference(name, KindVariable))->Value();
}

bool serviceIndexIsZero(const Ptr<Kernel>& kernel) { return currentValue(kernel, "service_index") == Variant(Int16{0}); }

}  // namespace base
