#pragma once
// The library's entry points, looked up by name by every host. They return an HResult and never
// let an exception escape.
#include <cstddef>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "shell/Module.h"

// Registers both classes, their names and the type library, with this file as the server.
QBX_EXPORT platform::HResult DllRegisterServer() noexcept;
// Removes what DllRegisterServer wrote; S_OK also when nothing was registered.
QBX_EXPORT platform::HResult DllUnregisterServer() noexcept;
// The class object (an IClassFactory) of `clsid` as interface `iid`; CLASS_E_CLASSNOTAVAILABLE
// for a class id that is not one of ours.
QBX_EXPORT platform::HResult DllGetClassObject(const platform::Guid& clsid, const platform::Guid& iid,
                                               void** out) noexcept;
// S_OK when no object, class object or server lock of this library is alive, S_FALSE otherwise.
QBX_EXPORT platform::HResult DllCanUnloadNow() noexcept;

// The library's resources (see shell/Resources.h): true with the bytes of resource `type`/`name`
// in *data and *size, false when it has no such resource.
QBX_EXPORT bool QbxFindResource(const char* type, const char* name, const void** data, std::size_t* size) noexcept;
// The type and name of the index-th resource; false past the last one.
QBX_EXPORT bool QbxResourceAt(std::size_t index, const char** type, const char** name) noexcept;

// The signatures, for hosts that look the entry points up with dlsym.
namespace shell::entry {
using RegisterServer = platform::HResult (*)() noexcept;
using UnregisterServer = platform::HResult (*)() noexcept;
using GetClassObject = platform::HResult (*)(const platform::Guid&, const platform::Guid&, void**) noexcept;
using CanUnloadNow = platform::HResult (*)() noexcept;
using FindResource = bool (*)(const char*, const char*, const void**, std::size_t*) noexcept;
using ResourceAt = bool (*)(std::size_t, const char**, const char**) noexcept;
}  // namespace shell::entry
