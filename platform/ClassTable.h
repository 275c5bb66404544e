#pragma once
// Class factories and the process-wide class table that creates objects by class identifier.
#include <functional>

#include "platform/Object.h"

namespace platform {

struct IClassFactory : IUnknown {
    static constexpr Guid iid = guid("00000001-0000-0000-C000-000000000046");
    // Creates a new object and returns its interface `iid` in *out; outer must be null.
    virtual HResult CreateInstance(IUnknown* outer, const Guid& iid, void** out) = 0;
    virtual HResult LockServer(bool lock) = 0;
};

// A class factory around a function that creates one object (as IUnknown).
class FunctionFactory final : public Implements<IClassFactory> {
public:
    using Create = std::function<Ptr<IUnknown>()>;
    // `module` (optional) counts locks, so that DllCanUnloadNow stays false while one is held.
    explicit FunctionFactory(Create create, ModuleCount* module = nullptr);
    ~FunctionFactory() override;
    HResult CreateInstance(IUnknown* outer, const Guid& iid, void** out) override;
    HResult LockServer(bool lock) override;

private:
    Create create_;
    ModuleCount* module_;
};

// The class table: clsid -> factory. Registering a clsid again replaces its factory.
void registerClass(const Guid& clsid, Ptr<IClassFactory> factory);
Ptr<IClassFactory> classFactory(const Guid& clsid);  // Nothing when unknown

// Creates an object of class `clsid` as interface I; throws REGDB_E_CLASSNOTREG or the factory's error.
template <class I>
Ptr<I> createInstance(const Guid& clsid) {
    Ptr<IClassFactory> f = classFactory(clsid);
    if (!f) throw Error(REGDB_E_CLASSNOTREG, "class not registered: " + clsid.str());
    void* out = nullptr;
    HResult hr = f->CreateInstance(nullptr, I::iid, &out);
    if (hr < 0) throw Error(hr, "cannot create " + clsid.str());
    return Ptr<I>::adopt(static_cast<I*>(out));
}

}  // namespace platform
