/*
 * Builds the library's embedded resources once and serves them by type and name, or by index
 * through the two exported C functions. Icons are drawn in code, encoded into a one-image .ico
 * layout, and decoded back into pictures by loadIcon. Every multi-byte field is written and read
 * least significant byte first. The pointers handed out by the exported functions point into the
 * static table, which lives as long as the library.
 */
#include "shell/Resources.h"

#include <cstring>
#include <new>

#include "shell/ComponentClasses.h"
#include "shell/Identity.h"

namespace shell {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first: put16(b, 0x1234) appends 0x34 and then 0x12; bits above 16 are dropped.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
std::uint32_t get16(const std::uint8_t* p) { return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8); }
// Reads four bytes; callers check bounds before calling.
std::uint32_t get32(const std::uint8_t* p) { return get16(p) | (get16(p + 2) << 16); }

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The default interface's identifier, as a 32-bit length followed by its bytes.
Bytes iidResource(const platform::Guid& iid) {
    Bytes b;
    // The length prefix is always 16, the size of a GUID.
    put32(b, 16);
    for (std::uint8_t byte : iid.bytes()) b.push_back(byte);
    return b;
}

// The text has one "name=value" line per field; the string fields sit under the "040904B0\" prefix
// that matches the Translation line.
Bytes versionBlock() {
    std::string s;
    s += "FILEVERSION=" + std::string(VersionNumber) + "\n";
    s += "PRODUCTVERSION=" + std::string(VersionNumber) + "\n";
    s += "Translation=0409 04B0\n";
    auto entry = [&](std::string_view name, std::string_view value) {
        s += "040904B0\\" + std::string(name) + "=" + std::string(value) + "\n";
    };
    entry("CompanyName", ManufacturerName);
    entry("ProductName", DeviceName);
    entry("FileVersion", FileVersionText);
    entry("ProductVersion", VersionNumber);
    entry("InternalName", ComponentName);
    entry("OriginalFilename", ServerName);
    // The name is present with an empty value.
    entry("OLESelfRegister", "");
    return text(s);
}

// One line per declaration in the type library's own text format, naming the library, its imports,
// both interfaces and both classes with their ids.
Bytes typeLibrary() {
    std::string s;
    s += "library " + std::string(ComponentName) + " " + LIBID_QBXORV_Z110a0201.str() + " 1.0\n";
    s += "importlib stdole " + guid("00020430-0000-0000-C000-000000000046").str() + " 2.0\n";
    s += "importlib QBXHartTypes\n";
    s += "interface _KernelInformation " + _KernelInformation::iid.str() + "\n";
    s += "interface _DDDataModel " + _DDDataModel::iid.str() + "\n";
    s += "coclass KernelInformation " + CLSID_KernelInformation.str() + " default _KernelInformation implements " +
         "IKernelInformation " + IKernelInformation::iid.str() + "\n";
    s += "coclass DDDataModel " + CLSID_DDDataModel.str() + " default _DDDataModel implements " + "IDDDataModel " +
         IDDDataModel::iid.str() + "\n";
    return text(s);
}

// Rows are padded to a multiple of 4 bytes: width 32 at 24 bits gives 96, width 48 gives 144, and
// the 1-bit mask gives 4 bytes for width 32 and 8 for width 48.
std::size_t rowBytes(int width, int bits) { return static_cast<std::size_t>((width * bits + 31) / 32 * 4); }

[[noreturn]] void badIcon(const std::string& what) { throw platform::Error(platform::E_FAIL, "bad icon: " + what); }

}  // namespace

std::vector<std::uint8_t> encodeIcon(int width, int height, const std::vector<std::uint8_t>& bgr) {
    const std::size_t colourRow = rowBytes(width, 24), maskRow = rowBytes(width, 1);
    // Bitmap header plus colour and mask rows: 32 x 32 gives 40 + (96 + 4) * 32 = 3240, and 48 x
    // 48 gives 40 + (144 + 8) * 48 = 7336.
    const std::size_t imageSize = 40 + (colourRow + maskRow) * static_cast<std::size_t>(height);
    Bytes b;
    put16(b, 0);  // icon directory: reserved, type 1 (icon), one image
    put16(b, 1);
    put16(b, 1);
    // Width and height are stored in one byte each.
    b.push_back(static_cast<std::uint8_t>(width));  // directory entry
    b.push_back(static_cast<std::uint8_t>(height));
    b.push_back(0);  // no palette
    b.push_back(0);
    put16(b, 1);   // planes
    put16(b, 24);  // bits per pixel
    put32(b, static_cast<std::uint32_t>(imageSize));
    // The image starts right after the 6-byte directory and the single 16-byte entry, at offset
    // 22.
    put32(b, 6 + 16);
    put32(b, 40);  // bitmap header; the height counts colour and mask rows
    put32(b, static_cast<std::uint32_t>(width));
    // Twice the height, because the colour rows and the mask rows are stacked.
    put32(b, static_cast<std::uint32_t>(2 * height));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);  // uncompressed
    put32(b, static_cast<std::uint32_t>(imageSize - 40));
    // The remaining four 32-bit header fields are zero, completing the 40-byte header.
    for (int i = 0; i < 4; ++i) put32(b, 0);
    // The bitmap stores the bottom row first, while bgr holds row y at byte y * width * 3.
    for (int y = height - 1; y >= 0; --y) {  // colour rows bottom-up
        auto from = bgr.begin() + static_cast<std::ptrdiff_t>(y) * width * 3;
        b.insert(b.end(), from, from + width * 3);
        // Pads each row to colourRow; width 10 gives a 32-byte row, so 2 zero bytes are added.
        b.resize(b.size() + colourRow - static_cast<std::size_t>(width) * 3, 0);
    }
    // Zero mask bits everywhere, so every pixel is drawn.
    b.resize(b.size() + maskRow * static_cast<std::size_t>(height), 0);  // all opaque
    return b;
}

