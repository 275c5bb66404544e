#pragma once
// Name dispatch: find the row of a kind's catalogue whose name equals a given name.
// Names are unique within a kind, so the first equal name in registration order is the only one;
// an index built once from the catalogue itself finds it at the same cost for every row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace base {

// An open-addressing hash table of row numbers in fixed storage: building and searching it never
// allocates. It holds up to half as many rows as it has slots, so that probe runs stay short.
template <class Row, std::size_t Slots = 256>
class NameIndex {
    static_assert((Slots & (Slots - 1)) == 0, "the slot count is a power of two");

public:
    explicit NameIndex(std::span<const Row> rows) : rows_(rows) {
        if (rows.size() > Slots / 2) throw std::length_error("catalogue too large for its name index");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::size_t slot = hash(rows[i].name);
            while (slots_[slot] != 0) slot = (slot + 1) & (Slots - 1);
            slots_[slot] = static_cast<std::uint16_t>(i + 1);
        }
    }
    // Exact, case-sensitive comparison of the whole text.
    std::optional<std::size_t> find(std::string_view name) const {
        for (std::size_t slot = hash(name); slots_[slot] != 0; slot = (slot + 1) & (Slots - 1)) {
            const std::size_t row = slots_[slot] - 1u;
            if (rows_[row].name == name) return row;
        }
        return std::nullopt;
    }

private:
    // FNV-1a over the bytes of the name.
    static std::size_t hash(std::string_view name) {
        std::uint64_t h = 0xcbf29ce484222325u;
        for (unsigned char c : name) h = (h ^ c) * 0x100000001b3u;
        return static_cast<std::size_t>(h ^ (h >> 32)) & (Slots - 1);
    }

    std::span<const Row> rows_;
    std::array<std::uint16_t, Slots> slots_{};  // row number + 1; 0: empty
};

// A kind's catalogue: its rows in registration order and the name index of exactly these rows.
// Each catalogue builds its own index once, next to its table, so two catalogues of one row type
// never share one.
template <class Row>
class Catalogue {
public:
    explicit Catalogue(std::span<const Row> rows) : rows_(rows), index_(rows) {}

    // The row named `name`, or null.
    const Row* find(std::string_view name) const {
        auto i = index_.find(name);
        return i ? &rows_[*i] : nullptr;
    }

    std::span<const Row> rows() const { return rows_; }
    std::size_t size() const { return rows_.size(); }
    const Row& operator[](std::size_t i) const { return rows_[i]; }
    auto begin() const { return rows_.begin(); }
    auto end() const { return rows_.end(); }

private:
    std::span<const Row> rows_;
    NameIndex<Row> index_;
};

}  // namespace base
