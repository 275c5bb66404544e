#pragma once
// What the library knows about itself: where it was loaded from, and the visibility markers
// that keep its internals bound to this very copy of the library.
#include <string>

// Internal to the library: never interposed by another loaded copy of it.
#define QBX_LOCAL __attribute__((visibility("hidden")))
// An entry point that hosts look up by name.
#define QBX_EXPORT extern "C" __attribute__((visibility("default")))

namespace shell {

// Absolute path of the library file, as it was loaded (not resolving symbolic links).
QBX_LOCAL std::string moduleFile();
// The folder of moduleFile(), without a closing separator.
QBX_LOCAL std::string moduleFolder();

}  // namespace shell
