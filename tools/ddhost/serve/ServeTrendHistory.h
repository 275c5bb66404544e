#pragma once
// The trend's history that the server keeps for the page: a ring of fixed capacity, one sample a
// poll (its time and a number per series, NaN for none), so that its memory is taken once and
// stays flat however long the server runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ddhost::serve {

class TrendHistory {
public:
    explicit TrendHistory(std::size_t capacity) : capacity_(capacity) {}

    // A sample of the series `names` at `time` (ms since the epoch): `values[i]` for `names[i]`,
    // null or not a number for none. Another list of names than before starts the history anew.
    void add(std::int64_t time, const std::vector<std::string>& names, const std::vector<nlohmann::json>& values);
    // The samples from `from` to `to` (ms since the epoch), oldest first, as at most `points`: each
    // the newest value of an equal span of that time with the span's lowest and highest (numbers
    // only; a span without one has none), [{"time", "values": [{"name", "value", "min", "max"}]}];
    // a span without samples is left out.
    nlohmann::json window(std::int64_t from, std::int64_t to, std::size_t points) const;
    std::size_t size() const { return size_; }

private:
    const std::size_t capacity_;
    std::vector<std::string> names_;
    std::vector<std::int64_t> times_;  // capacity_ entries once full
    std::vector<double> values_;       // names_.size() per sample, in the order of times_
    std::size_t next_ = 0, size_ = 0;  // where the next sample goes; how many are kept
};

}  // namespace ddhost::serve
