#include "shell/ComponentClasses.h"

namespace shell {

// A function-local static, so there is exactly one count per loaded copy of the library.
platform::ModuleCount& moduleCount() {
    static platform::ModuleCount count;
    return count;
}

}  // namespace shell
