#pragma once
// The log that the page shows: method runs with each command sent and each non-zero response
// code, writes, refused writes and refreshes. Entries carry a sequence number, so that the page
// asks only for what is new; the oldest go once there are more than `capacity`. An entry's size is
// bounded too: a "value" that the client sent is kept as an excerpt when it is long, and so is
// any long text.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ddhost::serve {

class Log {
public:
    static constexpr std::size_t kExcerptBytes = 128;
    static constexpr std::size_t kLongestText = 1024;

    explicit Log(std::size_t capacity = 2000) : capacity_(capacity) {}

    // Appends `entry` (an object with at least "kind"); "description" holds a multi-language text.
    // A "value" longer than kExcerptBytes as JSON becomes {"excerpt": its first bytes, "bytes": its
    // size}; a text longer than kLongestText is cut there (the component's "description" aside).
    void add(nlohmann::json entry);
    // {"next": N, "entries": [...]}: the entries from sequence number `since` on, each with "seq"
    // and its "description" in `language`.
    nlohmann::json since(std::uint64_t since, std::string_view language) const;

private:
    mutable std::mutex mutex_;
    std::deque<nlohmann::json> entries_;
    std::uint64_t next_ = 1;
    std::size_t capacity_;
};

}  // namespace ddhost::serve
