#pragma once
// ddhost, the command-line host: what every command shares. A command is one function in its
// own file, listed in the command table of Main.cpp.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "wire/HartDeviceUrl.h"

namespace ddhost {

// Exit codes, documented in `ddhost --help` and the README.
enum Exit : int {
    ExitOk = 0,
    ExitFailed = 1,    // the component (or a host call) reported a failure
    ExitUsage = 2,     // unknown command or option, wrong arguments
    ExitRegistry = 3,  // registry file unreadable or damaged, component not registered
    ExitLibrary = 4,   // the library cannot be loaded or lacks an entry point
    ExitClass = 5,     // the library does not provide a registered class
    ExitDevice = 6,    // the device cannot be reached, does not answer in time or breaks the protocol
    ExitRefused = 7,   // the device answered a read or write with an error response code
    ExitDeviceFailure = 8,  // status: the device reports a failure
    ExitAborted = 9,        // run: the method run was aborted
};

// A failure that ends the command: one line for stderr and the exit code.
class Failure : public std::runtime_error {
public:
    Failure(Exit code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Exit code() const noexcept { return code_; }

private:
    Exit code_;
};

struct Context {
    std::ostream& out;
    std::filesystem::path registry;    // the registry file in use (also in QBX_REGISTRY)
    std::filesystem::path hostFolder;  // the folder of the ddhost executable
    std::optional<QBXHartComps::hart::DeviceUrl> device;       // --device
    QBXHartComps::hart::HartIpTimeouts timeouts;               // --timeout sets the reply timeout
    bool timeoutGiven = false;                                 // --timeout was given
    std::uint8_t pollingAddress = 0;                           // --address
    std::optional<std::string> tag;                            // --tag: the device found by its tag
    bool progress = false;  // long work shows a progress line on stderr (a terminal, no --json)
};

using Args = std::vector<std::string>;

// The component's library next to ddhost.
std::filesystem::path defaultLibrary(const Context& context);

int runRegister(Context& context, const Args& args);
int runUnregister(Context& context, const Args& args);
int runInfo(Context& context, const Args& args);
int runDump(Context& context, const Args& args);
int runList(Context& context, const Args& args);
int runMenu(Context& context, const Args& args);
int runRun(Context& context, const Args& args);
int runServe(Context& context, const Args& args);
int runUpload(Context& context, const Args& args);
int runRead(Context& context, const Args& args);
int runWrite(Context& context, const Args& args);
int runScan(Context& context, const Args& args);
int runStatus(Context& context, const Args& args);
int runListen(Context& context, const Args& args);
int runSave(Context& context, const Args& args);
int runDiff(Context& context, const Args& args);
int runDownload(Context& context, const Args& args);
int runNew(Context& context, const Args& args);
int runSet(Context& context, const Args& args);
int runReport(Context& context, const Args& args);
int runFleet(Context& context, const Args& args);
// fleet run: the worker (FleetRun.cpp), on the engine that `engineUrl` names.
int runFleetWorker(Context& context, const Args& args, const std::string& engineUrl);
int runLoopTest(Context& context, const Args& args);
int runMasterReset(Context& context, const Args& args);

}  // namespace ddhost
