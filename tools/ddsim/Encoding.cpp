/*
 * Converts between values and their big-endian wire bytes: unsigned integers of any width up to
 * four bytes, floats through their bit pattern, packed ASCII with four 6-bit codes per three
 * bytes, and three-byte dates.
 */
#include "tools/ddsim/Encoding.h"

#include <bit>

namespace ddsim {

void putUnsigned(Bytes& out, std::uint32_t value, std::size_t size) {
    // i counts down from size - 1, so 0x01E240 with size 3 appends 01 E2 40.
    for (std::size_t i = size; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t getUnsigned(ByteView in) {
    std::uint32_t value = 0;
    // Longer input shifts the early bytes out, so only the last four count.
    for (std::uint8_t b : in) value = (value << 8) | b;
    return value;
}

void putFloat(Bytes& out, float value) { putUnsigned(out, std::bit_cast<std::uint32_t>(value), 4); }

float getFloat(ByteView in) { return std::bit_cast<float>(getUnsigned(in.first(4))); }

Bytes packAscii(std::string_view text, std::size_t chars) {
    // A character's code is its low six bits; lower case is sent as upper case.
    auto code = [&](std::size_t i) -> std::uint32_t {
        // Positions past the end of the text become blanks, and any text beyond `chars` is never
        // read.
        char c = i < text.size() ? text[i] : ' ';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return static_cast<std::uint8_t>(c) & 0x3F;
    };
    Bytes out;
    for (std::size_t i = 0; i < chars; i += 4) {
        // "LT-1" gives the codes 0x0C, 0x14, 0x2D and 0x31, which pack to 31 4B 71. A `chars` that
        // is not a multiple of 4 is rounded up to a whole group.
        putUnsigned(out, code(i) << 18 | code(i + 1) << 12 | code(i + 2) << 6 | code(i + 3), 3);
    }
    return out;
}

Bytes date(unsigned day, unsigned month, unsigned year) {
    // 1 June 2024 gives 01 06 7C, because 2024 - 1900 = 124.
    return {static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(year - 1900)};
}

}  // namespace ddsim
