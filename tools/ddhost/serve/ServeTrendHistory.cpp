/*
 * Keeps the trend's samples in a ring of parallel vectors and reads them back grouped into spans
 * of time. add writes one sample at slot next_, growing times_ and values_ only until capacity_
 * samples are held and overwriting the oldest slot after that. window walks the ring from oldest
 * to newest, sorts each sample into a bucket by its time and turns each bucket into one JSON
 * point. Both read names_, so a sample of other series than the kept ones throws away everything
 * stored before it.
 */
#include "tools/ddhost/serve/ServeTrendHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ddhost::serve {

void TrendHistory::add(std::int64_t time, const std::vector<std::string>& names, const std::vector<nlohmann::json>& values) {
    // The columns of values_ belong to names_, so a sample for other series cannot share them: the
    // ring is emptied and restarted under the new names.
    if (names != names_) {
        names_ = names;
        times_.clear();
        values_.clear();
        next_ = size_ = 0;
    }
    const std::size_t width = names_.size();
    // The vectors grow only while the ring fills. Once times_ holds capacity_ entries, each add
    // overwrites a slot in place, so memory stays flat.
    if (times_.size() < capacity_) {
        times_.push_back(0);
        values_.resize(values_.size() + width);
    }
    times_[next_] = time;
    // A value that is not a JSON number (null, text) is stored as NaN, and so is any name past the
    // end of `values`. window reads NaN as none.
    for (std::size_t i = 0; i < width; ++i)
        values_[next_ * width + i] = i < values.size() && values[i].is_number() ? values[i].get<double>()
                                                                                : std::numeric_limits<double>::quiet_NaN();
    // With capacity 3, the fourth sample goes to slot 0, the oldest, and next_ then points at slot
    // 1, which is now the oldest.
    next_ = (next_ + 1) % capacity_;
    if (size_ < capacity_) ++size_;
}

nlohmann::json TrendHistory::window(std::int64_t from, std::int64_t to, std::size_t points) const {
    nlohmann::json out = nlohmann::json::array();
    const std::size_t width = names_.size();
    if (points == 0 || to < from) return out;
    // Before the ring wraps, the oldest sample is in slot 0; after it wraps, the oldest is the
    // slot that next_ will overwrite next.
    const std::size_t first = size_ < capacity_ ? 0 : next_;
    // The span of each point, rounded up so that `points` spans cover the window.
    const std::int64_t span = std::max<std::int64_t>(1, (to - from + static_cast<std::int64_t>(points)) /
                                                            static_cast<std::int64_t>(points));
    struct Bucket {
        std::int64_t time = 0;
        std::vector<double> last, low, high;
    };
    std::optional<Bucket> open;
    std::int64_t openIndex = -1;
    // Turns the open bucket into one JSON point, with NaN written as null, and then empties it.
    // With nothing open it does nothing, so the end of the loop can call it without a test.
    const auto close = [&] {
        if (!open) return;
        nlohmann::json values = nlohmann::json::array();
        for (std::size_t i = 0; i < width; ++i) {
            const auto number = [](double v) { return std::isnan(v) ? nlohmann::json() : nlohmann::json(v); };
            values.push_back({{"name", names_[i]},
                              {"value", number(open->last[i])},
                              {"min", number(open->low[i])},
                              {"max", number(open->high[i])}});
        }
        out.push_back({{"time", open->time}, {"values", std::move(values)}});
        open.reset();
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t k = 0; k < size_; ++k) {
        const std::size_t at = (first + k) % capacity_;
        const std::int64_t time = times_[at];
        if (time < from || time > to) continue;
        // With from 0, to 10000 and 3 points, the span is (10000+3)/3 = 3334. Times 0 to 3333 fall
        // in index 0 and 10000 falls in index 2, so no time in the window reaches index `points`.
        const std::int64_t index = (time - from) / span;
        // Samples come oldest first, so a new index closes the bucket before it and opens the
        // next. An index that has no samples never opens a bucket and is left out.
        if (index != openIndex) {
            close();
            open = Bucket{0, std::vector<double>(width, none), std::vector<double>(width, none),
                          std::vector<double>(width, none)};
            openIndex = index;
        }
        // The bucket takes the time and value of its newest sample; min and max cover all of its
        // numbers.
        open->time = time;
        for (std::size_t i = 0; i < width; ++i) {
            const double v = values_[at * width + i];
            open->last[i] = v;
            // A NaN still replaces last, so a newest sample without a value leaves the bucket's
            // value empty, while min and max skip it.
            if (std::isnan(v)) continue;
            if (std::isnan(open->low[i]) || v < open->low[i]) open->low[i] = v;
            if (std::isnan(open->high[i]) || v > open->high[i]) open->high[i] = v;
        }
    }
    close();
    return out;
}

}  // namespace ddhost::serve
