#pragma once
// A picture of the platform (24 bits per pixel, rows top to bottom, blue-green-red) as a BMP file.
#include <cstdint>
#include <string>

#include "platform/Picture.h"

namespace ddhost::serve {

// The BMP file of `picture`; throws std::invalid_argument when its pixels do not match its size.
std::string bmpFile(platform::IPicture& picture);

}  // namespace ddhost::serve
