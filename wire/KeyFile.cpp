// Key files: owner-only permissions, then the key in hex.
#include "wire/KeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace QBXHartComps::hart {

namespace {

// Bounds on the decoded key in bytes, so a file must hold 32 to 128 hex digits.
constexpr std::size_t shortestKey = 16, longestKey = 64;  // bytes
// Checked after each 512-byte chunk, so at most 4096 plus 511 bytes are held before reading is
// refused.
constexpr std::size_t largestFile = 4096;

TransportError refused(const std::string& path, const std::string& why) {
    return TransportError("the key file " + path + " " + why, false);
}

// Gives 0 to 15 for a hex digit of either case and -1 for anything else; for example 'B' is
// lowered to 'b' and gives 11.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Checks the file type first, then the owner against the effective user, then any group or other
// permission bit; a mode of 0644 is refused and quoted as "0644".
void checkStatus(const std::string& path, const struct stat& status) {
    if (!S_ISREG(status.st_mode)) throw refused(path, "is not a regular file");
    if (status.st_uid != ::geteuid()) throw refused(path, "belongs to another user");
    if ((status.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        throw refused(path, std::string("may be read or written by others (mode ") + mode +
                                "): allow its owner only (chmod 600)");
    }
}

}  // namespace

void checkOwnerOnly(const std::string& path) {
    struct stat status {};
    // lstat does not follow a symbolic link, so a link fails the regular-file check.
    if (::lstat(path.c_str(), &status) != 0) throw refused(path, std::string("cannot be read: ") + std::strerror(errno));
    checkStatus(path, status);
}

Bytes readPskKeyFile(const std::string& path) {
    // O_NOFOLLOW refuses a link at the path; the checks then run through fstat on this descriptor,
    // so they concern the file actually read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw refused(path, std::string("cannot be read: ") + std::strerror(errno));
    struct stat status {};
    std::string text;
    try {
        if (::fstat(fd, &status) != 0) throw refused(path, std::string("cannot be read: ") + std::strerror(errno));
        checkStatus(path, status);
        char buffer[512];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
            if (text.size() > largestFile) throw refused(path, "is longer than a key file can be");
        }
    } catch (...) {
        ::close(fd);
        // The descriptor is closed before any error leaves, including the file's own refusals.
        throw;
    }
    ::close(fd);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // Only surrounding blanks are trimmed; a blank between digits fails the hex check.
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    text.erase(0, start);
    Bytes key;
    // Digits are taken in pairs, so an odd count leaves a last digit without a partner and is
    // refused; "3f" becomes 3 shifted left by 4, OR 15, giving 63.
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]), low = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        if (high < 0 || low < 0) throw refused(path, "does not hold a key in hex digits");
        key.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    if (key.size() < shortestKey || key.size() > longestKey) {
        throw refused(path, "holds a key of " + std::to_string(key.size()) + " bytes (16 to 64 expected)");
    }
    return key;
}

}  // namespace QBXHartComps::hart
