// ddhost: the command-line host of the component. Global options, the command table and the
// translation of every failure into one line on stderr and a documented exit code.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "platform/Registry.h"
#include "qbx/Version.h"
#include "session/Language.h"
#include "session/TextEscape.h"
#include "tools/ddhost/Arguments.h"
#include "tools/ddhost/Commands.h"

namespace ddhost {

namespace {

// Whether a command talks to the device given with --device.
enum class DeviceUse { None, Optional, Required };

// One row of the command table: usage is the synopsis shown in help, summary the line under it,
// run the handler that receives the Context and the arguments after the command name, and device
// whether --device is refused, allowed or required.
struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view summary;
    int (*run)(Context&, const Args&);
    DeviceUse device = DeviceUse::None;
};

// Help lists the commands in this order, and run finds a command by a linear search for its exact
// name.
constexpr Command commands[] = {
    {"register", "register [LIBRARY]", "register the component (default: QBXORV_Z110a0201.so next to ddhost)",
     runRegister},
    {"unregister", "unregister [LIBRARY]", "remove the component's registration", runUnregister},
    {"info", "info", "registration state, identity answers and resources of the registered component", runInfo},
    {"dump", "dump [--set NAME=VALUE]... [--force] [--drop ARRAY[INDEX] | --drop COLLECTION.MEMBER]...",
     "every identity answer and every computed item as one JSON document", runDump},
    {"list", "list [menus|variables|methods|commands] [--lang en|de|fr|it|kt]",
     "the names of the menus, variables, methods or commands (default: all four), with their labels", runList},
    {"menu", "menu NAME [--lang en|de|fr|it|kt] [--set NAME=VALUE]... [--drop ...]...",
     "the menu as a tree with labels, current values, units and validity; with --device the device's values",
     runMenu, DeviceUse::Optional},
    {"run", "run METHOD [--json] [--code COMMAND=RESPONSE]... [--abort-after-send N] [--abort-methods NAME,...] [--set ...] [--drop ...]",
     "the method's run: each command sent with its answer and how the run ended (--json: the host calls it makes); "
     "a dry run, or with --device its sends go to the device",
     runRun, DeviceUse::Optional},
    {"serve", "serve [--port N] [--bind ADDR --token-file FILE] [--new-token FILE] [--dataset FILE] [--lang en|de|fr|it|kt] [--set NAME=VALUE]... [--drop ...]...",
     "the browser host: the device's page and its JSON API on http://127.0.0.1:N/ until SIGINT or SIGTERM; with --device "
     "the device's values first, then writes, refreshes and method runs go to it; with --dataset the offline tree edits "
     "the dataset file and saves it back",
     runServe, DeviceUse::Optional},
    {"upload", "upload [--verbose] [--all] [--json] [--dry-run]",
     "with --device: every value that the device's read commands carry, with units, grouped by menu; --verbose: "
     "the exchanges too; --all: the values that no menu shows too; --dry-run: the reads it would send, what each "
     "carries and their time on a 1200-baud loop, after the identity check alone",
     runUpload,
     DeviceUse::Required},
    {"read", "read VARIABLE [--json]", "with --device: reads the variable with the commands that carry it", runRead,
     DeviceUse::Required},
    {"status", "status [--json] [--lang en|de|fr|it|kt]",
     "with --device: the device's health (OK, warning or failure) and the status bits that are set, from the "
     "status byte and command 48",
     runStatus, DeviceUse::Required},
    {"scan", "scan [--addresses N-M]",
     "with --device: which devices answer command 0 at polling addresses 0 to 63 (or N to M), and who they are",
     runScan, DeviceUse::Required},
    {"listen", "listen [--frames N] [--seconds S]",
     "with --device: the burst frames of a device in burst mode (on the loop, or published over HART-IP), decoded, "
     "until N frames or S seconds",
     runListen, DeviceUse::Required},
    {"write", "write VARIABLE VALUE [--json]",
     "with --device: writes the variable (through its post-edit methods where it has them), after reading it", runWrite,
     DeviceUse::Required},
    {"save", "save FILE [--lang en|de|fr|it|kt]", "with --device: uploads the device's configuration into a dataset file",
     runSave, DeviceUse::Required},
    {"diff", "diff (FILE | --device URL) (FILE | --device URL) [--lang en|de|fr|it|kt]",
     "the configuration values that differ; exit 0 when equal, 1 when they differ", runDiff},
    {"download", "download FILE [--dry-run] [--yes] [--keep-going]",
     "with --device: writes a dataset file's changed values to the device, units first, after a confirmation",
     runDownload, DeviceUse::Required},
    {"new", "new FILE [--from-device]",
     "writes a dataset file to plan a device's configuration at the desk: every configuration variable without a value "
     "(the component gives none), or with --from-device (and --device) the device's configuration, as save does",
     runNew, DeviceUse::Optional},
    {"set", "set FILE NAME=VALUE...", "changes values of a dataset file, checked as a write to the device is", runSet},
    {"report", "report (FILE | --device URL) [--as-found FILE] [--lang en|de|fr|it|kt] [--pdf OUT.pdf | --html OUT.html]",
     "a printable configuration report: the device, its menu tree with values and units, its status; with --device "
     "and --as-found (the dataset saved on arrival) the as-found/as-left record: the values found, every change "
     "made since with its outcome, the values left, and fields for signature and date",
     runReport, DeviceUse::Optional},
    {"loop-test", "loop-test [MA]... [--yes] [--hold SECONDS]",
     "with --device: fixes the loop current at each current (default 4 12 20 mA) and shows what the device "
     "confirms; asks first on a terminal (--yes in scripts); each step is held until Enter on a terminal, else "
     "SECONDS (default 5); fixed-current mode is always left at the end, on Abort (a), SIGINT or SIGTERM "
     "(exit 128 + the signal), a time-out, or once a lost link answers again; ended early: exit 1",
     runLoopTest, DeviceUse::Required},
    {"master-reset", "master-reset [--yes]",
     "with --device: restarts the device (command 42), waits for it to answer again, checks it is the same device "
     "and uploads its values again; asks first on a terminal (--yes in scripts)",
     runMasterReset, DeviceUse::Required},
    {"fleet", "fleet run --plant FILE [--engine URL] [--seconds N] | fleet (devices | findings | audit) [--engine URL] [--json] | fleet approve (DEVICE-ID | --all) [--engine URL] | fleet engine migrate FROM TO",
     "the plant's devices watched together: run is a worker that owns the plant file's lines and polls their devices (until SIGTERM, or N seconds); the others read the fleet's store (default: sqlite: $XDG_STATE_HOME/qbx/fleet.db, else "
     "~/.local/state/qbx/fleet.db; postgresql://... for many workers): the devices found, the findings (drift), the audit "
     "trail; approve a device's configuration read as its approved dataset; copy a store to another engine",
     runFleet},
};

// Builds the whole help from the command table, then adds the global options and the exit codes;
// run prints it to stdout for -h and --help.
void usage(std::ostream& out) {
    out << "usage: ddhost [--registry FILE] [--device hart-ip://HOST:PORT [--address N | --tag TAG]] COMMAND [ARGS]\n\n"
           "commands:\n";
    for (const Command& c : commands) out << "  " << c.usage << "\n      " << c.summary << "\n";
    out << "\noptions:\n"
           "  --registry FILE  the registry file (default: $QBX_REGISTRY, else registry.txt next to ddhost when\n"
           "                   there is one, as in a build folder, else ~/.config/qbx/registry.txt)\n"
           "  --device hart-ip://HOST[:PORT]\n"
           "                   the device, over HART-IP (HOST: a name or IPv4 address; empty: 127.0.0.1; PORT: 5094)\n"
           "  --device hart-ip+udp://HOST[:PORT]\n"
           "                   the same over UDP\n"
           "  --device hart-ips://HOST[:PORT]?psk-identity=ID&psk-key-file=FILE | ?ca=FILE[&cert=FILE&key=FILE]\n"
           "                   HART-IP version 2 over TLS: a pre-shared key (in hex, in a file only its owner may\n"
           "                   read) or certificates\n"
           "  --device serial:///dev/ttyUSB0[?address=N&rts=1&master=secondary&preambles=N]\n"
           "                   the device on a loop, through a HART modem (1200 baud, 8O1); rts=1 keys RTS while\n"
           "                   sending, master=secondary sends as a secondary master\n"
           "  --address N      the device's polling address, 0 to 63 (default 0)\n"
           "  --tag TAG        find the device by its tag (command 11) instead of its polling address\n"
           "  --timeout MS     how long to wait for each answer of the device (default 3000; scan: 100, on a loop 349)\n"
           "                   (--device, --address, --tag and --timeout mean the same before or after COMMAND;\n"
           "                   for diff and report a --device is one of the two sides)\n"
           "  --set NAME=VALUE (dump, menu, run, serve) a current value, checked as a write's value is\n"
           "  --force          (with --set) sets the values unchecked, as written\n"
           "  --lang CODE      (list, menu, serve, save, diff, report) the language of labels and texts:\n";
    // The language list comes from session::kLanguages, so every code in that table is printed
    // with its name.
    for (const session::Language& language : session::kLanguages)
        out << "                   " << language.code << "  " << language.name << "\n";
    out << "  -h, --help       this text\n"
           "  --version        the version of ddhost\n"
           "\nexit codes:\n"
           "  0 success\n"
           "  1 the component reported a failure\n"
           "  2 unknown command or option, wrong arguments\n"
           "  3 registry file missing, unreadable or damaged, or the component is not registered\n"
           "  4 the library cannot be loaded or is not an in-process server\n"
           "  5 the library does not provide a registered class\n"
           "  6 the device cannot be reached, does not answer in time, breaks the protocol, reports a\n"
           "    communication error, is not the device the component describes, or a write's outcome is unknown\n"
           "  7 the device answered a read, a write or a method run's command with an error response code\n"
           "  8 status: the device reports a failure\n"
           "  9 run: the method run was aborted\n";
}

// The folder of the running executable, read from /proc/self/exe; when that link cannot be read,
// the current folder is used instead. Both the registry.txt lookup and the Context use it.
std::filesystem::path executableFolder() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

int run(int argc, char** argv) {
    // argv[0] is dropped. at walks the global options and then marks the command name.
    Args args(argv + 1, argv + argc);
    std::size_t at = 0;
    std::optional<std::string> registry;
    // Set by --device. For diff and report it is moved into the command's arguments and cleared.
    std::optional<QBXHartComps::hart::DeviceUrl> device;
    // Only the reply time-out is set from the options; the other fields keep their defaults.
    QBXHartComps::hart::HartIpTimeouts timeouts;
    // timeoutGiven goes into the Context, so a command can tell a chosen --timeout from the
    // default. addressGiven serves the consistency checks below.
    bool timeoutGiven = false, addressGiven = false;
    std::uint8_t pollingAddress = 0;
    std::optional<std::string> tag;
    // The options that say which device and how to reach it, at args[i]; false for any other argument.
    auto deviceOption = [&](const Args& from, std::size_t& i) {
        // Each option it recognizes overwrites the variable it sets, so when an option is
        // repeated, the last one counts.
        if (auto url = optionValue(from, i, "--device")) {
            try {
                // parseDeviceUrl reports a bad URL with std::invalid_argument, which becomes a
                // usage failure that carries its message.
                device = QBXHartComps::hart::parseDeviceUrl(*url);
            } catch (const std::invalid_argument& e) {
                throw Failure(ExitUsage, "--device: " + std::string(e.what()));
            }
        } else if (auto ms = optionValue(from, i, "--timeout")) {
            unsigned v = 0;
            auto [end, ec] = std::from_chars(ms->data(), ms->data() + ms->size(), v);
            // Accepts 1 to 600000 ms, which is up to ten minutes per answer; "", "0", "3000ms" and
            // 600001 are all refused.
            if (ms->empty() || ec != std::errc() || end != ms->data() + ms->size() || v < 1 || v > 600000) {
                throw Failure(ExitUsage, "--timeout " + *ms + ": expected milliseconds from 1 to 600000");
            }
            timeouts.reply = std::chrono::milliseconds(v);
            timeoutGiven = true;
        } else if (auto n = optionValue(from, i, "--address")) {
            unsigned v = 0;
            auto [end, ec] = std::from_chars(n->data(), n->data() + n->size(), v);
            // Polling addresses run from 0 to 63. from_chars into an unsigned accepts no minus
            // sign, so "-1" is refused too.
            if (n->empty() || ec != std::errc() || end != n->data() + n->size() || v > 63) {
                throw Failure(ExitUsage, "--address " + *n + ": expected a polling address from 0 to 63");
            }
            pollingAddress = static_cast<std::uint8_t>(v);
            addressGiven = true;
        } else if (auto text = optionValue(from, i, "--tag")) {
            // A tag holds 1 to 8 characters; an empty or longer text is a usage failure.
            if (text->empty() || text->size() > 8) throw Failure(ExitUsage, "--tag " + *text + ": expected 1 to 8 characters");
            tag = *text;
        } else {
            return false;
        }
        return true;
    };
    // The global options end at the first argument that does not start with '-', which is taken as
    // the command name.
    for (; at < args.size() && args[at].starts_with("-"); ++at) {
        const std::string& option = args[at];
        // -h, --help and --version answer at once, even if options after them would be wrong.
        if (option == "-h" || option == "--help") {
            usage(std::cout);
            return ExitOk;
        } else if (option == "--version") {
            std::cout << "ddhost " << qbx::version << "\n";
            return ExitOk;
        } else if (option == "--registry") {
            // --registry takes the next argument as the file; --registry=FILE takes the text after
            // the equals sign.
            if (++at == args.size()) throw Failure(ExitUsage, "--registry needs a file name");
            registry = args[at];
        } else if (option.starts_with("--registry=")) {
            registry = option.substr(std::string_view("--registry=").size());
        } else if (!deviceOption(args, at)) {
            throw Failure(ExitUsage, "unknown option " + option + " (see ddhost --help)");
        }
        // Checked after every option, so both "--registry=" and an empty separate value are
        // refused.
        if (registry && registry->empty()) throw Failure(ExitUsage, "--registry needs a file name");
    }
    if (at == args.size()) throw Failure(ExitUsage, "no command given (see ddhost --help)");
    const std::string& name = args[at];
    // The device's options mean the same before the command and after it. diff and report take
    // --device as one of their sides: given before the command, it is that side.
    const bool deviceIsSide = name == "diff" || name == "report";
    // The arguments handed to the command: everything after its name except the device options
    // taken globally.
    Args commandArgs;
    for (std::size_t i = at + 1; i < args.size(); ++i) {
        // For diff and report, a --device after the command stays in the command's arguments,
        // together with its value when that is a separate word. --address, --tag and --timeout are
        // still taken globally.
        if (deviceIsSide && (args[i] == "--device" || args[i].starts_with("--device="))) {
            commandArgs.push_back(args[i]);
            if (args[i] == "--device" && i + 1 < args.size()) commandArgs.push_back(args[++i]);
        } else if (!deviceOption(args, i)) {
            commandArgs.push_back(args[i]);
        }
    }
    if (deviceIsSide && device) {
        // A global --device becomes the first side, so "ddhost --device URL diff FILE" reaches
        // diff as "--device URL FILE". Clearing device afterwards lets diff and report pass the
        // table's check for commands that take no device.
        commandArgs.insert(commandArgs.begin(), {"--device", device->text()});
        device.reset();
    }
    // Whether the command's own arguments name a device side; this counts as a device for the
    // --address and --tag check below.
    const bool sideGiven = std::any_of(commandArgs.begin(), commandArgs.end(),
                                       [](const std::string& a) { return a == "--device" || a.starts_with("--device="); });
    // A serial URL's address= must agree with --address, so address=3 with --address 5 is refused.
    // The URL's value then counts as a given address, so combining it with --tag is refused as
    // well.
    if (const auto* port = device ? device->serial() : nullptr; port && port->address) {
        if (addressGiven && pollingAddress != *port->address) throw Failure(ExitUsage, "--address and the URL's address= differ");
        pollingAddress = *port->address;
        addressGiven = true;
    }
    if (addressGiven && tag) throw Failure(ExitUsage, "--address and --tag both say where the device is: give one");
    // --address and --tag need a device to point into, except in diff and report when a side names
    // one.
    if ((addressGiven || tag) && !device && !(deviceIsSide && sideGiven))
        throw Failure(ExitUsage, "--address and --tag need the device: --device hart-ip://HOST:PORT");
    // Without --registry or QBX_REGISTRY, a registry.txt beside the executable is used when it is
    // a regular file; otherwise registry stays unset.
    if (!registry && !::getenv("QBX_REGISTRY")) {
        std::error_code ec;
        std::filesystem::path beside = executableFolder() / "registry.txt";
        if (std::filesystem::is_regular_file(beside, ec)) registry = beside.string();
    }
    // The library reads the registry's location from the environment, so the option goes there.
    if (registry && ::setenv("QBX_REGISTRY", registry->c_str(), 1) != 0) {
        throw Failure(ExitFailed, "cannot set QBX_REGISTRY");
    }
    for (const Command& c : commands) {
        if (c.name != name) continue;
        // A command whose entry says None refuses a device, Required insists on one, and Optional
        // takes either.
        if (device && c.device == DeviceUse::None) throw Failure(ExitUsage, name + " does not talk to a device (--device)");
        if (!device && c.device == DeviceUse::Required) throw Failure(ExitUsage, name + " needs the device: --device hart-ip://HOST:PORT");
        std::filesystem::path registryFile;
        try {
            // Resolved only after QBX_REGISTRY has been set above; a platform error here counts as
            // a registry failure.
            registryFile = platform::Registry::defaultFile();
        } catch (const platform::Error& e) {
            throw Failure(ExitRegistry, e.what());
        }
        // The last field records whether stderr is a terminal.
        Context context{std::cout, registryFile, executableFolder(), device, timeouts, timeoutGiven, pollingAddress, tag,
                        ::isatty(STDERR_FILENO) == 1};
        return c.run(context, commandArgs);
    }
    // Reached only when no table entry has this name.
    throw Failure(ExitUsage, "unknown command " + name + " (see ddhost --help)");
}

}  // namespace

// The default library file, QBXORV_Z110a0201.so, in the Context's hostFolder, which is the
// executable's folder or, failing that, the current folder.
std::filesystem::path defaultLibrary(const Context& context) { return context.hostFolder / "QBXORV_Z110a0201.so"; }

}  // namespace ddhost

int main(int argc, char** argv) {
    using namespace ddhost;
    // Every failure leaves run as an exception and becomes one line on stderr: a Failure exits
    // with its own code, and any other exception exits with ExitFailed.
    try {
        return run(argc, argv);
    } catch (const Failure& f) {
        // Messages name texts of files, devices and arguments: none reaches the terminal raw.
        std::cerr << "ddhost: " << session::escapeControls(f.what()) << "\n";
        return f.code();
    } catch (const std::exception& e) {
        std::cerr << "ddhost: " << session::escapeControls(e.what()) << "\n";
        return ExitFailed;
    } catch (...) {
        std::cerr << "ddhost: unexpected failure\n";
        return ExitFailed;
    }
}
