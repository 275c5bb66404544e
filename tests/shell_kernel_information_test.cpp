// KernelInformation's answers and the resources of the library, obtained as a host obtains them.
#include <dlfcn.h>

#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "hostlib/QBXHartComps.h"
#include "shell/ComponentClasses.h"
#include "shell/EntryPoints.h"
#include "kernel_information_support.h"

namespace {

using namespace QBXHartComps;
using platform::Guid;

// The size is passed along, so embedded null bytes are kept; a failed lookup yields "<missing>",
// which matches no expected value, so a missing resource fails its comparison instead of being
// dereferenced.
std::string resource(const char* type, const char* name) {
    const void* data = nullptr;
    std::size_t size = 0;
    if (!QbxFindResource(type, name, &data, &size)) return "<missing>";
    return std::string(static_cast<const char*>(data), size);
}

TEST(KernelInformation, FixedTextAnswers) {
    Ptr<IKernelInformation> info = kernelInformation();
    EXPECT_EQ(info->DeviceDescription(), "Level (Microwave)");
    EXPECT_EQ(info->DeviceName(), "Sondrel II / QTR 23x / V2.0");
    EXPECT_EQ(info->ManufacturerName(), "Orvane");
    EXPECT_EQ(info->ServerName(), "QBXORV_Z110a0201.dll");
    EXPECT_EQ(info->ExternalHelpFile(), "");
    // The leading space is part of the answer; the size check of 11 characters catches any
    // trimming.
    EXPECT_EQ(info->GetLocalVersion(), " 1.4.188.39");
    EXPECT_EQ(info->GetLocalVersion().size(), 11u);
}

TEST(KernelInformation, StdMenuEntryTable) {
    // Ids without an entry, including negative numbers, 100 and INT32_MIN, must answer with an
    // empty string; ids 1 and 2, and 4 and 5, share an answer.
    const std::pair<Int32, const char*> table[] = {
        {-1, ""},
        {0, ""},
        {1, "UPLOAD_MENU_DTM"},
        {2, "UPLOAD_MENU_DTM"},
        {3, "matrix_parameters"},
        {4, "menuObserveTrend"},
        {5, "menuObserveTrend"},
        {6, "__QBX__status_display"},
        {7, ""},
        {8, ""},
        {9, ""},
        {10, ""},
        {11, ""},
        {12, "__QBX__connection_menu"},
        {13, ""},
        {100, ""},
        {INT32_MIN, ""},
    };
    Ptr<IKernelInformation> info = kernelInformation();
    for (const auto& [id, answer] : table) EXPECT_EQ(info->StdMenuEntry(id), answer) << "MenuId " << id;
}

TEST(KernelInformation, NoExtendedMenuEntries) {
    Ptr<IKernelInformation> info = kernelInformation();
    // No index, including the extremes, has an extended menu entry.
    for (Int32 index : {-1, 0, 1, 12, INT32_MAX}) EXPECT_EQ(info->ExtMenuEntry(index), 0) << index;
    // The outputs are filled in beforehand so the test can see that GetExtMenuDescription leaves
    // them untouched.
    Int32 application = 4711;
    Text name = "caller's name", description = "caller's description";
    info->GetExtMenuDescription(0, application, name, description);
    info->GetExtMenuDescription(1, application, name, description);
    EXPECT_EQ(application, 4711);
    EXPECT_EQ(name, "caller's name");
    EXPECT_EQ(description, "caller's description");
}

TEST(KernelInformation, IconsAre24BitImagesOfTheirSizeAndDiffer) {
    Ptr<IKernelInformation> info = kernelInformation();
    struct Expect {
        Ptr<platform::IPicture> picture;
        int size;
    };
    for (const Expect& e : {Expect{info->ManufacturerIcon(), 32}, Expect{info->DeviceIcon(), 48}}) {
        ASSERT_TRUE(e.picture);
        EXPECT_EQ(e.picture->Width(), e.size);
        EXPECT_EQ(e.picture->Height(), e.size);
        EXPECT_EQ(e.picture->BitsPerPixel(), 24);
        const auto& pixels = e.picture->Pixels();
        // Three bytes per pixel with no row padding: 32 by 32 gives 3072 bytes, and 48 by 48 gives
        // 6912.
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(e.size * e.size * 3));
        std::set<std::uint32_t> colours;
        for (std::size_t i = 0; i < pixels.size(); i += 3)
            colours.insert(pixels[i] | (pixels[i + 1] << 8) | (pixels[i + 2] << 16));
        EXPECT_GE(colours.size(), 3u) << "an icon of " << e.size << " pixels is a blank square";
    }
    // Each call hands out a new picture that the host owns.
    EXPECT_NE(info->DeviceIcon().get(), info->DeviceIcon().get());
    // The icon rows are top to bottom: the device icon has its liquid at the bottom and sky at the top.
    Ptr<platform::IPicture> deviceIcon = info->DeviceIcon();
    const auto& device = deviceIcon->Pixels();
    // Offset of the first pixel in row 47, the last of 48 rows: 47 × 48 × 3 = 6768.
    const std::size_t bottomLeft = (47 * 48) * 3;
    // The first byte of a pixel is treated as blue and the third as red, so the bottom-left pixel
    // must have more blue than red.
    EXPECT_GT(device[bottomLeft], device[bottomLeft + 2]) << "bottom row is not blue";
    // The three channels of the top-left pixel must sum to more than 600 out of a possible 765.
    EXPECT_GT(device[0] + device[1] + device[2], 600) << "top row is not light";
}

