#pragma once
// Name dispatch: find the row of a kind's catalogue whose name equals a given name.
// Names are unique within a kind, so the first equal name in registration order is the only one;
// an index built once from the catalogue itself finds it at the same cost for every row.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace model {

template <class Row>
class NameIndex {
public:
    explicit NameIndex(std::span<const Row> rows) {
        index_.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) index_.emplace(std::string_view(rows[i].name), i);
    }
    // Exact, case-sensitive comparison of the whole text.
    std::optional<std::size_t> find(std::string_view name) const {
        auto it = index_.find(name);
        if (it == index_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::unordered_map<std::string_view, std::size_t> index_;
};

// The row of `rows` named `name`, or null. `rows` must be a catalogue with static storage.
template <class Row>
const Row* findRow(std::span<const Row> rows, std::string_view name) {
    static const NameIndex<Row> index(rows);
    auto i = index.find(name);
    return i ? &rows[*i] : nullptr;
}

}  // namespace model
