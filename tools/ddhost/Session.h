#pragma once
// The component's data model loaded into an in-memory host, as the dump, menu and run commands
// use it: registered, with the values and drops given on the command line.
#include <memory>
#include <string>
#include <vector>

#include "hostlib/MemoryHost.h"
#include "tools/ddhost/Arguments.h"
#include "tools/ddhost/Loader.h"

namespace ddhost {

inline constexpr const char* progIdKernelInformation = "QBXORV_Z110a0201.KernelInformation";
inline constexpr const char* progIdDDDataModel = "QBXORV_Z110a0201.DDDataModel";

// What --set and --drop asked for, in the order given (a later --set of a variable replaces its value).
// A --set value is checked as a write's value is (type, limits, edit format, enumeration, ...);
// --force sets it unchecked, as it is written, for the broken states that tests look at.
struct SessionOptions {
    std::vector<Assignment> values;
    std::vector<Drop> drops;
    bool force = false;

    // Takes a --set, --drop or --force at args[at], advancing `at` past its value; false for any other argument.
    bool take(const Args& args, std::size_t& at);
};

class Session {
public:
    // Creates the host, then the data model from the registry as a host does, runs the eight Init
    // operations (the values are set right after InitVariables, when the variables exist) and
    // hands the drops to the host. Nothing is computed yet.
    Session(const Context& context, const SessionOptions& options);
    // Releases the host and with it every object of the component before the library is unloaded.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QBXHartComps::memory::Host& host() { return *host_; }
    // A second host with the component, loaded and initialised as the first one: the offline
    // dataset of `serve`, which never reaches a device. Created on first use.
    QBXHartComps::memory::Host& offlineHost();
    const std::vector<Assignment>& values() const { return values_; }

    // Writes the diagnostic texts the component has written so far, one a line, to stderr.
    void reportDiagnostics() const;

    // Another object of the component, created from the registry by its ProgID. Release it before the Session.
    template <class I>
    Ptr<I> create(const std::string& progId) {
        return libraries_.create<I>(lookupClass(keys_, progId, registryFile_));
    }

private:
    // A host with the data model loaded, initialised, with the values and drops applied.
    std::unique_ptr<QBXHartComps::memory::Host> loadHost();

    std::filesystem::path registryFile_;
    platform::Registry::Keys keys_;
    std::filesystem::path server_;  // the data model's library
    Libraries libraries_;  // declared first, so unloaded last
    std::unique_ptr<QBXHartComps::memory::Host> host_, offline_;
    std::vector<Assignment> values_;
    std::vector<Drop> drops_;
    bool force_;
};

}  // namespace ddhost