TEST(Resources, StringVersionAndTypeLibrary) {
    EXPECT_EQ(resource("STRING", "1000"), "ORVANE");
    // The version resource is compared as one whole string, so the order and spelling of every
    // key=value line are fixed.
    EXPECT_EQ(resource("VERSION", "1"),
              "FILEVERSION=1.4.188.39\n"
              "PRODUCTVERSION=1.4.188.39\n"
              "Translation=0409 04B0\n"
              "040904B0\\CompanyName=Orvane\n"
              "040904B0\\ProductName=Sondrel II / QTR 23x / V2.0\n"
              "040904B0\\FileVersion=1.04.0188\n"
              "040904B0\\ProductVersion=1.4.188.39\n"
              "040904B0\\InternalName=QBXORV_Z110a0201\n"
              "040904B0\\OriginalFilename=QBXORV_Z110a0201.dll\n"
              "040904B0\\OLESelfRegister=\n");
    const std::string typeLibrary = resource("TYPELIB", "1");
    // Each line is searched as a substring, so the order of lines and any other lines in the type
    // library are not checked.
    for (const char* line : {
             "library QBXORV_Z110a0201 {FB9967A3-EFB2-46E8-A428-F3D4E51E1B68} 1.0\n",
             "importlib QBXHartTypes\n",
             "coclass KernelInformation {22A3D10B-053E-4BDD-A45A-FB761D08E943} default _KernelInformation "
             "implements IKernelInformation {4D50156D-83C6-443F-9E64-EA9E2CF0CB36}\n",
             "coclass DDDataModel {17C9CA56-D3A0-45C0-AEB7-6AB61BB43E43} default _DDDataModel "
             "implements IDDDataModel {A2BFC9E3-753C-4753-9783-141CAB744611}\n",
         })
        EXPECT_NE(typeLibrary.find(line), std::string::npos) << line;
}

TEST(Resources, InterfaceIdResourcesAreLengthThenDefaultInterfaceBytes) {
    const std::pair<const char*, Guid> table[] = {
        {"_IID_DDDATAMODEL", shell::_DDDataModel::iid},
        {"_IID_KERNELINFORMATION", shell::_KernelInformation::iid},
    };
    for (const auto& [type, iid] : table) {
        SCOPED_TRACE(type);
        const std::string data = resource(type, "1");
        // Four bytes of length followed by the 16 bytes of the interface id make 20.
        ASSERT_EQ(data.size(), 20u);
        // The length 16 is stored as four little-endian bytes.
        EXPECT_EQ(std::string(data, 0, 4), std::string("\x10\0\0\0", 4));
        auto bytes = iid.bytes();
        EXPECT_EQ(std::memcmp(data.data() + 4, bytes.data(), 16), 0);
    }
    // The platform's memory layout: first field little-endian.
    EXPECT_EQ(resource("_IID_KERNELINFORMATION", "1").substr(4, 4), "\x79\xF4\xA1\x03");
}

TEST(Resources, IconFilesAndUnknownOrBadRequests) {
    // Icon files: one image, its size in the directory entry, 24 bits per pixel.
    for (const auto& [name, size] : {std::pair{"100", 32}, std::pair{"101", 48}}) {
        // ICO layout per the standard: a 6-byte header (reserved 0, type 1, one image) and a
        // 16-byte directory entry holding width at byte 6, height at byte 7 and bit count at byte
        // 12, so a real icon is longer than 22 bytes.
        const std::string ico = resource("ICON", name);
        ASSERT_GT(ico.size(), 22u) << name;
        EXPECT_EQ(ico.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
        EXPECT_EQ(static_cast<unsigned char>(ico[6]), size);
        EXPECT_EQ(static_cast<unsigned char>(ico[7]), size);
        EXPECT_EQ(static_cast<unsigned char>(ico[12]), 24);
    }
    const void* data = nullptr;
    std::size_t size = 0;
    // An unknown name, a lower-case type, a null type and a null data pointer each make the lookup
    // return false, so type names are matched case-sensitively.
    EXPECT_FALSE(QbxFindResource("ICON", "102", &data, &size));
    EXPECT_FALSE(QbxFindResource("icon", "100", &data, &size));
    EXPECT_FALSE(QbxFindResource(nullptr, "100", &data, &size));
    EXPECT_FALSE(QbxFindResource("ICON", "100", nullptr, &size));

    std::set<std::pair<std::string, std::string>> listed;
    const char* type = nullptr;
    const char* name = nullptr;
    // QbxResourceAt is walked by index until it returns false; the results are collected into a
    // set, so their order is not checked.
    for (std::size_t i = 0; QbxResourceAt(i, &type, &name); ++i) listed.emplace(type, name);
    EXPECT_EQ(listed, (std::set<std::pair<std::string, std::string>>{{"TYPELIB", "1"},
                                                                     {"_IID_DDDATAMODEL", "1"},
                                                                     {"_IID_KERNELINFORMATION", "1"},
                                                                     {"ICON", "100"},
                                                                     {"ICON", "101"},
                                                                     {"STRING", "1000"},
                                                                     {"VERSION", "1"}}));
}

}  // namespace
