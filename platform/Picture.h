#pragma once
// A picture object (an icon image) handed from a component to its host.
#include <cstdint>
#include <vector>

#include "platform/Object.h"

namespace platform {

struct IPicture : IUnknown {
    static constexpr Guid iid = guid("7BF80980-BF32-101A-8BBB-00AA00300CAB");
    virtual std::int32_t Width() = 0;
    virtual std::int32_t Height() = 0;
    virtual std::int32_t BitsPerPixel() = 0;
    // Rows top to bottom, 3 bytes (blue, green, red) per pixel.
    virtual const std::vector<std::uint8_t>& Pixels() = 0;
};

class Picture final : public Implements<IPicture> {
public:
    Picture(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> bgr)
        : width_(width), height_(height), pixels_(std::move(bgr)) {}
    std::int32_t Width() override { return width_; }
    std::int32_t Height() override { return height_; }
    std::int32_t BitsPerPixel() override { return 24; }
    const std::vector<std::uint8_t>& Pixels() override { return pixels_; }

private:
    std::int32_t width_, height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace platform
