// The library as a host loads it: dlopen, the entry points by name, class factories, unloading,
// registration, and ServerPath of a copy loaded from another folder.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "hostlib/QBXHartComps.h"
#include "platform/Registry.h"
#include "shell/ComponentClasses.h"
#include "shell/EntryPoints.h"
#include "shell_support.h"

namespace {

using namespace QBXHartComps;
using platform::Guid;
using platform::HResult;
using platform::IClassFactory;
using platform::Registry;
using shell_support::readText;
using shell_support::ScopedEnv;
using shell_support::TempDir;
using shell_support::writeText;

// A library loaded with dlopen and its entry points looked up by name.
struct Loaded {
    // RTLD_NOW resolves all symbols during dlopen, so a library with unresolved references fails
    // here rather than on its first call; RTLD_LOCAL keeps its symbols out of the global
    // namespace. The dlerror text becomes the exception message.
    explicit Loaded(const std::filesystem::path& file) {
        handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(dlerror());
        // Each entry point is found by its exported C name; dlsym yields null for a missing
        // export, and the four results are checked together so any one missing export makes
        // construction throw.
        registerServer = reinterpret_cast<platform::entry::RegisterServer*>(dlsym(handle, "DllRegisterServer"));
        unregisterServer = reinterpret_cast<platform::entry::UnregisterServer*>(dlsym(handle, "DllUnregisterServer"));
        getClassObject = reinterpret_cast<platform::entry::GetClassObject*>(dlsym(handle, "DllGetClassObject"));
        canUnloadNow = reinterpret_cast<platform::entry::CanUnloadNow*>(dlsym(handle, "DllCanUnloadNow"));
        if (!registerServer || !unregisterServer || !getClassObject || !canUnloadNow)
            throw std::runtime_error("entry point missing");
    }
    // Objects from the library are declared after the Loaded in each test, so by the language's
    // reverse destruction order they are released before dlclose runs.
    ~Loaded() { dlclose(handle); }
    // Requests the class factory; any result other than S_OK throws with the HResult, so callers
    // never see a null factory.
    Ptr<IClassFactory> factory(const Guid& clsid) const {
        void* out = nullptr;
        HResult hr = getClassObject(clsid, IClassFactory::iid, &out);
        if (hr != platform::S_OK) throw platform::Error(hr, "DllGetClassObject");
        return Ptr<IClassFactory>::adopt(static_cast<IClassFactory*>(out));
    }
    template <class I>
    Ptr<I> create(const Guid& clsid) const {
        void* out = nullptr;
        HResult hr = factory(clsid)->CreateInstance(nullptr, I::iid, &out);
        if (hr != platform::S_OK) throw platform::Error(hr, "CreateInstance");
        return Ptr<I>::adopt(static_cast<I*>(out));
    }

