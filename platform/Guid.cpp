/*
 * Converts GUIDs between their text form, their four fields and their 16-byte memory layout.
 */
#include "platform/Guid.h"

#include <cstdio>

namespace platform {

std::optional<Guid> Guid::parse(std::string_view text) {
    // Braces are stripped only as a matching pair around exactly 36 characters. Any other length
    // falls to the 36-character check and fails.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::array<std::uint8_t, 16> raw{};
    std::size_t pos = 0;
    for (int i = 0; i < 16; ++i) {
        // Dashes sit at fixed offsets 8, 13, 18 and 23 and are checked just before the byte that
        // would start there. So pos advances 2 per byte plus 1 per dash and ends at 36.
        if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
            if (text[pos] != '-') return std::nullopt;
            ++pos;
        }
        // Each byte is two digits of either case, high digit first. pos + 1 stays in range because
        // the last byte starts at offset 34.
        int hi = hex(text[pos]), lo = hex(text[pos + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        raw[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    Guid g;
    // The text lists bytes in reading order, so the first three fields are assembled most
    // significant byte first. For "00000001-…", raw[0..3] are 0, 0, 0, 1 and data1 becomes 1.
    g.data1 = (std::uint32_t{raw[0]} << 24) | (std::uint32_t{raw[1]} << 16) | (std::uint32_t{raw[2]} << 8) | raw[3];
    g.data2 = static_cast<std::uint16_t>((raw[4] << 8) | raw[5]);
    g.data3 = static_cast<std::uint16_t>((raw[6] << 8) | raw[7]);
    for (int i = 0; i < 8; ++i) g.data4[static_cast<std::size_t>(i)] = raw[static_cast<std::size_t>(8 + i)];
    return g;
}

std::string Guid::str() const {
    char buf[40];
    // The formatted text is 38 characters, which fits buf together with its terminator.
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                  data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return buf;
}

std::array<std::uint8_t, 16> Guid::bytes() const {
    std::array<std::uint8_t, 16> b{};
    // Unlike the text, the first three fields are stored least significant byte first: data1 = 1
    // gives b[0] = 1 and b[1..3] = 0. data4 is copied unchanged.
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(data1 >> (8 * i));
    b[4] = static_cast<std::uint8_t>(data2);
    b[5] = static_cast<std::uint8_t>(data2 >> 8);
    b[6] = static_cast<std::uint8_t>(data3);
    b[7] = static_cast<std::uint8_t>(data3 >> 8);
    for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(8 + i)] = data4[static_cast<std::size_t>(i)];
    return b;
}

}  // namespace platform
