/*
 * Creates a KernelInformation through the library's class factory, as a host does, recording a
 * test failure if either call does not return S_OK.
 */
#pragma once
// The component's KernelInformation, created as a host does: through the library's class object.
#include <gtest/gtest.h>

#include "hostlib/QBXHartComps.h"
#include "shell/ComponentClasses.h"
#include "shell/EntryPoints.h"

inline QBXHartComps::Ptr<QBXHartComps::IKernelInformation> kernelInformation() {
    using namespace QBXHartComps;
    void* out = nullptr;
    EXPECT_EQ(DllGetClassObject(shell::CLSID_KernelInformation, platform::IClassFactory::iid, &out), platform::S_OK);
    auto factory = Ptr<platform::IClassFactory>::adopt(static_cast<platform::IClassFactory*>(out));
    void* obj = nullptr;
    // EXPECT_EQ does not stop the function, so obj is wrapped even when creation failed.
    EXPECT_EQ(factory->CreateInstance(nullptr, IKernelInformation::iid, &obj), platform::S_OK);
    return Ptr<IKernelInformation>::adopt(static_cast<IKernelInformation*>(obj));
}
