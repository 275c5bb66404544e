#pragma once
// The host's 16-bit Boolean: True is -1 (all bits set), False is 0.
#include <cstdint>

namespace platform {

struct HostBool {
    std::int16_t raw = 0;

    constexpr HostBool() = default;
    constexpr explicit HostBool(std::int16_t bits) : raw(bits) {}
    static constexpr HostBool of(bool b) { return HostBool(static_cast<std::int16_t>(b ? -1 : 0)); }

    // Non-zero counts as true, as the host's conditions do.
    constexpr explicit operator bool() const { return raw != 0; }
    friend constexpr bool operator==(HostBool, HostBool) = default;
    // Bitwise operators, as the host language applies And/Not to Booleans.
    friend constexpr HostBool operator&(HostBool a, HostBool b) {
        return HostBool(static_cast<std::int16_t>(a.raw & b.raw));
    }
    friend constexpr HostBool operator~(HostBool a) { return HostBool(static_cast<std::int16_t>(~a.raw)); }
};

inline constexpr HostBool True{-1};
inline constexpr HostBool False{0};

}  // namespace platform
