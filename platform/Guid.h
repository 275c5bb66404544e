#pragma once
// Globally unique identifiers: the keys of classes and interfaces.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;

    // Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces.
    static std::optional<Guid> parse(std::string_view text);
    // Upper-case, braced registry form: "{XXXXXXXX-XXXX-...}".
    std::string str() const;
    // The 16 bytes in the platform's memory layout (first three fields little-endian).
    std::array<std::uint8_t, 16> bytes() const;
};

// Compile-time GUID from a literal; a malformed literal fails the build.
consteval Guid guid(const char (&text)[37]) {
    auto hex = [](char c) -> std::uint32_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
        if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
        throw "not a hexadecimal digit";
    };
    auto field = [&](int from, int count) {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i) v = v * 16 + hex(text[from + i]);
        return v;
    };
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') throw "malformed GUID";
    Guid g;
    g.data1 = field(0, 8);
    g.data2 = static_cast<std::uint16_t>(field(9, 4));
    g.data3 = static_cast<std::uint16_t>(field(14, 4));
    g.data4[0] = static_cast<std::uint8_t>(field(19, 2));
    g.data4[1] = static_cast<std::uint8_t>(field(21, 2));
    for (int i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<std::uint8_t>(field(24 + 2 * i, 2));
    return g;
}

}  // namespace platform
