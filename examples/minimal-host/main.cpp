// The smallest host of a QBX device-description component: it finds the component through the
// registry, loads it, runs the Init operations with the in-memory host and prints one menu with
// the current values of its variables.
//
//   minimal-host [MENU [VARIABLE=NUMBER]...]     (default menu: CALIBRATION)
//
// The registry is $QBX_REGISTRY, else ~/.config/qbx/registry.txt; `ddhost register PATH` writes it.
#include <dlfcn.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/MemoryHost.h"
#include "platform/EntryPoints.h"
#include "platform/Registry.h"

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

constexpr const char* progId = "QBXORV_Z110a0201.DDDataModel";

// The registry's path ProgID -> class id -> server file.
struct Registration {
    platform::Guid clsid;
    std::string server;
};

Registration lookUp(const platform::Registry& registry) {
    auto clsidText = registry.value(std::string(progId) + "\\CLSID");
    auto clsid = clsidText ? platform::Guid::parse(*clsidText) : std::nullopt;
    if (!clsid) throw std::runtime_error(std::string(progId) + " is not registered in " + registry.file().string());
    auto server = registry.value("CLSID\\" + clsid->str() + "\\InprocServer32");
    if (!server) throw std::runtime_error("no server file registered for " + clsid->str());
    return {*clsid, *server};
}

// The English part of a multi-language text, without its padding ("|en|LEVEL  |de|..." -> "LEVEL").
std::string english(std::string_view text) {
    if (std::size_t from = text.find("|en|"); from != std::string_view::npos) {
        text.remove_prefix(from + 4);
        text = text.substr(0, text.find('|'));
    }
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

std::string shown(const Variant& value) {
    switch (value.type()) {
        case platform::VarType::Empty: return "(no value)";
        case platform::VarType::Bstr: return "\"" + value.text() + "\"";
        case platform::VarType::Unknown: return "(object)";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "%g", value.number());
            return text;
        }
    }
}

void printMenu(Host& host, const std::string& name) {
    host.compute(name);
    auto* menu = host.object<MenuDefinitionObject>(name);
    if (!menu) throw std::runtime_error(name + " is not a menu");
    std::cout << english(menu->label.value_or("")) << " [" << name << "]\n";
    auto* items = state<MenuItemListObject>(menu->items);
    for (const Ptr<MenuItem>& entry : items ? items->items : std::vector<Ptr<MenuItem>>{}) {
        auto* item = state<MenuItemObject>(entry);
        auto* reference = item && item->reference ? state<ItemReferenceObject>(*item->reference) : nullptr;
        if (!reference) continue;
        const std::string& itemName = reference->name;
        if (auto* variable = host.variable(itemName)) {
            host.compute(itemName);
            std::cout << "  " << english(variable->label.value_or("")) << " [" << itemName
                      << "] = " << shown(host.value(itemName)) << "\n";
        } else {
            std::cout << "  [" << itemName << "]\n";
        }
    }
}

int run(int argc, char** argv) {
    const std::string menu = argc > 1 ? argv[1] : "CALIBRATION";
    const Registration registration = lookUp(platform::Registry(platform::Registry::defaultFile()));

    // An absolute path from the registry: dlopen searches no library path for it.
    void* library = dlopen(registration.server.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(std::string("cannot load the component: ") + dlerror());
    auto getClassObject = reinterpret_cast<platform::entry::GetClassObject*>(dlsym(library, "DllGetClassObject"));
    if (!getClassObject) throw std::runtime_error(registration.server + " is not a component");
    {
        // The host first: it registers its classes, which the component creates from then on.
        Host host;
        void* out = nullptr;
        if (getClassObject(registration.clsid, platform::IClassFactory::iid, &out) < 0 || !out) {
            throw std::runtime_error("the component does not provide " + registration.clsid.str());
        }
        auto factory = Ptr<platform::IClassFactory>::adopt(static_cast<platform::IClassFactory*>(out));
        out = nullptr;
        if (factory->CreateInstance(nullptr, IDDDataModel::iid, &out) < 0 || !out) {
            throw std::runtime_error("the component cannot create its data model");
        }
        host.load(Ptr<IDDDataModel>::adopt(static_cast<IDDDataModel*>(out)));
        host.initAll();
        for (int i = 2; i < argc; ++i) {
            std::string_view assignment = argv[i];
            std::size_t equals = assignment.find('=');
            if (equals == std::string_view::npos) throw std::runtime_error("expected VARIABLE=NUMBER: " + std::string(assignment));
            host.setValue(assignment.substr(0, equals), std::stod(std::string(assignment.substr(equals + 1))));
        }
        printMenu(host, menu);
    }  // every object of the component is released here, before the library is unloaded
    dlclose(library);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "minimal-host: " << e.what() << "\n";
        return 1;
    }
}
