/*
 * Implements the library's four in-process server entry points. Each runs its work inside guarded,
 * so no exception crosses the exported boundary: an Error becomes its own code, a failed
 * allocation becomes E_OUTOFMEMORY and anything else becomes E_UNEXPECTED. Registration writes the
 * library's own loaded path into the default registry file. DllGetClassObject picks a creation
 * function by class id and wraps it in a FunctionFactory that is handed the shared module count.
 * DllCanUnloadNow reads that same count.
 */
#include "shell/EntryPoints.h"

#include <new>

#include "platform/ClassTable.h"
#include "platform/Registry.h"
#include "shell/ComponentClasses.h"
#include "shell/KernelInformation.h"
#include "shell/Registration.h"

using namespace platform;

namespace {

// Runs `body`, turning any exception into an HResult.
template <class F>
HResult guarded(F body) noexcept {
    try {
        return body();
    } catch (const Error& e) {
        return e.code();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

Ptr<IUnknown> createKernelInformation() { return make<shell::IKernelInformation, shell::KernelInformation>(); }
Ptr<IUnknown> createDDDataModel() { return make<shell::IDDDataModel, shell::DDDataModel>(); }

}  // namespace

HResult DllRegisterServer() noexcept {
    return guarded([] {
        const std::string file = shell::moduleFile();
        // The path is read before update starts, so a failure to locate the library throws before
        // the registry is touched.
        Registry(Registry::defaultFile()).update([&](Registry::Keys& keys) { shell::addRegistration(keys, file); });
        return S_OK;
    });
}

HResult DllUnregisterServer() noexcept {
    return guarded([] {
        Registry registry(Registry::defaultFile());
        // Unregistering an unregistered library succeeds without creating a registry file.
        if (!registry.exists()) return S_OK;  // nothing registered, and no file to create
        registry.update([](Registry::Keys& keys) { shell::removeRegistration(keys); });
        return S_OK;
    });
}

HResult DllGetClassObject(const Guid& clsid, const Guid& iid, void** out) noexcept {
    // out is cleared before any other work, so every later failure, including an unknown class,
    // leaves it null.
    if (!out) return E_POINTER;
    *out = nullptr;
    return guarded([&] {
        FunctionFactory::Create create;
        if (clsid == shell::CLSID_KernelInformation) {
            create = createKernelInformation;
        } else if (clsid == shell::CLSID_DDDataModel) {
            create = createDDDataModel;
        } else {
            // Unknown class ids return here, before any factory is built or counted.
            return CLASS_E_CLASSNOTAVAILABLE;
        }
        Ptr<IClassFactory> factory = make<IClassFactory, FunctionFactory>(std::move(create), &shell::moduleCount());
        // QueryInterface alone decides whether iid is supported and fills out.
        return factory->QueryInterface(iid, out);
    });
}

// KernelInformation raises this count in its constructor and lowers it in its destructor, so
// S_FALSE is returned while any counted object is alive.
HResult DllCanUnloadNow() noexcept { return shell::moduleCount().value() == 0 ? S_OK : S_FALSE; }
