/*
 * Turns a platform picture into a complete BMP file held in a string. The picture's size and pixel
 * count are checked first, then a 14-byte file header and a 40-byte BITMAPINFOHEADER are written,
 * with every field little-endian through put. The pixel rows follow bottom to top, each padded to
 * a multiple of 4 bytes.
 */
#include "tools/ddhost/serve/ServeBitmap.h"

#include <stdexcept>

namespace ddhost::serve {

namespace {

// Appends the lowest `bytes` bytes of v, least significant first; v = 0x0102 with 2 bytes appends
// 0x02, then 0x01.
void put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string bmpFile(platform::IPicture& picture) {
    const std::int32_t width = picture.Width(), height = picture.Height();
    const std::vector<std::uint8_t>& pixels = picture.Pixels();
    // The 4096 limit keeps the file size within 32 bits: 4096 rows of 12288 bytes make 50,331,648
    // bytes, plus the 54-byte headers.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        throw std::invalid_argument("the picture's pixels do not match its size");
    const std::uint32_t row = static_cast<std::uint32_t>(width) * 3;
    // Width 5 gives a row of 15 bytes and a stride of 16, so each row gets one zero byte of
    // padding.
    const std::uint32_t stride = (row + 3) & ~3u;  // rows are padded to 4 bytes
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
    std::string out;
    out.reserve(54 + imageSize);
    // File header, then BITMAPINFOHEADER: uncompressed, 24 bits, 2835 pixels a metre (72 dpi).
    out += "BM";
    put(out, 54 + imageSize, 4);
    put(out, 0, 4);
    put(out, 54, 4);
    put(out, 40, 4);
    put(out, static_cast<std::uint32_t>(width), 4);
    put(out, static_cast<std::uint32_t>(height), 4);
    put(out, 1, 2);
    put(out, 24, 2);
    put(out, 0, 4);
    put(out, imageSize, 4);
    put(out, 2835, 4);
    put(out, 2835, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    // BMP rows run bottom to top.
    for (std::int32_t y = height - 1; y >= 0; --y) {
        const auto* from = pixels.data() + static_cast<std::size_t>(y) * row;
        out.append(reinterpret_cast<const char*>(from), row);
        out.append(stride - row, '\0');
    }
    return out;
}

}  // namespace ddhost::serve
