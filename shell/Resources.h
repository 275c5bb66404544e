#pragma once
// The resources embedded in the library, found by type and name as a host finds them:
//   "TYPELIB" "1"                   description of the type library (text)
//   "_IID_DDDATAMODEL" "1",
//   "_IID_KERNELINFORMATION" "1"     32-bit length 16, then the default interface's 16 bytes
//   "ICON" "100", "ICON" "101"       manufacturer and device icon, each an icon file of one
//                                    24-bit image (32 x 32 and 48 x 48)
//   "STRING" "1000"                  the maker name (UTF-8, no terminator)
//   "VERSION" "1"                    the version block, "name=value" lines
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Picture.h"
#include "shell/EntryPoints.h"
#include "shell/Module.h"

namespace shell {

struct Resource {
    std::string type;
    std::string name;
    std::vector<std::uint8_t> data;
};

// Every resource of the library, built once on first use.
QBX_LOCAL const std::vector<Resource>& resources();
// Nothing when the library has no such resource.
QBX_LOCAL const Resource* findResource(std::string_view type, std::string_view name);

// An icon file (.ico layout) holding one 24-bit image; `bgr` holds the rows top to bottom.
QBX_LOCAL std::vector<std::uint8_t> encodeIcon(int width, int height, const std::vector<std::uint8_t>& bgr);
// The image of an icon file; throws platform::Error for anything but one 24-bit image.
QBX_LOCAL platform::Ptr<platform::IPicture> decodeIcon(const std::uint8_t* data, std::size_t size);
// The icon resource `name` as a picture; throws platform::Error when it is missing or malformed.
QBX_LOCAL platform::Ptr<platform::IPicture> loadIcon(std::string_view name);

// The two icons, drawn in code: rows top to bottom, blue-green-red.
QBX_LOCAL std::vector<std::uint8_t> drawManufacturerIcon();  // 32 x 32
QBX_LOCAL std::vector<std::uint8_t> drawDeviceIcon();        // 48 x 48

}  // namespace shell

