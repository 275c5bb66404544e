#pragma once
// The registry entries of an in-process server for the component's two classes, its two own
// default interfaces and its type library.
#include <string>

#include "platform/Registry.h"
#include "shell/Module.h"

namespace shell {

// Adds the entries naming `file` (the library's absolute path) as the server.
QBX_LOCAL void addRegistration(platform::Registry::Keys& keys, const std::string& file);
// Removes every entry that addRegistration writes.
QBX_LOCAL void removeRegistration(platform::Registry::Keys& keys);

}  // namespace shell
