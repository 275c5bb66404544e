/*
 * Loads the component library with dlopen and resolves its entry points into a Library, but first
 * checks that a 64-bit ELF file really holds the segments its program headers name. The registry
 * side runs first: readRegistry yields the keys, lookupClass follows the ProgID to a class id and
 * its server file, and Libraries loads that file once per path and creates objects through the
 * class factory from DllGetClassObject. A Library is unloaded only when its DllCanUnloadNow
 * answers S_OK. Each failure becomes a Failure whose exit code names the link that broke: the
 * registry, the library or the class.
 */
#include "tools/ddhost/Loader.h"

#include <dlfcn.h>
#include <elf.h>

#include <fstream>

namespace ddhost {

std::string describe(HResult hr) {
    // hresultName gives an empty name for codes it does not know; then the text from hresultText
    // is returned alone.
    const std::string_view name = platform::hresultName(hr);
    if (name.empty()) return platform::hresultText(hr);
    return platform::hresultText(hr) + " (" + std::string(name) + ")";
}

namespace {

// dlopen maps a library's segments without checking that the file holds them: touching the part
// of a truncated file that is missing kills the process with SIGBUS. Refuse such a file first.
void checkSegmentsPresent(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return;  // dlopen explains what is wrong
    // A file that is not 64-bit ELF, or whose program headers are not the usual size, is also left
    // to dlopen.
    if (std::string_view(reinterpret_cast<const char*>(header.e_ident), SELFMAG) != ELFMAG ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr)) {
        return;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    auto truncated = [&] { return Failure(ExitLibrary, "cannot load " + file.string() + ": the file is truncated"); };
    // Each subtraction comes only after the smaller side is known to fit, so nothing can wrap. For
    // example, a 1000-byte file with headers at 900 and three headers of 56 bytes needs 168 bytes
    // where only 100 remain, so it is truncated. A file size that cannot be read also counts as
    // truncated.
    if (ec || header.e_phoff > size || header.e_phnum * sizeof(Elf64_Phdr) > size - header.e_phoff) throw truncated();
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) throw truncated();
        // Only PT_LOAD segments are checked, as those are the ones mapped from the file: a segment
        // at offset 4096 with 8192 file bytes needs a file of at least 12288 bytes.
        if (segment.p_type == PT_LOAD && (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            throw truncated();
    }
}

template <class F>
F symbol(void* handle, const char* name) {
    // dlsym yields null for a missing name; the constructor checks this for the required entry
    // points.
    return reinterpret_cast<F>(dlsym(handle, name));
}

}  // namespace

// file_ is made absolute and normalized before anything else, so that the messages and dlopen see
// the same full path.
Library::Library(const std::filesystem::path& file) : file_(std::filesystem::absolute(file).lexically_normal()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_, ec)) {
        throw Failure(ExitLibrary, "cannot load " + file_.string() + ": no such file");
    }
    checkSegmentsPresent(file_);
    // An absolute path, so that dlopen never searches the library paths for another file.
    handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlopen ran with RTLD_NOW, so an unresolved symbol fails here and not at a later call;
    // RTLD_LOCAL keeps the library's symbols out of lookups made for libraries loaded later.
    if (!handle_) {
        const char* why = dlerror();
        throw Failure(ExitLibrary, "cannot load " + file_.string() + ": " + (why ? why : "unknown error"));
    }
    registerServer_ = symbol<platform::entry::RegisterServer*>(handle_, "DllRegisterServer");
    unregisterServer_ = symbol<platform::entry::UnregisterServer*>(handle_, "DllUnregisterServer");
    getClassObject_ = symbol<platform::entry::GetClassObject*>(handle_, "DllGetClassObject");
    canUnloadNow_ = symbol<platform::entry::CanUnloadNow*>(handle_, "DllCanUnloadNow");
    findResource_ = symbol<platform::entry::FindResource*>(handle_, "QbxFindResource");
    resourceAt_ = symbol<platform::entry::ResourceAt*>(handle_, "QbxResourceAt");
    // The two resource entry points may be absent, but the four Dll entry points may not. The
    // handle is closed here because the destructor of a constructor that throws never runs.
    if (!registerServer_ || !unregisterServer_ || !getClassObject_ || !canUnloadNow_) {
        dlclose(handle_);
        throw Failure(ExitLibrary, file_.string() + " is not an in-process server (an entry point Dll... is missing)");
    }
}

