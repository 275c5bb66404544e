#include "tools/ddhost/serve/ServeTrendHistory.h"

#include <cmath>
#include <limits>

namespace ddhost::serve {

void TrendHistory::add(std::int64_t time, const std::vector<std::string>& names, const std::vector<nlohmann::json>& values) {
    if (names != names_) {
        names_ = names;
        times_.clear();
        values_.clear();
        next_ = size_ = 0;
    }
    const std::size_t width = names_.size();
    if (times_.size() < capacity_) {
        times_.push_back(0);
        values_.resize(values_.size() + width);
    }
    times_[next_] = time;
    for (std::size_t i = 0; i < width; ++i)
        values_[next_ * width + i] = i < values.size() && values[i].is_number() ? values[i].get<double>()
                                                                                : std::numeric_limits<double>::quiet_NaN();
    next_ = (next_ + 1) % capacity_;
    if (size_ < capacity_) ++size_;
}

nlohmann::json TrendHistory::samples() const {
    nlohmann::json out = nlohmann::json::array();
    const std::size_t width = names_.size();
    const std::size_t first = size_ < capacity_ ? 0 : next_;
    for (std::size_t k = 0; k < size_; ++k) {
        const std::size_t at = (first + k) % capacity_;
        nlohmann::json values = nlohmann::json::array();
        for (std::size_t i = 0; i < width; ++i) {
            const double v = values_[at * width + i];
            values.push_back({{"name", names_[i]}, {"value", std::isnan(v) ? nlohmann::json() : nlohmann::json(v)}});
        }
        out.push_back({{"time", times_[at]}, {"values", std::move(values)}});
    }
    return out;
}

}  // namespace ddhost::serve
