#pragma once
// The entry points of a component library, by name and signature: the component defines them
// (exported, with C linkage), a host looks them up with dlsym and calls them through pointers to
// these function types. They return an HResult and never let an exception escape.
#include <cstddef>

#include "platform/Guid.h"
#include "platform/HResult.h"

namespace platform::entry {

// DllRegisterServer: registers the component's classes, their names and the type library, with the
// library's file as the server.
using RegisterServer = HResult() noexcept;
// DllUnregisterServer: removes what DllRegisterServer wrote; S_OK also when nothing was registered.
using UnregisterServer = HResult() noexcept;
// DllGetClassObject: the class object (an IClassFactory) of `clsid` as interface `iid`;
// CLASS_E_CLASSNOTAVAILABLE for a class id that is not the component's.
using GetClassObject = HResult(const Guid& clsid, const Guid& iid, void** out) noexcept;
// DllCanUnloadNow: S_OK when no object, class object or server lock of the library is alive,
// S_FALSE otherwise.
using CanUnloadNow = HResult() noexcept;
// QbxFindResource (optional): true with the bytes of resource `type`/`name` in *data and *size,
// false when the library has no such resource.
using FindResource = bool(const char* type, const char* name, const void** data, std::size_t* size) noexcept;
// QbxResourceAt (optional): the type and name of the index-th resource; false past the last one.
using ResourceAt = bool(std::size_t index, const char** type, const char** name) noexcept;

}  // namespace platform::entry
