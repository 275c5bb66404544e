#pragma once
// The audit records of a session: every change the host made on a device, kept in memory and,
// with a file, appended to it as JSON lines, so that a later command (the as-found/as-left
// report) finds the changes that earlier ones made. Safe to use from several threads.
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "session/AuditRecord.h"

namespace session {

// A trail file that cannot be read; the text says which line and why.
class AuditError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AuditTrail {
public:
    explicit AuditTrail(std::optional<std::filesystem::path> file = std::nullopt) : file_(std::move(file)) {}

    // Keeps `record` and appends it to the file. When the file cannot be written the record is
    // kept in memory all the same and fileError() says so, for the front end to show.
    void add(const AuditRecord& record);
    // Why the file could not be written, the first time it could not; empty when it always could.
    std::string fileError() const;
    // This session's records, oldest first.
    std::vector<AuditRecord> records() const;

    // The records of `file` for device `device` whose time is `since` or later (ISO 8601 UTC texts;
    // one in whole seconds counts from the start of its second); none when the file does not
    // exist. AuditError for a line that is no record.
    static std::vector<AuditRecord> load(const std::filesystem::path& file, std::string_view device,
                                         std::string_view since);

private:
    std::optional<std::filesystem::path> file_;
    mutable std::mutex mutex_;
    std::vector<AuditRecord> records_;
    std::string fileError_;
};

// Who changes a device and where the records go; a null trail keeps none.
struct AuditContext {
    AuditTrail* trail = nullptr;
    std::string who;     // "command line (alice)", "page (bob)"
    std::string device;  // the device id, as device_id reads; empty: read from the host when recorded
};

}  // namespace session