platform::Ptr<platform::IPicture> decodeIcon(const std::uint8_t* data, std::size_t size) {
    // 62 bytes is the smallest input holding the directory, one entry and the bitmap header, so
    // every fixed-offset read below stays in bounds.
    if (!data || size < 6 + 16 + 40) badIcon("too short");
    if (get16(data) != 0 || get16(data + 2) != 1 || get16(data + 4) != 1) badIcon("not an icon of one image");
    // The entry's image size and offset sit at bytes 14 and 18, that is 8 and 12 into the entry
    // that starts at byte 6.
    const std::uint32_t length = get32(data + 14), offset = get32(data + 18);
    // The order matters: offset is checked against size first, so size - offset cannot wrap.
    if (offset > size || length > size - offset || length < 40) badIcon("image outside the file");
    const std::uint8_t* bmp = data + offset;
    const std::int32_t width = static_cast<std::int32_t>(get32(bmp + 4));
    const std::int32_t height2 = static_cast<std::int32_t>(get32(bmp + 8));
    // Only 40-byte headers, 24 bits per pixel and no compression are accepted, matching what
    // encodeIcon writes.
    if (get32(bmp) != 40 || get16(bmp + 14) != 24 || get32(bmp + 16) != 0) badIcon("not an uncompressed 24-bit image");
    // The stored height must be even because it counts the mask rows; the image itself is limited
    // to 256 x 256.
    if (width <= 0 || width > 256 || height2 <= 0 || height2 > 512 || height2 % 2 != 0) badIcon("bad size");
    const int height = height2 / 2;
    const std::size_t colourRow = rowBytes(width, 24);
    // Colour and mask rows must fit inside the entry's length; a 48 x 48 image needs 7336 bytes.
    if (40 + colourRow * static_cast<std::size_t>(height) + rowBytes(width, 1) * static_cast<std::size_t>(height) >
        length) {
        badIcon("pixels missing");
    }
    std::vector<std::uint8_t> bgr;
    bgr.reserve(static_cast<std::size_t>(width * height * 3));
    // Rows are read in reverse, undoing the bottom-up order, so bgr is top to bottom again.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = bmp + 40 + colourRow * static_cast<std::size_t>(y);
        bgr.insert(bgr.end(), row, row + width * 3);
    }
    // The picture takes ownership of the pixel vector.
    return platform::make<platform::IPicture, platform::Picture>(width, height, std::move(bgr));
}

const std::vector<Resource>& resources() {
    // Function-local static initialisation runs once even with concurrent callers, and if building
    // throws, the next call tries again.
    static const std::vector<Resource> table = [] {
        std::vector<Resource> t;
        t.push_back({"TYPELIB", "1", typeLibrary()});
        t.push_back({"_IID_DDDATAMODEL", "1", iidResource(_DDDataModel::iid)});
        t.push_back({"_IID_KERNELINFORMATION", "1", iidResource(_KernelInformation::iid)});
        // The icons are stored encoded, so each loadIcon decodes them again.
        t.push_back({"ICON", "100", encodeIcon(32, 32, drawManufacturerIcon())});
        t.push_back({"ICON", "101", encodeIcon(48, 48, drawDeviceIcon())});
        t.push_back({"STRING", "1000", text(ManufacturerNameCaps)});
        t.push_back({"VERSION", "1", versionBlock()});
        return t;
    }();
    return table;
}

// A linear search returning the first exact, case-sensitive match, or null.
const Resource* findResource(std::string_view type, std::string_view name) {
    for (const Resource& r : resources()) {
        if (r.type == type && r.name == name) return &r;
    }
    return nullptr;
}

// Each call decodes anew and yields a new picture.
platform::Ptr<platform::IPicture> loadIcon(std::string_view name) {
    const Resource* r = findResource("ICON", name);
    if (!r) throw platform::Error(platform::E_FAIL, "no icon resource " + std::string(name));
    return decodeIcon(r->data.data(), r->data.size());
}

}  // namespace shell

// Returns false for any null argument or an unknown resource; on success data and size describe
// bytes owned by the static table.
bool QbxFindResource(const char* type, const char* name, const void** data, std::size_t* size) noexcept {
    if (!type || !name || !data || !size) return false;
    try {
        const shell::Resource* r = shell::findResource(type, name);
        if (!r) return false;
        *data = r->data.data();
        *size = r->data.size();
        return true;
    } catch (...) {  // only a failed allocation while building the table
        return false;
    }
}

// Hosts enumerate resources from index 0 until false; the returned names are the table's own
// strings.
bool QbxResourceAt(std::size_t index, const char** type, const char** name) noexcept {
    if (!type || !name) return false;
    try {
        const auto& all = shell::resources();
        if (index >= all.size()) return false;
        *type = all[index].type.c_str();
        *name = all[index].name.c_str();
        return true;
    } catch (...) {
        return false;
    }
}
