// ddhost register [LIBRARY] / ddhost unregister [LIBRARY]: the library's own registration
// entry points, run against the registry file in use.
#include <ostream>

#include "tools/ddhost/Loader.h"

namespace ddhost {

namespace {

std::filesystem::path libraryArgument(const Context& context, const Args& args, const char* command) {
    if (args.size() > 1) throw Failure(ExitUsage, std::string(command) + ": too many arguments (expected [LIBRARY])");
    if (!args.empty() && args[0].starts_with("-")) {
        throw Failure(ExitUsage, std::string(command) + ": unknown option " + args[0]);
    }
    return args.empty() ? defaultLibrary(context) : std::filesystem::path(args[0]);
}

// Reads the registry first, so that a damaged file is reported with its reason rather than as
// the bare code the entry point returns.
void checkRegistry(const Context& context) {
    try {
        platform::Registry(context.registry).read();
    } catch (const platform::Error& e) {
        throw Failure(ExitRegistry, e.what());
    }
}

void check(HResult hr, const char* entry, const Library& library) {
    if (hr >= 0) return;
    bool registry = hr == platform::REGDB_E_READREGDB || hr == platform::REGDB_E_WRITEREGDB;
    throw Failure(registry ? ExitRegistry : ExitFailed,
                  std::string(entry) + " of " + library.file().string() + " failed: " + describe(hr));
}

}  // namespace

int runRegister(Context& context, const Args& args) {
    std::filesystem::path file = libraryArgument(context, args, "register");
    checkRegistry(context);
    Library library(file);
    check(library.registerServer(), "DllRegisterServer", library);
    context.out << "registered " << library.file().string() << " in " << context.registry.string() << "\n";
    return ExitOk;
}

int runUnregister(Context& context, const Args& args) {
    std::filesystem::path file = libraryArgument(context, args, "unregister");
    checkRegistry(context);
    Library library(file);
    check(library.unregisterServer(), "DllUnregisterServer", library);
    context.out << "unregistered " << library.file().string() << " from " << context.registry.string() << "\n";
    return ExitOk;
}

}  // namespace ddhost
