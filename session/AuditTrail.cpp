/*
 * Keeps audit records in memory under a mutex, optionally appends each one to a JSON-lines file,
 * and reads such files back filtered by device and time.
 */
#include "session/AuditTrail.h"

#include <fstream>

namespace session {

// The record is stored before the file is touched, so a failed write never loses it. The file is
// reopened in append mode for each record, and only the first failure is remembered.
void AuditTrail::add(const AuditRecord& record) {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
    if (!file_) return;
    std::ofstream out(*file_, std::ios::app | std::ios::binary);
    out << auditJson(record).dump() << "\n";
    out.flush();
    if (!out && fileError_.empty()) fileError_ = "cannot write the audit trail " + file_->string();
}

std::string AuditTrail::fileError() const {
    std::lock_guard lock(mutex_);
    return fileError_;
}

std::vector<AuditRecord> AuditTrail::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<AuditRecord> AuditTrail::load(const std::filesystem::path& file, std::string_view device,
                                          std::string_view since) {
    std::vector<AuditRecord> found;
    std::ifstream in(file, std::ios::binary);
    if (!in) return found;
    // "...:05Z" and "...:05.123Z" compare by their first 19 characters, to the second.
    const std::string_view sinceSecond = since.substr(0, 19);
    std::string line;
    // number counts every line, blank ones included, so an error names the line as an editor shows
    // it.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        AuditRecord record;
        try {
            record = auditRecord(nlohmann::json::parse(line));
        } catch (const nlohmann::json::exception&) {
            throw AuditError(file.string() + ": line " + std::to_string(number) + " is no audit record");
        }
        if (record.device == device && std::string_view(record.time).substr(0, 19) >= sinceSecond)
            found.push_back(std::move(record));
    }
    return found;
}

}  // namespace session
