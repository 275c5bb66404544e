/*
 * Builds and reads the datasets that ddhost's commands compare, send or save. deviceDataset
 * uploads the device through the DeviceConnection and captures what the session's host then holds.
 * It stamps that capture with the component identity from componentIdentity and with the device's
 * id, tag, identity and long address. loadDataset and openDataset read a file for the component
 * and turn reader and write-policy refusals into Failure(ExitUsage), except that a file that is
 * only shown is kept with a warning on standard error.
 */
#include "tools/ddhost/Datasets.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "hostlib/QBXHartComps.h"
#include "qbx/Version.h"
#include "session/TextEscape.h"
#include "tools/ddhost/Arguments.h"
#include "tools/ddhost/DeviceRegistry.h"
#include "tools/ddhost/Values.h"

namespace ddhost {

namespace {

// Gives a host variable as text: empty when the host has no such variable or its value is empty, a
// string as it stands, and any other value as its number cast to a whole number, so 12.7 becomes
// "12".
std::string textOf(QBXHartComps::memory::Host& host, const char* variable) {
    if (!host.variable(variable)) return {};
    const platform::Variant v = host.value(variable);
    if (v.isEmpty()) return {};
    if (v.type() == platform::VarType::Bstr) return v.text();
    return std::to_string(static_cast<long long>(v.number()));
}

}  // namespace

session::DatasetComponent componentIdentity(const Context& context, Session& session) {
    session::DatasetComponent c;
    // The numeric identity comes from the registry entry that names the KernelInformation ProgID;
    // without one the three ids keep DatasetComponent's defaults, while the names and version
    // below still come from the created component.
    if (auto device = registeredDevice(readRegistry(context.registry), progIdKernelInformation)) {
        c.manufacturerId = device->manufacturer;
        c.deviceType = device->deviceType;
        c.deviceRevision = device->deviceRevision;
    }
    Ptr<QBXHartComps::IKernelInformation> info = session.create<QBXHartComps::IKernelInformation>(progIdKernelInformation);
    c.name = info->DeviceName();
    c.manufacturer = info->ManufacturerName();
    c.version = info->GetLocalVersion();
    return c;
}

session::Dataset deviceDataset(const Context& context, Session& session, DeviceConnection& device,
                               std::string_view language) {
    // The upload must finish before the capture, because captureDataset reads what the host holds;
    // a failed upload is thrown here as the Failure that attempt returns.
    if (auto failure = device.attempt("upload", [&] { device.link().upload(); })) throw *failure;
    QBXHartComps::memory::Host& host = session.host();
    // One timestamp serves both the capture and device.when, so the two agree.
    const std::string read = session::utcNow();
    session::Dataset dataset = session::captureDataset(host, language, "device", read);
    dataset.component = componentIdentity(context, session);
    dataset.device.deviceId = textOf(host, "device_id");
    dataset.device.tag = textOf(host, "tag");
    if (const auto& identity = device.link().identity()) {
        dataset.device.manufacturerId = identity->manufacturer;
        dataset.device.deviceType = identity->deviceType;
        dataset.device.deviceRevision = identity->deviceRevision;
    }
    // Example: manufacturer 0x66 keeps its low six bits 0x26, device type 0x05 and device id
    // 0x123456 give "2605123456"; the id is cut to 24 bits.
    if (const auto& identity = device.link().identity(); identity && host.variable("device_id")) {
        const auto id = static_cast<unsigned>(host.value("device_id").number());
        char address[16];
        std::snprintf(address, sizeof address, "%02X%02X%06X", identity->manufacturer & 0x3Fu,
                      static_cast<unsigned>(identity->deviceType), id & 0xFFFFFFu);
        dataset.device.longAddress = address;
    }
    dataset.device.when = read;
    dataset.device.host = std::string("ddhost ") + qbx::version;
    return dataset;
}

// Only DatasetError becomes a usage failure that adds that nothing was written; other exceptions
// pass through unchanged.
session::Dataset loadDataset(const std::filesystem::path& file, const session::DatasetComponent& component) {
    try {
        return session::readDatasetFile(file, component);
    } catch (const session::DatasetError& e) {
        throw Failure(ExitUsage, std::string(e.what()) + "; nothing was written");
    }
}

session::Dataset openDataset(const std::filesystem::path& file, const session::DatasetComponent& component,
                             QBXHartComps::memory::Host& host, FileUse use) {
    session::Dataset dataset = loadDataset(file, component);
    // The file name is escaped because it goes into messages on the terminal.
    const std::string name = session::escapeControls(file.string());
    std::vector<session::DatasetRefusal> refused;
    try {
        // refusedValues can itself throw DatasetError, which gets the same usage failure with the
        // file name in front.
        refused = session::refusedValues(host, dataset);
    } catch (const session::DatasetError& e) {
        throw Failure(ExitUsage, name + ": " + e.what() + "; nothing was written");
    }
    if (refused.empty()) return dataset;
    // Example: two refusals give "NAME: 2 values the write policy refuses: ..." and one gives "1
    // value".
    const std::string refusals = name + ": " + std::to_string(refused.size()) + " value" + (refused.size() == 1 ? "" : "s") +
                                 " the write policy refuses: " + session::refusalsText(refused);
    // With Use the whole file is refused; with Show the dataset is returned and the refusals are
    // only printed.
    if (use == FileUse::Use) throw Failure(ExitUsage, refusals + "; nothing was written");
    std::cerr << "ddhost: " << refusals << " (shown read-only)\n";
    return dataset;
}

// Any std::exception from writing becomes ExitFailed carrying just its message.
void storeDataset(const std::filesystem::path& file, const session::Dataset& dataset) {
    try {
        session::writeDatasetFile(file, dataset);
    } catch (const std::exception& e) {
        throw Failure(ExitFailed, std::string(e.what()));
    }
}

// Returns false and leaves `language` untouched when args[at] is not --lang; otherwise the checked
// value replaces it.
bool takeLanguage(const Args& args, std::size_t& at, std::string& language) {
    auto value = optionValue(args, at, "--lang");
    if (!value) return false;
    language = checkedLanguage("", *value);
    return true;
}

}  // namespace ddhost
