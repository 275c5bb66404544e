#pragma once
// The byte layouts of HART data: integers and IEEE 754 floats big-endian, packed ASCII (four 6-bit
// characters in three bytes) and dates (day, month, year - 1900).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ddsim {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Appends the low `size` bytes of `value`, most significant first.
void putUnsigned(Bytes& out, std::uint32_t value, std::size_t size);
std::uint32_t getUnsigned(ByteView in);

void putFloat(Bytes& out, float value);
float getFloat(ByteView in);

// `text` packed into chars * 3 / 4 bytes: upper-cased, padded with blanks or cut to `chars`.
Bytes packAscii(std::string_view text, std::size_t chars);

Bytes date(unsigned day, unsigned month, unsigned year);

}  // namespace ddsim
