/*
 * Writes and removes the in-process server registration: class, ProgID, interface, type-library
 * and HART device keys. The classes and interfaces tables drive both functions, so whatever
 * addRegistration writes for an entry is a subtree that removeRegistration deletes. Keys is
 * indexed as key path, then value name, then value text. The device key comes from the identity
 * constants and is computed once, so adding and removing touch the same key.
 */
#include "shell/Registration.h"

#include <filesystem>

#include "platform/HartDevices.h"
#include "shell/ComponentClasses.h"
#include "shell/Identity.h"

namespace shell {

namespace {

// The platform's automation marshaler, which serves interfaces described by a type library.
constexpr Guid PSOAInterface = guid("00020424-0000-0000-C000-000000000046");
// Used both as the TypeLib key's version component and as the Version value that the classes and
// interfaces refer to, so these cannot drift apart.
constexpr std::string_view TypeLibVersion = "1.0";

// Holds references into namespace-scope GUID constants, which outlive these tables.
struct ClassEntry {
    const Guid& clsid;
    std::string_view progId;
};
struct InterfaceEntry {
    const Guid& iid;
    std::string_view name;
};

// Adding a class here adds it to both registration and removal.
constexpr ClassEntry classes[] = {
    {CLSID_KernelInformation, ProgIdKernelInformation},
    {CLSID_DDDataModel, ProgIdDDDataModel},
};
constexpr InterfaceEntry interfaces[] = {
    {_KernelInformation::iid, "_KernelInformation"},
    {_DDDataModel::iid, "_DDDataModel"},
};

// For example, key("CLSID", id) yields "CLSID\" followed by id.str().
std::string key(std::string_view root, const Guid& id) { return std::string(root) + "\\" + id.str(); }

// Built once from the manufacturer id, device type and revision in Identity.h.
const std::string deviceKey = platform::HartDeviceKey{HartManufacturerId, HartDeviceType, HartDeviceRevision}.key();

}  // namespace

void addRegistration(platform::Registry::Keys& keys, const std::string& file) {
    const std::string libid = LIBID_QBXORV_Z110a0201.str();
    for (const ClassEntry& c : classes) {
        const std::string clsidKey = key("CLSID", c.clsid);
        const std::string progId(c.progId);
        keys[clsidKey][""] = progId;
        // The server path is the absolute file name passed by the caller, not a name resolved
        // later.
        keys[clsidKey + "\\InprocServer32"][""] = file;
        keys[clsidKey + "\\InprocServer32"]["ThreadingModel"] = "Apartment";
        keys[clsidKey + "\\ProgID"][""] = progId;
        keys[clsidKey + "\\TypeLib"][""] = libid;
        keys[clsidKey + "\\VERSION"][""] = std::string(TypeLibVersion);
        // The ProgID key points back to its class id, giving a lookup in both directions.
        keys[progId][""] = progId;
        keys[progId + "\\CLSID"][""] = c.clsid.str();
    }
    for (const InterfaceEntry& i : interfaces) {
        const std::string iidKey = key("Interface", i.iid);
        keys[iidKey][""] = std::string(i.name);
        // Interfaces are marshaled by the automation marshaler from the type library, so no proxy
        // code is registered here.
        keys[iidKey + "\\ProxyStubClsid32"][""] = PSOAInterface.str();
        keys[iidKey + "\\TypeLib"][""] = libid;
        keys[iidKey + "\\TypeLib"]["Version"] = std::string(TypeLibVersion);
    }
    // The type library is resource 1 of the library itself.
    const std::string libKey = key("TypeLib", LIBID_QBXORV_Z110a0201) + "\\" + std::string(TypeLibVersion);
    keys[libKey][""] = std::string(ComponentName);
    // The type library is resolved to the library file itself.
    keys[libKey + "\\0\\linux64"][""] = file;
    keys[libKey + "\\FLAGS"][""] = "0";
    // HELPDIR is the folder holding the library.
    keys[libKey + "\\HELPDIR"][""] = std::filesystem::path(file).parent_path().string();
    // The device the component describes, so that a host finds the component for a device.
    keys[deviceKey][""] = std::string(ProgIdKernelInformation);
}

// removeTree drops a whole subtree, so the versionless TypeLib key also removes every version
// under it.
void removeRegistration(platform::Registry::Keys& keys) {
    for (const ClassEntry& c : classes) {
        platform::Registry::removeTree(keys, key("CLSID", c.clsid));
        platform::Registry::removeTree(keys, c.progId);
    }
    for (const InterfaceEntry& i : interfaces) platform::Registry::removeTree(keys, key("Interface", i.iid));
    platform::Registry::removeTree(keys, key("TypeLib", LIBID_QBXORV_Z110a0201));
    // Another component that registered for the same device keeps its entry.
    auto device = keys.find(deviceKey);
    // The device entry is erased only while it still names this component's ProgID.
    if (device != keys.end() && device->second[""] == ProgIdKernelInformation) keys.erase(device);
}

}  // namespace shell
