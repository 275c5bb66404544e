#include "shell/Module.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <filesystem>

#include "platform/HResult.h"

namespace shell {

namespace {

// An object of this library; its address names the library to the dynamic loader.
const char anchor = 0;

// The folder and file name from which the loader mapped the library. The folder is the loader's
// own record, made absolute when the library was loaded, so a later change of the working
// folder does not move it.
std::filesystem::path loadedFile() {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(&anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !info.dli_fname || !map) {
        throw platform::Error(platform::E_UNEXPECTED, "the library cannot find its own file");
    }
    char origin[PATH_MAX + 1] = {};
    std::filesystem::path name = std::filesystem::path(info.dli_fname).filename();
    if (dlinfo(map, RTLD_DI_ORIGIN, origin) == 0 && origin[0] == '/') return std::filesystem::path(origin) / name;
    return std::filesystem::absolute(info.dli_fname);
}

}  // namespace

std::string moduleFile() { return loadedFile().lexically_normal().string(); }

std::string moduleFolder() {
    std::filesystem::path folder = loadedFile().lexically_normal().parent_path();
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace shell
