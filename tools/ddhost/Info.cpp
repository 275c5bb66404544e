// ddhost info: the registration state, every identity answer of KernelInformation, whether
// DDDataModel can be created, and the library's resources.
#include <cstdio>
#include <ostream>

#include "tools/ddhost/DeviceRegistry.h"
#include "tools/ddhost/Loader.h"

namespace ddhost {

namespace {

// The two ProgIDs looked up in the registry; a failed lookup of either makes info fail after both
// are listed.
constexpr const char* progIdKernelInformation = "QBXORV_Z110a0201.KernelInformation";
constexpr const char* progIdDDDataModel = "QBXORV_Z110a0201.DDDataModel";

// A text between double quotes, with quotes, backslashes and control characters escaped.
std::string quoted(const std::string& text) {
    // Example: the text a"b followed by a newline becomes "a\"b\x0A", quotes included; bytes of
    // 0x80 and above are copied unchanged.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string pictureText(const Ptr<platform::IPicture>& picture) {
    if (!picture) return "Nothing";
    return std::to_string(picture->Width()) + " x " + std::to_string(picture->Height()) + ", " +
           std::to_string(picture->BitsPerPixel()) + " bits per pixel";
}

// A 20-byte interface-id resource: its 32-bit length, then the identifier's 16 bytes.
std::string iidResourceText(std::span<const std::uint8_t> b) {
    // The size is checked first, so every index read below falls inside the 20 bytes.
    if (b.size() != 20) return "malformed (" + std::to_string(b.size()) + " bytes)";
    // Reads n bytes at offset at as little-endian: bytes 01 02 03 04 give 0x04030201.
    auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
        return v;
    };
    Guid g;
    // After the 4-byte length, the identifier's first three fields are little-endian at offsets 4,
    // 8 and 10, and its last 8 bytes are copied as they stand from offset 12.
    g.data1 = le(4, 4);
    g.data2 = static_cast<std::uint16_t>(le(8, 2));
    g.data3 = static_cast<std::uint16_t>(le(10, 2));
    for (std::size_t i = 0; i < 8; ++i) g.data4[i] = b[12 + i];
    return "length " + std::to_string(le(0, 4)) + ", " + g.str();
}

void printLines(std::ostream& out, std::span<const std::uint8_t> b) {
    // Each line is indented four spaces; a final newline adds no empty line, so "a\nb\n" prints
    // two lines, while "a\n\nb" prints three with an empty middle one.
    std::string text(b.begin(), b.end());
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        out << "    " << text.substr(from, end - from) << "\n";
        from = end + 1;
    }
}

void printTypeLibraries(std::ostream& out, const platform::Registry::Keys& keys, const Guid& clsid) {
    // The type library id is the default value, keyed by the empty name, of the class's TypeLib
    // key.
    auto typeLib = keys.find("CLSID\\" + clsid.str() + "\\TypeLib");
    if (typeLib == keys.end() || !typeLib->second.contains("")) {
        out << "  type library: not registered\n";
        return;
    }
    const std::string prefix = "TypeLib\\" + typeLib->second.at("") + "\\";
    bool found = false;
    for (const auto& [key, values] : keys) {
        // Only direct children of the prefix are versions: TypeLib\ID\1.0 is kept, while
        // TypeLib\ID\1.0\0 is skipped.
        if (!key.starts_with(prefix) || key.find('\\', prefix.size()) != std::string::npos) continue;
        std::string version = key.substr(prefix.size());
        // The file path is the default value of the version's 0\linux64 subkey, and "(no file)" is
        // shown when it is absent.
        auto file = keys.find(key + "\\0\\linux64");
        out << "  type library " << typeLib->second.at("") << " " << version << ": "
            << quoted(values.contains("") ? values.at("") : "") << " in "
            << (file != keys.end() && file->second.contains("") ? file->second.at("") : "(no file)") << "\n";
        found = true;
    }
    if (!found) out << "  type library " << typeLib->second.at("") << ": not registered\n";
}

}  // namespace

