/*
 * Keeps registry keys and their named values in one text file. The file holds a header line, then
 * a [key] line per key followed by its name=value lines, with %XX escapes for characters that
 * would break this layout. Reads parse the whole file afresh and take no lock. An update locks a
 * sidecar .lock file exclusively, reads the current contents, applies the caller's change, writes
 * the result to a new temporary file in the same folder and renames it over the old file, so a
 * reader sees either the old file or the new one, never a mix.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// Required as the first line of any non-empty file; parse rejects a file that starts with anything
// else.
constexpr std::string_view header = "QBX-REGISTRY 1";

std::string errnoText(int err) { return std::strerror(err); }

// A file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Percent signs and line breaks are always escaped, so every entry stays on one line. Names also
// escape '=' and '@', so the first '=' on a line always ends the name, and a name that is
// literally "@" is written as %40 and never read as the default value.
std::string escape(std::string_view s, bool isName) {
    std::string out;
    for (char c : s) {
        if (c == '%' || c == '\n' || c == '\r' || (isName && (c == '=' || c == '@'))) {
            static constexpr char digits[] = "0123456789ABCDEF";
            auto u = static_cast<unsigned char>(c);
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // A '%' needs two more characters after it. For a trailing "%4", i + 2 equals the size, so
        // the text is rejected instead of being read past its end.
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

[[noreturn]] void damaged(const std::string& origin, std::size_t line, const std::string& what) {
    throw Error(REGDB_E_READREGDB,
                "registry file " + origin + " is damaged: line " + std::to_string(line) + ": " + what);
}

// Reads the whole file; nothing when it does not exist.
std::optional<std::string> readFile(const std::filesystem::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        // A missing file is not an error and reads as an empty registry; any other failure to open
        // throws.
        if (errno == ENOENT) return std::nullopt;
        throw Error(REGDB_E_READREGDB, "cannot open registry file " + file.string() + ": " + errnoText(errno));
    }
    std::string text;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        // A read interrupted by a signal is retried; a count of zero marks the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Error(REGDB_E_READREGDB, "cannot read registry file " + file.string() + ": " + errnoText(errno));
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

void writeAll(int fd, std::string_view data, const std::filesystem::path& file) {
    // write may accept only part of the data, so the loop continues from where it stopped until
    // everything is written.
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Error(REGDB_E_WRITEREGDB, "cannot write " + file.string() + ": " + errnoText(errno));
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path Registry::defaultFile() {
    // QBX_REGISTRY wins when set and non-empty. Otherwise $XDG_CONFIG_HOME is used only when it is
    // an absolute path, and $HOME/.config is the fallback; qbx/registry.txt is appended to either
    // folder.
    if (const char* env = std::getenv("QBX_REGISTRY"); env && *env) return env;
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = std::filesystem::path(home) / ".config";
    } else {
        throw Error(REGDB_E_READREGDB, "no registry file: neither QBX_REGISTRY nor HOME is set");
    }
    return config / "qbx" / "registry.txt";
}

bool Registry::exists() const {
    std::error_code ec;
    // With the error_code overload, a path that cannot be checked counts as absent instead of
    // throwing.
    return std::filesystem::exists(file_, ec);
}

std::string Registry::format(const Keys& keys) {
    std::string out(header);
    out += '\n';
    for (const auto& [key, values] : keys) {
        out += '[' + escape(key, false) + "]\n";
        for (const auto& [name, data] : values) {
            out += name.empty() ? std::string("@") : escape(name, true);
            out += '=' + escape(data, false) + '\n';
        }
    }
    return out;
}

Registry::Keys Registry::parse(std::string_view text, const std::string& origin) {
    Keys keys;
    if (text.empty()) return keys;  // a new, empty file holds nothing to lose
    Values* current = nullptr;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; in that case the rest of the text is consumed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNo;
        // A trailing carriage return is dropped, so files with CRLF line ends parse the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (lineNo == 1) {
            if (line != header) damaged(origin, lineNo, "expected the header \"" + std::string(header) + "\"");
            continue;
        }
        // format never writes blank or # lines, so such lines disappear on the next update.
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.size() < 3 || line.back() != ']') damaged(origin, lineNo, "malformed key line");
            std::optional<std::string> key = unescape(line.substr(1, line.size() - 2));
            if (!key) damaged(origin, lineNo, "bad %-escape in key");
            // A key that appears twice continues the same entry: its values merge, and for a
            // repeated name the later line wins.
            current = &keys[*key];
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) damaged(origin, lineNo, "expected [key] or name=value");
        if (!current) damaged(origin, lineNo, "value outside of any [key]");
        std::string_view rawName = line.substr(0, eq);
        std::optional<std::string> name = rawName == "@" ? std::optional<std::string>("") : unescape(rawName);
        std::optional<std::string> data = unescape(line.substr(eq + 1));
        if (!name || !data) damaged(origin, lineNo, "bad %-escape in value");
        // Rejects a line such as "=x", whose empty name would otherwise silently become the
        // default value.
        if (name->empty() && rawName != "@") damaged(origin, lineNo, "empty value name (the default value is @)");
        (*current)[*name] = std::move(*data);
    }
    return keys;
}

Registry::Keys Registry::read() const {
    std::optional<std::string> text = readFile(file_);
    if (!text) return {};
    return parse(*text, file_.string());
}

// Each lookup rereads and parses the whole file, so it always sees the latest update, at the cost
// of a full read.
std::optional<std::string> Registry::value(std::string_view key, std::string_view name) const {
    Keys keys = read();
    auto k = keys.find(std::string(key));
    if (k == keys.end()) return std::nullopt;
    auto v = k->second.find(std::string(name));
    if (v == k->second.end()) return std::nullopt;
    return v->second;
}

void Registry::removeTree(Keys& keys, std::string_view key) {
    // The key and a backslash are matched, so only real subkeys go: removing "A\B" also drops
    // "A\B\C" but keeps "A\BC".
    std::string prefix = std::string(key) + '\\';
    for (auto it = keys.begin(); it != keys.end();) {
        if (it->first == key || it->first.starts_with(prefix)) {
            it = keys.erase(it);
        } else {
            ++it;
        }
    }
}

void Registry::update(const std::function<void(Keys&)>& change) {
    std::filesystem::path folder = file_.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    // The lock file and the temporary file both live beside the registry file, so the folder must
    // exist first.
    std::filesystem::create_directories(folder, ec);
    if (ec) throw Error(REGDB_E_WRITEREGDB, "cannot create folder " + folder.string() + ": " + ec.message());

    std::filesystem::path lockFile = file_;
    lockFile += ".lock";
    Fd lock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!lock) throw Error(REGDB_E_WRITEREGDB, "cannot open lock file " + lockFile.string() + ": " + errnoText(errno));
    // The exclusive lock serializes updates across processes. It is held until lock is closed when
    // the function returns, which is after the rename, or earlier if something throws.
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) throw Error(REGDB_E_WRITEREGDB, "cannot lock " + lockFile.string() + ": " + errnoText(errno));
    }

    Keys keys = read();  // a damaged file stops here, before anything is written
    change(keys);
    std::string text = format(keys);

    // A fresh temporary name in the same folder, so that the rename stays on one file system.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp;
    Fd out;
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        temp = file_;
        // The process id plus a counter shared by all threads keeps names distinct. O_EXCL refuses
        // an existing file, and only that case is retried, up to 100 times.
        temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
        out.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!out && errno != EEXIST) break;
    }
    if (!out) throw Error(REGDB_E_WRITEREGDB, "cannot create " + temp.string() + ": " + errnoText(errno));
    try {
        struct stat old {};
        // The new file takes over the permission bits of the file it replaces.
        if (::stat(file_.c_str(), &old) == 0) ::fchmod(out.get(), old.st_mode & 07777);
        writeAll(out.get(), text, temp);
        // The data reaches the disk before the rename, so after a crash the registry file holds
        // either the old or the complete new contents.
        if (::fsync(out.get()) != 0) throw Error(REGDB_E_WRITEREGDB, "cannot flush " + temp.string() + ": " + errnoText(errno));
        // release hands the descriptor to close, so Fd does not close it a second time, and a
        // failing close is reported.
        if (::close(out.release()) != 0) throw Error(REGDB_E_WRITEREGDB, "cannot close " + temp.string() + ": " + errnoText(errno));
        if (::rename(temp.c_str(), file_.c_str()) != 0) {
            throw Error(REGDB_E_WRITEREGDB, "cannot replace " + file_.string() + ": " + errnoText(errno));
        }
    } catch (...) {
        ::unlink(temp.c_str());
        // Any failure removes the temporary file before the error is rethrown, and the old
        // registry file is left as it was.
        throw;
    }
    // Make the rename itself durable.
    if (Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) ::fsync(dir.get());
}

}  // namespace platform
