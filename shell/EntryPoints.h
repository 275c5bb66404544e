#pragma once
// The library's entry points, exported with the signatures every host looks them up by
// (platform/EntryPoints.h, which also says what each does).
#include "platform/EntryPoints.h"
#include "shell/Module.h"

QBX_EXPORT platform::entry::RegisterServer DllRegisterServer;
QBX_EXPORT platform::entry::UnregisterServer DllUnregisterServer;
QBX_EXPORT platform::entry::GetClassObject DllGetClassObject;
QBX_EXPORT platform::entry::CanUnloadNow DllCanUnloadNow;
// The library's resources (see shell/Resources.h).
QBX_EXPORT platform::entry::FindResource QbxFindResource;
QBX_EXPORT platform::entry::ResourceAt QbxResourceAt;
