#pragma once
// Loads the component the way a host does: the ProgID leads through the registry to a class id
// and its server file; the server is loaded with dlopen, and its DllGetClassObject hands out the
// class factory that creates the object.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hostlib/QBXHartComps.h"
#include "platform/Registry.h"
#include "platform/EntryPoints.h"
#include "tools/ddhost/Commands.h"

namespace ddhost {

using platform::Guid;
using platform::HResult;
using platform::Ptr;

// "0x80040111 (CLASS_E_CLASSNOTAVAILABLE)" for the codes ddhost meets, else the number alone.
std::string describe(HResult hr);

// One loaded component library with its entry points.
class Library {
public:
    // Throws Failure(ExitLibrary) when the file cannot be loaded or lacks an entry point.
    explicit Library(const std::filesystem::path& file);
    // Unloads the library when it agrees that nothing of it is alive.
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::filesystem::path& file() const { return file_; }
    HResult registerServer() const { return registerServer_(); }
    HResult unregisterServer() const { return unregisterServer_(); }
    HResult canUnloadNow() const { return canUnloadNow_(); }

    // The class factory of `clsid`; Failure(ExitClass) when the library does not provide it.
    Ptr<platform::IClassFactory> classObject(const Guid& clsid) const;
    // A new object of `clsid` as interface I; Failure(ExitClass) when that fails.
    template <class I>
    Ptr<I> create(const Guid& clsid) const {
        void* out = nullptr;
        HResult hr = classObject(clsid)->CreateInstance(nullptr, I::iid, &out);
        if (hr < 0 || !out) {
            throw Failure(ExitClass, "cannot create " + clsid.str() + " from " + file_.string() + ": " + describe(hr));
        }
        return Ptr<I>::adopt(static_cast<I*>(out));
    }

    // The resources of the library, in its own order; empty when it exports none.
    std::vector<std::pair<std::string, std::string>> resourceNames() const;
    std::optional<std::span<const std::uint8_t>> resource(const std::string& type, const std::string& name) const;

private:
    std::filesystem::path file_;
    void* handle_ = nullptr;
    platform::entry::RegisterServer* registerServer_ = nullptr;
    platform::entry::UnregisterServer* unregisterServer_ = nullptr;
    platform::entry::GetClassObject* getClassObject_ = nullptr;
    platform::entry::CanUnloadNow* canUnloadNow_ = nullptr;
    platform::entry::FindResource* findResource_ = nullptr;  // optional
    platform::entry::ResourceAt* resourceAt_ = nullptr;      // optional
};

// What the registry says about one class.
struct ClassRegistration {
    std::string progId;
    Guid clsid;
    std::filesystem::path server;
    std::string threadingModel;
};

// Follows ProgID -> CLSID -> InprocServer32; Failure(ExitRegistry) when a link is missing.
ClassRegistration lookupClass(const platform::Registry::Keys& keys, const std::string& progId,
                              const std::filesystem::path& registryFile);

// The registry's content; Failure(ExitRegistry) when the file is missing, unreadable or damaged.
platform::Registry::Keys readRegistry(const std::filesystem::path& registryFile);

// The loaded servers, one Library per file. Objects created from them must be released before.
class Libraries {
public:
    Library& load(const std::filesystem::path& file);
    // Creates the class registered as `registration` from its server.
    template <class I>
    Ptr<I> create(const ClassRegistration& registration) {
        return load(registration.server).create<I>(registration.clsid);
    }

private:
    std::map<std::filesystem::path, std::unique_ptr<Library>> loaded_;
};

}  // namespace ddhost
