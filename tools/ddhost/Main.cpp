// ddhost: the command-line host of the component. Global options, the command table and the
// translation of every failure into one line on stderr and a documented exit code.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "platform/Registry.h"
#include "tools/ddhost/Commands.h"

namespace ddhost {

namespace {

struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view summary;
    int (*run)(Context&, const Args&);
};

constexpr Command commands[] = {
    {"register", "register [LIBRARY]", "register the component (default: QBXORV_Z110a0201.so next to ddhost)",
     runRegister},
    {"unregister", "unregister [LIBRARY]", "remove the component's registration", runUnregister},
    {"info", "info", "registration state, identity answers and resources of the registered component", runInfo},
    {"dump", "dump [--set NAME=VALUE]... [--drop ARRAY[INDEX] | --drop COLLECTION.MEMBER]...",
     "every identity answer and every computed item as one JSON document", runDump},
    {"menu", "menu NAME [--lang en|de|fr|it|kt] [--set NAME=VALUE]... [--drop ...]...",
     "the menu as a tree with labels, current values, units and validity", runMenu},
    {"run", "run METHOD [--code COMMAND=RESPONSE]... [--abort-after-send N] [--abort-methods NAME,...] [--set ...] [--drop ...]",
     "a dry run of the method: the host calls it makes, as JSON", runRun},
    {"serve", "serve [--port N] [--bind ADDR --token-file FILE] [--lang en|de|fr|it|kt] [--set NAME=VALUE]... [--drop ...]...",
     "the browser host: the device's page and its JSON API on http://127.0.0.1:N/ until SIGINT or SIGTERM", runServe},
};

void usage(std::ostream& out) {
    out << "usage: ddhost [--registry FILE] COMMAND [ARGS]\n\ncommands:\n";
    for (const Command& c : commands) out << "  " << c.usage << "\n      " << c.summary << "\n";
    out << "\noptions:\n"
           "  --registry FILE  the registry file (default: $QBX_REGISTRY, else ~/.config/qbx/registry.txt)\n"
           "  -h, --help       this text\n"
           "\nexit codes:\n"
           "  0 success\n"
           "  1 the component reported a failure\n"
           "  2 unknown command or option, wrong arguments\n"
           "  3 registry file missing, unreadable or damaged, or the component is not registered\n"
           "  4 the library cannot be loaded or is not an in-process server\n"
           "  5 the library does not provide a registered class\n";
}

std::filesystem::path executableFolder() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

int run(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    std::size_t at = 0;
    std::optional<std::string> registry;
    for (; at < args.size() && args[at].starts_with("-"); ++at) {
        const std::string& option = args[at];
        if (option == "-h" || option == "--help") {
            usage(std::cout);
            return ExitOk;
        } else if (option == "--registry") {
            if (++at == args.size()) throw Failure(ExitUsage, "--registry needs a file name");
            registry = args[at];
        } else if (option.starts_with("--registry=")) {
            registry = option.substr(std::string_view("--registry=").size());
        } else {
            throw Failure(ExitUsage, "unknown option " + option + " (see ddhost --help)");
        }
        if (registry && registry->empty()) throw Failure(ExitUsage, "--registry needs a file name");
    }
    if (at == args.size()) throw Failure(ExitUsage, "no command given (see ddhost --help)");
    // The library reads the registry's location from the environment, so the option goes there.
    if (registry && ::setenv("QBX_REGISTRY", registry->c_str(), 1) != 0) {
        throw Failure(ExitFailed, "cannot set QBX_REGISTRY");
    }
    const std::string& name = args[at];
    for (const Command& c : commands) {
        if (c.name != name) continue;
        std::filesystem::path registryFile;
        try {
            registryFile = platform::Registry::defaultFile();
        } catch (const platform::Error& e) {
            throw Failure(ExitRegistry, e.what());
        }
        Context context{std::cout, registryFile, executableFolder()};
        return c.run(context, Args(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end()));
    }
    throw Failure(ExitUsage, "unknown command " + name + " (see ddhost --help)");
}

}  // namespace

std::filesystem::path defaultLibrary(const Context& context) { return context.hostFolder / "QBXORV_Z110a0201.so"; }

}  // namespace ddhost

int main(int argc, char** argv) {
    using namespace ddhost;
    try {
        return run(argc, argv);
    } catch (const Failure& f) {
        std::cerr << "ddhost: " << f.what() << "\n";
        return f.code();
    } catch (const std::exception& e) {
        std::cerr << "ddhost: " << e.what() << "\n";
        return ExitFailed;
    } catch (...) {
        std::cerr << "ddhost: unexpected failure\n";
        return ExitFailed;
    }
}
