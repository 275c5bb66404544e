// The upload's plan: the cheapest set of reads that carries every value, found exactly.
#include "wire/HartUploadPlan.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace QBXHartComps::hart {

namespace {

// Branch and bound over the reads: the value with the fewest readers still missing must come
// from one of them, so each of those is tried in turn, cheapest first, while the reads chosen so
// far cost less than the best cover found. A value that only one read carries leaves no choice,
// so the search only branches where reads really overlap.
class CoverSearch {
public:
    CoverSearch(std::vector<std::vector<std::size_t>> readersOf, std::vector<long long> costs)
        : readersOf_(std::move(readersOf)), costs_(std::move(costs)), missing_(readersOf_.size(), true) {
        for (std::size_t value = 0; value < readersOf_.size(); ++value) {
            for (std::size_t read : readersOf_[value]) valuesOf_[read].push_back(value);
            std::sort(readersOf_[value].begin(), readersOf_[value].end(),
                      [&](std::size_t a, std::size_t b) { return std::pair(costs_[a], a) < std::pair(costs_[b], b); });
        }
    }

    std::vector<std::size_t> run() {
        search({0, 0});
        std::sort(best_.begin(), best_.end());
        return best_;
    }

private:
    using Cost = std::pair<long long, std::size_t>;  // line time, then the number of reads

    void search(Cost cost) {
        std::size_t pick = readersOf_.size();
        for (std::size_t value = 0; value < readersOf_.size(); ++value)
            if (missing_[value] && (pick == readersOf_.size() || readersOf_[value].size() < readersOf_[pick].size()))
                pick = value;
        if (pick == readersOf_.size()) {
            if (!found_ || cost < bestCost_) {
                found_ = true;
                bestCost_ = cost;
                best_ = chosen_;
            }
            return;
        }
        for (std::size_t read : readersOf_[pick]) {
            const Cost with{cost.first + costs_[read], cost.second + 1};
            if (found_ && !(with < bestCost_)) continue;
            chosen_.push_back(read);
            std::vector<std::size_t> newlyCarried;
            for (std::size_t value : valuesOf_[read])
                if (missing_[value]) {
                    missing_[value] = false;
                    newlyCarried.push_back(value);
                }
            search(with);
            for (std::size_t value : newlyCarried) missing_[value] = true;
            chosen_.pop_back();
        }
    }

    std::vector<std::vector<std::size_t>> readersOf_;  // for each value, the reads that carry it
    std::map<std::size_t, std::vector<std::size_t>> valuesOf_;
    std::vector<long long> costs_;  // line time of each read, in microseconds
    std::vector<bool> missing_;
    std::vector<std::size_t> chosen_, best_;
    Cost bestCost_{};
    bool found_ = false;
};

}  // namespace

std::chrono::microseconds UploadPlan::lineTime() const {
    std::chrono::microseconds total{};
    for (const auto* list : {&identity, &reads})
        for (const UploadRead& read : *list) total += read.lineTime;
    return total;
}

std::vector<std::size_t> cheapestCover(const std::vector<UploadRead>& offered, const std::vector<std::string>& known) {
    const std::set<std::string> held(known.begin(), known.end());
    std::map<std::string, std::size_t> ids;
    std::vector<std::vector<std::size_t>> readersOf;
    std::vector<long long> costs;
    for (std::size_t read = 0; read < offered.size(); ++read) {
        costs.push_back(offered[read].lineTime.count());
        for (const std::string& value : offered[read].carries) {
            if (held.count(value)) continue;
            auto [at, added] = ids.try_emplace(value, readersOf.size());
            if (added) readersOf.emplace_back();
            if (readersOf[at->second].empty() || readersOf[at->second].back() != read) readersOf[at->second].push_back(read);
        }
    }
    return CoverSearch(std::move(readersOf), std::move(costs)).run();
}

}  // namespace QBXHartComps::hart