    void* handle = nullptr;
    platform::entry::RegisterServer* registerServer = nullptr;
    platform::entry::UnregisterServer* unregisterServer = nullptr;
    platform::entry::GetClassObject* getClassObject = nullptr;
    platform::entry::CanUnloadNow* canUnloadNow = nullptr;
};

const std::filesystem::path component = std::filesystem::path(QBX_COMPONENT_PATH).lexically_normal();

TEST(EntryPoints, ClassObjectsCreateBothClassesWithTheirInterfaces) {
    Loaded lib(component);
    // Requesting IUnknown and then querying shows which interfaces each class exposes: its own
    // interface and default interface, but never the other class's interface.
    Ptr<IUnknown> info = lib.create<IUnknown>(shell::CLSID_KernelInformation);
    EXPECT_TRUE(info.tryAs<IKernelInformation>());
    EXPECT_TRUE(info.tryAs<shell::_KernelInformation>());
    EXPECT_FALSE(info.tryAs<IDDDataModel>());
    EXPECT_EQ(info.as<IKernelInformation>()->DeviceName(), "Sondrel II / QTR 23x / V2.0");

    Ptr<IUnknown> model = lib.create<IUnknown>(shell::CLSID_DDDataModel);
    EXPECT_TRUE(model.tryAs<IDDDataModel>());
    EXPECT_TRUE(model.tryAs<shell::_DDDataModel>());
    EXPECT_FALSE(model.tryAs<IKernelInformation>());
    // Every request for IUnknown yields the same object.
    EXPECT_EQ(model.tryAs<IDDDataModel>().tryAs<IUnknown>().get(), model.get());
}

// Failing calls receive a non-null dummy out pointer so the test can see that the library clears
// it on failure; a null out pointer must give E_POINTER.
TEST(EntryPoints, ClassObjectFailuresLeaveNothingBehind) {
    Loaded lib(component);
    const Guid foreign = platform::guid("00000000-1111-2222-3333-444444444444");
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(lib.getClassObject(foreign, IClassFactory::iid, &out), platform::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(lib.getClassObject(shell::CLSID_DDDataModel, IKernelInformation::iid, &out), platform::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(lib.getClassObject(shell::CLSID_DDDataModel, IClassFactory::iid, nullptr), platform::E_POINTER);

    Ptr<IClassFactory> factory = lib.factory(shell::CLSID_KernelInformation);
    Ptr<IUnknown> outer = lib.create<IUnknown>(shell::CLSID_DDDataModel);
    out = reinterpret_cast<void*>(0x1);
    // A non-null outer object asks for aggregation, which this factory refuses with
    // CLASS_E_NOAGGREGATION.
    EXPECT_EQ(factory->CreateInstance(outer.get(), IUnknown::iid, &out), platform::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IDDDataModel::iid, &out), platform::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Once both held pointers are gone, S_OK shows that none of the failed calls kept an object
    // alive.
    factory.reset();
    outer.reset();
    EXPECT_EQ(lib.canUnloadNow(), platform::S_OK) << "a failed request left an object alive";
}

// canUnloadNow reports S_FALSE while any class object, created object or server lock lives, as
// traced step by step: factory alive, then object and lock, then lock alone, then the data model,
// and finally nothing, which gives S_OK.
TEST(EntryPoints, CanUnloadOnlyWhenNothingOfTheLibraryLives) {
    Loaded lib(component);
    ASSERT_EQ(lib.canUnloadNow(), platform::S_OK);

    Ptr<IClassFactory> factory = lib.factory(shell::CLSID_KernelInformation);
    EXPECT_EQ(lib.canUnloadNow(), platform::S_FALSE) << "class object alive";
    void* out = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IKernelInformation::iid, &out), platform::S_OK);
    auto info = Ptr<IKernelInformation>::adopt(static_cast<IKernelInformation*>(out));
    // The lock is taken here and outlives both the factory and the object.
    ASSERT_EQ(factory->LockServer(true), platform::S_OK);
    factory.reset();
    EXPECT_EQ(lib.canUnloadNow(), platform::S_FALSE) << "object and lock alive";
    info.reset();
    EXPECT_EQ(lib.canUnloadNow(), platform::S_FALSE) << "lock alive";

    factory = lib.factory(shell::CLSID_DDDataModel);
    // The lock is released through the other class's factory, which shows the lock count belongs
    // to the library and not to one factory.
    ASSERT_EQ(factory->LockServer(false), platform::S_OK);
    Ptr<IDDDataModel> model = lib.create<IDDDataModel>(shell::CLSID_DDDataModel);
    factory.reset();
    EXPECT_EQ(lib.canUnloadNow(), platform::S_FALSE) << "data model alive";
    model.reset();
    EXPECT_EQ(lib.canUnloadNow(), platform::S_OK);
}

// QBX_REGISTRY points the library's registration at a temporary file for the duration of this
// test.
TEST(EntryPoints, RegisterAndUnregisterRoundTrip) {
    TempDir dir;
    const auto file = dir / "registry.txt";
    ScopedEnv env("QBX_REGISTRY", file.string());
    // Someone else's registration, which must survive both operations.
    Registry(file).update([](Registry::Keys& k) { k["CLSID\\{OTHER}\\InprocServer32"][""] = "/other.so"; });

    Loaded lib(component);
    ASSERT_EQ(lib.registerServer(), platform::S_OK);
    // Registering a second time must leave the same contents as registering once, with no
    // duplicated or extra entries.
    ASSERT_EQ(lib.registerServer(), platform::S_OK);  // again: same content
    Registry reg(file);
    const std::string ki = "CLSID\\{22A3D10B-053E-4BDD-A45A-FB761D08E943}";
    const std::string dm = "CLSID\\{17C9CA56-D3A0-45C0-AEB7-6AB61BB43E43}";
    const std::string tl = "TypeLib\\{FB9967A3-EFB2-46E8-A428-F3D4E51E1B68}\\1.0";
    // Key paths paired with their expected default values, including the foreign entry written
    // beforehand.
    const std::pair<std::string, std::optional<std::string>> expected[] = {
        {"QBXORV_Z110a0201.KernelInformation\\CLSID", "{22A3D10B-053E-4BDD-A45A-FB761D08E943}"},
        {"QBXORV_Z110a0201.DDDataModel\\CLSID", "{17C9CA56-D3A0-45C0-AEB7-6AB61BB43E43}"},
        {ki, "QBXORV_Z110a0201.KernelInformation"},
        {ki + "\\ProgID", "QBXORV_Z110a0201.KernelInformation"},
        {ki + "\\InprocServer32", component.string()},
        {dm + "\\ProgID", "QBXORV_Z110a0201.DDDataModel"},
        {dm + "\\InprocServer32", component.string()},
        {ki + "\\TypeLib", "{FB9967A3-EFB2-46E8-A428-F3D4E51E1B68}"},
        {tl, "QBXORV_Z110a0201"},
        {tl + "\\0\\linux64", component.string()},
        {"Interface\\{03A1F479-32E2-4873-B2B5-BF89FCC60F20}", "_KernelInformation"},
        {"Interface\\{3765587F-B1A8-4BA6-BD2F-E25B359B18F1}", "_DDDataModel"},
        {"HARTDevice\\11-0C-02", "QBXORV_Z110a0201.KernelInformation"},
        {"CLSID\\{OTHER}\\InprocServer32", "/other.so"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(reg.value(key), value) << key;
    // The second argument names a value other than the default one.
    EXPECT_EQ(reg.value(ki + "\\InprocServer32", "ThreadingModel"), "Apartment");

    ASSERT_EQ(lib.unregisterServer(), platform::S_OK);
    // Unregistering removes exactly what registering added, so the registry holds the foreign
    // entry and nothing else.
    EXPECT_EQ(reg.read(), (Registry::Keys{{"CLSID\\{OTHER}\\InprocServer32", {{"", "/other.so"}}}}));
    EXPECT_EQ(lib.unregisterServer(), platform::S_OK) << "unregistering twice";
}

TEST(EntryPoints, RegistrationFailsOnADamagedRegistryAndLeavesItAsItWas) {
    TempDir dir;
    const auto file = dir / "registry.txt";
    ScopedEnv env("QBX_REGISTRY", file.string());
    // Text that the registry reader rejects, so both operations must fail with REGDB_E_READREGDB
    // and leave its bytes untouched.
    const std::string damaged = "QBX-REGISTRY 1\n[CLSID\\{OTHER}]\n@=50%\n";
    writeText(file, damaged);
    Loaded lib(component);
    EXPECT_EQ(lib.registerServer(), platform::REGDB_E_READREGDB);
    EXPECT_EQ(lib.unregisterServer(), platform::REGDB_E_READREGDB);
    EXPECT_EQ(readText(file), damaged);
    // Unregistering with no registry at all succeeds and creates nothing.
    ScopedEnv none("QBX_REGISTRY", (dir / "none" / "registry.txt").string());
    // The registry path lies in a folder that does not exist.
    EXPECT_EQ(lib.unregisterServer(), platform::S_OK);
    // The successful unregister must not have created any folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "none"));
}

// A copy of the library in another folder reports that folder, and registers itself there.
TEST(EntryPoints, ServerPathIsTheFolderTheLibraryWasLoadedFrom) {
    // The folder name contains spaces, so the path reported and registered must survive them
    // unchanged.
    TempDir dir;
    const auto folder = dir / "copy of component";
    std::filesystem::create_directories(folder);
    const auto copy = folder / "QBXORV_Z110a0201.so";
    std::filesystem::copy_file(component, copy);
    {
        // The original is loaded and closed inside its own block, so it is unloaded before the
        // copy with the same file name is opened.
        Loaded original(component);
        EXPECT_EQ(original.create<IKernelInformation>(shell::CLSID_KernelInformation)->ServerPath(),
                  component.parent_path().string());
    }
    ScopedEnv env("QBX_REGISTRY", (dir / "registry.txt").string());
    Loaded lib(copy);
    Ptr<IKernelInformation> info = lib.create<IKernelInformation>(shell::CLSID_KernelInformation);
    // ServerPath follows the folder the library was loaded from, while ServerName stays the fixed
    // .dll name whatever file was actually loaded.
    EXPECT_EQ(info->ServerPath(), folder.string());
    EXPECT_EQ(info->ServerName(), "QBXORV_Z110a0201.dll");
    info.reset();
    ASSERT_EQ(lib.registerServer(), platform::S_OK);
    // Registration records the copy's own path as the server.
    EXPECT_EQ(Registry(dir / "registry.txt").value("CLSID\\{22A3D10B-053E-4BDD-A45A-FB761D08E943}\\InprocServer32"),
              copy.string());
}

}  // namespace
