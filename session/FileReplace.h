#pragma once
// A file replaced whole or not at all: the host's files (datasets, the recent devices) are never
// left half written.
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace session {

// A file that could not be written; the message names it (control characters escaped) and says why.
class FileReplaceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `text` written to a new temporary file beside `file` (created exclusively, never through a
// symbolic link), flushed to disk and renamed over `file`.
void replaceFile(const std::filesystem::path& file, std::string_view text);

}  // namespace session
