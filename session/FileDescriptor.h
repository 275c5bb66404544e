#pragma once
// A file descriptor closed when it goes out of scope, and what the last system call's failure
// was: shared by the host's file reads and writes.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace session {

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// `what`, then why the last system call failed.
inline std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace session
