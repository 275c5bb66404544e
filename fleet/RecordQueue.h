#pragma once
// A line's records kept on disk while the store cannot be reached, delivered in order when it is
// back. One JSON line per record, each synced before the next cycle goes on, so that a worker
// killed meanwhile loses none; a record delivered twice (killed during delivery) is recorded once
// (Store::record).
#include <filesystem>
#include <vector>

#include "fleet/Store.h"

namespace fleet {

class RecordQueue {
public:
    // The queue file of `line` in `folder` (created when missing); records left by an earlier run stay.
    RecordQueue(const std::filesystem::path& folder, const std::string& line);

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    // Appends the record, written under the lease's epoch, and syncs. std::runtime_error when the
    // file cannot be written.
    void push(std::int64_t epoch, const CycleRecord& record);
    // Every record queued with its epoch, oldest first.
    std::vector<std::pair<std::int64_t, CycleRecord>> records() const;
    void clear();

private:
    std::filesystem::path file_;
    std::size_t count_ = 0;
};

}  // namespace fleet
