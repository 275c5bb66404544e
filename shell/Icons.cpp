// The manufacturer and device icons, drawn in code so that no binary image lives in the tree.
#include <cmath>
#include <cstdint>
#include <vector>

#include "shell/Resources.h"

namespace shell {

namespace {

struct Colour {
    std::uint8_t r, g, b;
};

class Canvas {
public:
    Canvas(int width, int height, Colour background)
        : width_(width), height_(height), bgr_(static_cast<std::size_t>(width * height * 3)) {
        fill(0, 0, width, height, background);
    }
    void set(int x, int y, Colour c) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        std::size_t at = static_cast<std::size_t>((y * width_ + x) * 3);
        bgr_[at] = c.b;
        bgr_[at + 1] = c.g;
        bgr_[at + 2] = c.r;
    }
    void fill(int x0, int y0, int x1, int y1, Colour c) {  // [x0, x1) x [y0, y1)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, c);
    }
    // Pixels whose centre lies between radius `inner` and `outer` around (cx, cy).
    void ring(double cx, double cy, double inner, double outer, Colour c) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d >= inner && d <= outer) set(x, y, c);
            }
    }
    std::vector<std::uint8_t> pixels() && { return std::move(bgr_); }

private:
    int width_, height_;
    std::vector<std::uint8_t> bgr_;
};

constexpr Colour navy{16, 40, 96};
constexpr Colour white{255, 255, 255};
constexpr Colour orange{240, 140, 20};
constexpr Colour sky{214, 230, 245};
constexpr Colour steel{90, 100, 112};
constexpr Colour silver{170, 178, 186};
constexpr Colour water{30, 110, 200};
constexpr Colour beam{250, 200, 40};

}  // namespace

// A white "O" ring on navy with an orange bar: the maker's mark.
std::vector<std::uint8_t> drawManufacturerIcon() {
    Canvas c(32, 32, navy);
    c.ring(16, 15, 7.5, 11.5, white);
    c.fill(6, 27, 26, 30, orange);
    return std::move(c).pixels();
}

// A transmitter housing with its horn antenna above a liquid surface, and the radar beam between.
std::vector<std::uint8_t> drawDeviceIcon() {
    Canvas c(48, 48, sky);
    c.fill(16, 2, 32, 14, steel);    // housing
    c.fill(20, 14, 28, 17, silver);  // flange
    for (int y = 17; y < 25; ++y) {  // horn, widening downwards
        int half = 4 + (y - 17);
        c.fill(24 - half, y, 24 + half, y + 1, silver);
    }
    for (int y = 27; y < 36; y += 3) c.fill(23, y, 25, y + 2, beam);  // beam
    for (int x = 0; x < 48; ++x) {                                     // liquid with a wavy surface
        int top = 38 + static_cast<int>(std::lround(1.5 * std::sin(x * 0.4)));
        c.fill(x, top, x + 1, 48, water);
    }
    return std::move(c).pixels();
}

}  // namespace shell