int runInfo(Context& context, const Args& args) {
    if (!args.empty()) throw Failure(ExitUsage, "info: unexpected argument " + args[0]);
    std::ostream& out = context.out;

    platform::Registry::Keys keys = readRegistry(context.registry);
    out << "Registry: " << context.registry.string() << "\n";
    std::optional<ClassRegistration> kernelInformation, dataModel;
    std::optional<Failure> missing;
    // Both ProgIDs are looked up and printed before any failure is thrown, so the output shows the
    // state of each; only the first failure is kept.
    for (auto [progId, slot] : {std::pair{progIdKernelInformation, &kernelInformation},
                                std::pair{progIdDDDataModel, &dataModel}}) {
        try {
            *slot = lookupClass(keys, progId, context.registry);
            out << "  " << progId << ": " << (*slot)->clsid.str() << " in " << (*slot)->server.string()
                << " (ThreadingModel " << quoted((*slot)->threadingModel) << ")\n";
        } catch (const Failure& f) {
            out << "  " << progId << ": not registered\n";
            if (!missing) missing = f;
        }
    }
    if (missing) throw *missing;
    // Reached only when both lookups succeeded, so both optionals hold a registration here.
    printTypeLibraries(out, keys, kernelInformation->clsid);
    if (auto device = registeredDevice(keys, progIdKernelInformation))
        out << "  HART device: " << device->text() << "\n";
    else
        out << "  HART device: not registered\n";

    Libraries libraries;
    {
        // The block ends both objects before the library's resources are read below.
        Ptr<QBXHartComps::IKernelInformation> info = libraries.create<QBXHartComps::IKernelInformation>(*kernelInformation);
        out << "KernelInformation:\n";
        out << "  DeviceDescription: " << quoted(info->DeviceDescription()) << "\n";
        out << "  DeviceName: " << quoted(info->DeviceName()) << "\n";
        out << "  ManufacturerName: " << quoted(info->ManufacturerName()) << "\n";
        out << "  GetLocalVersion: " << quoted(info->GetLocalVersion()) << "\n";
        out << "  ServerName: " << quoted(info->ServerName()) << "\n";
        out << "  ServerPath: " << quoted(info->ServerPath()) << "\n";
        out << "  ExternalHelpFile: " << quoted(info->ExternalHelpFile()) << "\n";
        // Only ExtMenuEntry(0) and StdMenuEntry 1 to 12 are shown here, fewer ids than the dump
        // command writes.
        out << "  ExtMenuEntry(0): " << info->ExtMenuEntry(0) << "\n";
        for (QBXHartComps::Int32 id = 1; id <= 12; ++id) {
            out << "  StdMenuEntry(" << id << "): " << quoted(info->StdMenuEntry(id)) << "\n";
        }
        out << "  ManufacturerIcon: " << pictureText(info->ManufacturerIcon()) << "\n";
        out << "  DeviceIcon: " << pictureText(info->DeviceIcon()) << "\n";

        // The model is created only to show that creation succeeds; nothing else is asked of it.
        Ptr<QBXHartComps::IDDDataModel> model = libraries.create<QBXHartComps::IDDDataModel>(*dataModel);
        out << "DDDataModel: created from " << dataModel->server.string() << "\n";
    }

    Library& library = libraries.load(kernelInformation->server);
    out << "Resources:\n";
    for (const auto& [type, name] : library.resourceNames()) {
        // A resource that is named but has no data prints as 0 bytes.
        std::span<const std::uint8_t> data = library.resource(type, name).value_or(std::span<const std::uint8_t>{});
        out << "  " << type << " " << name << ": " << data.size() << " bytes";
        // Types starting with _IID_ are decoded as interface ids, STRING is printed quoted,
        // VERSION and TYPELIB as indented lines, and any other type by size alone.
        if (type.starts_with("_IID_")) {
            out << ", " << iidResourceText(data) << "\n";
        } else if (type == "STRING") {
            out << ", " << quoted(std::string(data.begin(), data.end())) << "\n";
        } else if (type == "VERSION" || type == "TYPELIB") {
            out << "\n";
            printLines(out, data);
        } else {
            out << "\n";
        }
    }
    out << "DllCanUnloadNow: " << describe(library.canUnloadNow()) << "\n";
    return ExitOk;
}

}  // namespace ddhost