Library::~Library() {
    // When the library answers anything but S_OK, handle_ is never closed and the library stays
    // mapped.
    if (canUnloadNow_() == platform::S_OK) dlclose(handle_);
}

Ptr<platform::IClassFactory> Library::classObject(const Guid& clsid) const {
    void* out = nullptr;
    HResult hr = getClassObject_(clsid, platform::IClassFactory::iid, &out);
    // A negative HRESULT is a failure, and a success that writes no pointer is treated as one too.
    if (hr < 0 || !out) {
        throw Failure(ExitClass, file_.string() + " does not provide class " + clsid.str() + ": " + describe(hr));
    }
    return Ptr<platform::IClassFactory>::adopt(static_cast<platform::IClassFactory*>(out));
}

std::vector<std::pair<std::string, std::string>> Library::resourceNames() const {
    std::vector<std::pair<std::string, std::string>> names;
    const char* type = nullptr;
    const char* name = nullptr;
    // Asks for index 0, 1, 2 and so on until the library reports no more entries; without the
    // export the loop never starts and the list is empty.
    for (std::size_t i = 0; resourceAt_ && resourceAt_(i, &type, &name); ++i) names.emplace_back(type, name);
    return names;
}

std::optional<std::span<const std::uint8_t>> Library::resource(const std::string& type, const std::string& name) const {
    const void* data = nullptr;
    std::size_t size = 0;
    if (!findResource_ || !findResource_(type.c_str(), name.c_str(), &data, &size)) return std::nullopt;
    // The span views the bytes the library pointed to; nothing is copied.
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size);
}

platform::Registry::Keys readRegistry(const std::filesystem::path& registryFile) {
    platform::Registry registry(registryFile);
    // A missing file gets its own message that points to ddhost register; errors while reading
    // keep the platform's text, under the same exit code.
    if (!registry.exists()) {
        throw Failure(ExitRegistry, "registry file " + registryFile.string() + " does not exist (run 'ddhost register')");
    }
    try {
        return registry.read();
    } catch (const platform::Error& e) {
        throw Failure(ExitRegistry, e.what());
    }
}

ClassRegistration lookupClass(const platform::Registry::Keys& keys, const std::string& progId,
                              const std::filesystem::path& registryFile) {
    // Reads one value of one key. The default name is empty and selects the key's unnamed value,
    // which the CLSID and InprocServer32 lookups use.
    auto value = [&](const std::string& key, const std::string& name = {}) -> std::optional<std::string> {
        auto k = keys.find(key);
        if (k == keys.end()) return std::nullopt;
        auto v = k->second.find(name);
        return v == k->second.end() ? std::nullopt : std::optional<std::string>(v->second);
    };
    auto missing = [&](const std::string& what) {
        return Failure(ExitRegistry, progId + " is not registered in " + registryFile.string() + " (" + what + ")");
    };
    ClassRegistration r;
    r.progId = progId;
    std::optional<std::string> clsidText = value(progId + "\\CLSID");
    if (!clsidText) throw missing("no " + progId + "\\CLSID");
    std::optional<Guid> clsid = Guid::parse(*clsidText);
    if (!clsid) throw Failure(ExitRegistry, progId + "\\CLSID in " + registryFile.string() + " is not a class id");
    r.clsid = *clsid;
    // The server key is built from the parsed id's str() and not from the registry text, so it is
    // found only where the registry spells the key the way Guid::str does.
    const std::string serverKey = "CLSID\\" + clsid->str() + "\\InprocServer32";
    std::optional<std::string> server = value(serverKey);
    if (!server || server->empty()) throw missing("no " + serverKey);
    r.server = *server;
    // A missing ThreadingModel is not an error; it becomes an empty string.
    r.threadingModel = value(serverKey, "ThreadingModel").value_or("");
    return r;
}

Library& Libraries::load(const std::filesystem::path& file) {
    // operator[] creates an empty slot on first use. If the Library constructor throws, the slot
    // stays empty, so the next call for that path tries again.
    std::unique_ptr<Library>& slot = loaded_[file];
    if (!slot) slot = std::make_unique<Library>(file);
    return *slot;
}

}  // namespace ddhost
