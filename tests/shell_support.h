/*
 * Creates a fresh directory under the system temporary path and deletes it with all its contents
 * when the object goes out of scope. Sets or removes an environment variable for a scope and
 * restores the earlier state afterwards. Reads or writes a whole file as raw bytes. Both classes
 * forbid copying, so each destructor undoes its own setup exactly once.
 */
#pragma once
// Helpers of the shell, registry and ddhost tests: a temporary folder, a scoped environment
// variable and whole-file reads and writes.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace shell_support {

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, so after the call pattern
        // holds the name of the directory it created.
        std::string pattern = (std::filesystem::temp_directory_path() / "qbx-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failing removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or with nullopt removes) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The earlier value is captured before anything changes. If the variable was unset, old_
        // stays empty and the destructor removes the variable instead of restoring it.
        if (const char* old = ::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the caller's pointer is kept, so the name string must outlive this object.
    const char* name_;
    std::optional<std::string> old_;
};

inline std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string; no error is reported.
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement. Binary mode writes
    // line endings exactly as given.
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace shell_support
