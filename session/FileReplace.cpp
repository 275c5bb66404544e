/*
 * Writes the whole text to a freshly created temporary file beside the target, flushes it, then
 * renames it over the target. Any failure after creation removes the temporary file and throws
 * FileReplaceError.
 */
#include "session/FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "session/FileDescriptor.h"
#include "session/TextEscape.h"

namespace session {

void replaceFile(const std::filesystem::path& file, std::string_view text) {
    const std::string name = escapeControls(file.string());
    // A fresh name each try: O_EXCL refuses any file or link already there, O_NOFOLLOW a link.
    std::random_device random;
    std::filesystem::path temporary;
    FileDescriptor out;
    // Tries up to 16 random names. Only EEXIST leads to another try; any other open failure throws
    // at once.
    for (int attempt = 0; attempt < 16 && out.fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        temporary = file;
        temporary += suffix;
        out.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (out.fd < 0 && errno != EEXIST) throw FileReplaceError(systemError(name + ": no temporary file beside it"));
    }
    if (out.fd < 0) throw FileReplaceError(name + ": no temporary file beside it (every name tried exists)");
    auto fail = [&](const std::string& what) {
        // The message is built before unlink, because unlink may change errno.
        const std::string message = systemError(name + ": " + what);
        ::unlink(temporary.c_str());
        throw FileReplaceError(message);
    };
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(out.fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried. Short writes continue from `done`.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) fail("cannot be written");
        done += static_cast<std::size_t>(wrote);
    }
    if (::fsync(out.fd) != 0) fail("cannot be written");
    if (::close(out.fd) != 0) {
        // Marked closed first, so the destructor doesn't close the descriptor a second time.
        out.fd = -1;
        fail("cannot be written");
    }
    out.fd = -1;
    // Because the temporary file sits in the same directory, rename replaces the target in one
    // step.
    if (::rename(temporary.c_str(), file.c_str()) != 0) fail("cannot be replaced");
}

}  // namespace session
