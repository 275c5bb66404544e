#pragma once
// The file-based registry that stands in for the platform's class registry: keys (paths such as
// "CLSID\{...}\InprocServer32") each holding named text values; the name "" is the key's default.
//
// File format (UTF-8 text, one item a line):
//   QBX-REGISTRY 1            header, always the first line
//   [key]                     starts the values of `key`
//   @=data                    the key's default value
//   name=data                 a named value
// Blank lines and lines starting with '#' are ignored. In keys, names and data the characters
// '%', CR and LF (and in names also '=' and '@') are written as %25, %0D, %0A, %3D, %40.
//
// Writers read, change and replace the whole file under an exclusive flock on "<file>.lock";
// the new content goes to a temporary file in the same folder that is then renamed over the
// old one, so readers need no lock and never see half a file. A file that cannot be parsed is
// reported as damaged (Error REGDB_E_READREGDB) and is never overwritten.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/HResult.h"

namespace platform {

class Registry {
public:
    using Values = std::map<std::string, std::string>;  // value name -> data
    using Keys = std::map<std::string, Values>;          // key path -> its values

    explicit Registry(std::filesystem::path file);

    // $QBX_REGISTRY when set, otherwise the per-user file $XDG_CONFIG_HOME/qbx/registry.txt
    // (~/.config/qbx/registry.txt when XDG_CONFIG_HOME is unset).
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return file_; }
    bool exists() const;

    // The whole registry; a missing file is an empty registry. Throws REGDB_E_READREGDB when the
    // file cannot be read or is damaged.
    Keys read() const;
    std::optional<std::string> value(std::string_view key, std::string_view name = {}) const;

    // Reads the registry, lets `change` edit it and writes the result, all under the lock.
    // Throws REGDB_E_READREGDB (unreadable or damaged; nothing written) or REGDB_E_WRITEREGDB.
    void update(const std::function<void(Keys&)>& change);

    // Removes `key` and every key below it.
    static void removeTree(Keys& keys, std::string_view key);

    // The text form of `keys`, and its inverse (which throws REGDB_E_READREGDB naming `origin`).
    static std::string format(const Keys& keys);
    static Keys parse(std::string_view text, const std::string& origin);

private:
    std::filesystem::path file_;
};

}  // namespace platform
